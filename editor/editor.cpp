/*
 * Runs the stage editor on a text screen: a grid of cells is edited key by key, and saved to or
 * loaded from numbered stage files. PROGRAMA alternates between MOVER, which edits until ESC, and
 * MENU, whose choice runs a save, a load or a clear. All of them share one Brevanto, which holds
 * the grid A, indexed column first from 1, the last key C and the choice SALVA. INICIO must come
 * first, as it sets the screen mode and empties the grid.
 */
#include "editor/editor.hpp"

#include <cmath>

#include "editor/vivo.hpp"
#include "platform/cp437.hpp"

namespace brevanto {

using plat::operator""_cp;

namespace {

// The help text, one line per screen row from row 25 on.
constexpr std::string_view kAyuda[] = {
    "Funciones: "_cp,
    ""_cp,
    "\" \": Borra una pared"_cp,
    "\"p\": Edita una pared"_cp,
    "\"m\": Edita el personaje(donde empieza)"_cp,
    "\"a\": Edita el agua"_cp,
    "\"c\": Edita un cañón"_cp,
    "\"t\": Edita un traje rana"_cp,
    "\"ESC\": Activa el menú"_cp,
    ""_cp,
    ""_cp,
    "Menú: "_cp,
    ""_cp,
    "\"1\": Salva la etapa"_cp,
    "\"2\": Recupera una etapa"_cp,
    "\"3\": Empezar una etapa de nuevo"_cp,
    "\"4\": Vuelve al editor de etapas"_cp,
    "\"ESC\": Salir del programa"_cp,
};

constexpr uint8_t kEsc = 27;

void espacios(plat::Pc& pc, int n) {
    for (int i = 0; i < n; ++i) pc.WRITE(static_cast<uint8_t>(' '));
}

// The name of the stage file of a stage number.
std::string nombre_etapa(std::string_view S) {
    // "12" gives etapa12.pas; an empty S gives etapa.pas.
    std::string n = "etapa";
    n.append(S);
    n.append(".pas");
    return n;
}

// A stage number goes into a file name: it must not name a file outside the current folder.
bool numero_valido(std::string_view S) {
    // An empty S passes. NUL is refused because a path handed on as a C string would end there and
    // lose the ".pas".
    return S.find('/') == std::string_view::npos && S.find('\0') == std::string_view::npos;
}

// A failure message on row 47; the menu blanks it at its next choice.
void avisar(Brevanto& b, std::string_view texto) {
    b.pc.GOTOXY(1, kFilaAviso);
    b.pc.WRITE(texto);
    // The text is CP437, one byte to a screen cell, so its size is also the number of blanks MENU
    // needs to wipe it.
    b.aviso = static_cast<int>(texto.size());
}

// Goes row by row and sets the cursor just once, relying on the screen wrapping after column
// kCols.
void redibujar(Brevanto& b) {
    b.pc.GOTOXY(1, 1);
    for (int y = 1; y <= stage::kFileRows; ++y)
        for (int x = 1; x <= stage::kCols; ++x)
            b.pc.WRITE(static_cast<uint8_t>(stage::glifo_editor(b.A[x][y])));
}

// Reads the open file F into A by position count. Returns false when a read failed.
bool cargar(Brevanto& b) {
    // A new counter for each load, so positions start over; T and TT in b only mirror it.
    stage::CargaEditor carga;
    b.T = carga.T;
    b.TT = carga.TT;
    for (int c; (c = b.pc.read_char(b.F)) >= 0;) {
        b.CH = static_cast<uint8_t>(c);
        carga.aplicar(b.CH, b.A);
        b.T = carga.T;
        b.TT = carga.TT;
    }
    // A negative character ends the loop at the end of the file and on an error alike; failed
    // tells them apart. Cells read before an error stay in A.
    return !b.F.failed;
}

} // namespace

void INICIO(Brevanto& b) {
    auto& pc = b.pc;
    // The low byte drops a font flag already set in last_mode, so it is not added twice. The small
    // font is needed for the rows: 18 help lines from row 25 reach row 42.
    pc.TEXTMODE((pc.last_mode & 0xFF) + plat::kFont8x8);
    pc.CLRSCR();
    pc.GOTOXY(1, kFilaAyuda);
    for (auto linea : kAyuda) pc.WRITELN(linea);
    for (int y = 1; y <= stage::kEditorRows; ++y)
        for (int x = 1; x <= stage::kCols; ++x) b.A[x][y] = stage::kEdVacio;
    pc.GOTOXY(1, 1);
    b.X = 1;
    b.Y = 1;
}

void MOVER(Brevanto& b) {
    auto& pc = b.pc;
    pc.GOTOXY(1, 1);
    b.X = 1;
    b.Y = 1;
    // The grid may have been loaded or cleared since the last edit.
    if (b.vivo) b.vivo->tocado();
    for (;;) {
        // Between keys the live verdict gets its slices of work.
        while (!pc.KEYPRESSED()) {
            // One slice per turn, then the keyboard is polled again, so a key waits for one slice
            // at most.
            if (b.vivo && !b.vivo->quieto()) {
                b.vivo->paso(b);
                continue;
            }
            // Nothing left to do between keys: the polls up to the key are made together.
            pc.poll_until_key();
            break;
        }
        b.C = pc.READKEY();
        // Told before the key changes A, but no slice runs until the key is fully handled, so the
        // next one sees the edited grid.
        if (b.vivo) b.vivo->tocado();
        // Arrow keys arrive as a 0 and then one of these letters as scan code; each byte takes its
        // own turn of the loop.
        if (b.C == 'H' && b.Y > 1) --b.Y;
        if (b.C == 'P' && b.Y < stage::kFileRows) ++b.Y;
        if (b.C == 'M' && b.X < stage::kCols) ++b.X;
        if (b.C == 'K' && b.X > 1) --b.X;
        // Shows the cell's value before this key edits it. The cursor must then go back to the
        // cell, since the edit below writes at the cursor.
        pc.GOTOXY(1, kFilaEstado);
        pc.WRITE_NUM(b.A[b.X][b.Y]);
        pc.WRITELN();
        pc.GOTOXY(b.X, b.Y);
        if (int estado = stage::estado_de_tecla(b.C); estado >= 0) {
            b.A[b.X][b.Y] = static_cast<uint8_t>(estado);
            pc.WRITE(b.C);
            if (b.X < stage::kCols)
                ++b.X;
            else
                pc.GOTOXY(b.X, b.Y); // the write wrapped; keep the cursor on the cell edited
        }
        if (b.C == kEsc) return;
    }
}

void MENU(Brevanto& b) {
    auto& pc = b.pc;
    pc.GOTOXY(1, kFilaMenu);
    b.SALVA = 0;
    do {
        b.C = pc.READKEY();
        // Other keys leave SALVA at 0 and the loop waits on. C keeps the key itself, which
        // PROGRAMA tests next.
        if (b.C >= '1' && b.C <= '4') b.SALVA = static_cast<uint16_t>(b.C - '0');
        if (b.C == kEsc) b.SALVA = 5;
    } while (b.SALVA == 0);
    if (b.aviso > 0) {
        pc.GOTOXY(1, kFilaAviso);
        espacios(pc, b.aviso);
        b.aviso = 0;
        pc.GOTOXY(1, kFilaMenu);
    }
}

void NUEVO(Brevanto& b) {
    auto& pc = b.pc;
    pc.GOTOXY(1, 1);
    for (b.T = 1; b.T <= kCeldas; ++b.T) {
        pc.WRITE(static_cast<uint8_t>(' '));
        // T counts cells from 1 along the rows: T = kCols is the last cell of row 1, T = kCols + 1
        // the first of row 2.
        b.A[(b.T - 1) % stage::kCols + 1][(b.T - 1) / stage::kCols + 1] = stage::kEdVacio;
    }
}

void SALVADOR(Brevanto& b) {
    auto& pc = b.pc;
    pc.GOTOXY(1, kFilaPregunta);
    pc.WRITE("¿Con qué número de etapa?(ENTER para última etapa): "_cp);
    b.S = pc.READLN(255);
    if (b.S.empty()) {
        pc.reset(b.F, "etapas1.dat");
        b.S = pc.read_line(b.F, 255);
        b.S1 = pc.read_number(b.F);
        pc.close(b.F);
        b.C1 = 's';
    }
    // Checked after the file may have supplied S, so a number read from etapas1.dat meets the same
    // rule as a typed one.
    const bool valido = numero_valido(b.S);
    if (valido && !b.S.empty()) {
        pc.WRITE("¿Está seguro(a)?(S/N): "_cp);
        b.C1 = pc.READKEY();
    }
    if (!valido || !b.S.empty()) {
        pc.GOTOXY(1, kFilaPregunta);
        espacios(pc, 80);
        pc.WRITELN();
    }
    bool fallo = !valido;
    if (valido && b.C1 == 's') {
        pc.GOTOXY(1, kFilaProgreso);
        pc.WRITE("   % terminado"_cp);
        // The old stage is replaced only when the new file is complete.
        bool ok = pc.rewrite(b.F, nombre_etapa(b.S), true);
        for (b.Y1 = 1; b.Y1 <= stage::kFileRows; ++b.Y1) {
            b.LIN.clear();
            for (b.X1 = 1; b.X1 <= stage::kCols; ++b.X1) {
                b.LIN.push_back(stage::digito_guardado(b.A[b.X1][b.Y1], b.X1));
                const int n = (b.Y1 - 1) * stage::kCols + b.X1;
                // Equals 100 * n / kCeldas: a quarter of the way, the quotient is 4 and S1 is 25.
                // The cast keeps the quotient's fraction.
                b.S1 = 100.0 / (static_cast<double>(kCeldas) / n);
                pc.GOTOXY(1, kFilaProgreso);
                pc.WRITE_NUM(std::lrint(b.S1)); // halves go to the even neighbour
                pc.WRITELN();
                pc.DELAY(5);
            }
            // A failed write does not stop the loop; ok stays false from then on, and a failed
            // close counts as well.
            if (!pc.write(b.F, b.LIN)) ok = false;
            if (!pc.write_line_end(b.F)) ok = false;
        }
        if (!pc.close(b.F)) ok = false;
        fallo = !ok;
    }
    pc.GOTOXY(1, kFilaConfirma);
    espacios(pc, 63);
    pc.WRITELN();
    pc.GOTOXY(1, kFilaProgreso);
    espacios(pc, 18);
    pc.WRITELN();
    if (!valido)
        avisar(b, "Número de etapa no válido"_cp);
    else if (fallo)
        avisar(b, "No se pudo guardar la etapa"_cp);
    pc.GOTOXY(1, 1);
}

void RECUPERAR(Brevanto& b) {
    auto& pc = b.pc;
    pc.GOTOXY(1, kFilaCarga);
    pc.WRITE("Escriba el número de etapa: "_cp);
    b.S = pc.READLN(255);
    const bool valido = numero_valido(b.S);
    if (valido) {
        pc.WRITE("¿Está seguro(a)?(S/N)?: "_cp);
        b.C1 = pc.READKEY();
    }
    pc.GOTOXY(1, kFilaCarga);
    espacios(pc, 81);
    pc.WRITELN();
    bool fallo = false;
    if (valido && b.C1 == 's') {
        const std::string nombre = nombre_etapa(b.S);
        // A number without a file leaves the grid as it was and gives no message.
        if (pc.exists(nombre)) {
            const bool abierto = pc.reset(b.F, nombre);
            const bool leido = cargar(b);
            pc.close(b.F);
            fallo = !abierto || !leido;
            // Drawn even after a failed read, so the screen matches whatever cells were loaded.
            redibujar(b);
        }
    }
    pc.GOTOXY(1, kFilaPregunta);
    espacios(pc, 81);
    pc.WRITELN();
    if (!valido)
        avisar(b, "Número de etapa no válido"_cp);
    else if (fallo)
        avisar(b, "No se pudo leer la etapa"_cp);
    pc.GOTOXY(1, 1);
}

int PROGRAMA(Brevanto& b) {
    INICIO(b);
    for (;;) {
        MOVER(b);
        // Saving returns to the menu; loading, clearing and '4' go back to editing. The actions
        // put their answers in C1, so C still holds the menu key at each test.
        do {
            MENU(b);
            if (b.C == '1') SALVADOR(b);
            if (b.C == '2') RECUPERAR(b);
            if (b.C == '3') NUEVO(b);
        } while (b.SALVA == 1);
        if (b.SALVA == 5) return 0;
    }
}

} // namespace brevanto
