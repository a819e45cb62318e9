// The layout report reads the file as both readers do and compares where they put each cell.
#include "stage/revision.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/cp437.hpp"
#include "stage/formato.hpp"

namespace stage {

namespace {

struct Linea {
    int numero = 0;
    // A view into the text given to partir_lineas, whose bytes must outlive it.
    std::string_view texto;
    bool cr_solo = false; // ended by a CR that no LF follows
};

// Takes CR LF as one line end, and a lone CR or a lone LF as one each. A final line end opens no
// further line: "1\r\n" gives one Linea, while "\n\r" gives two empty ones, the second with
// cr_solo set.
std::vector<Linea> partir_lineas(std::string_view s) {
    std::vector<Linea> out;
    std::size_t i = 0;
    int n = 0;
    while (i < s.size()) {
        std::size_t j = i;
        while (j < s.size() && s[j] != '\r' && s[j] != '\n') ++j;
        Linea l;
        l.numero = ++n;
        l.texto = s.substr(i, j - i);
        if (j < s.size() && s[j] == '\r') {
            if (j + 1 < s.size() && s[j + 1] == '\n') {
                j += 2;
            } else {
                l.cr_solo = true;
                ++j;
            }
        } else if (j < s.size()) {
            ++j;
        }
        out.push_back(l);
        i = j;
    }
    return out;
}

// Also true for an empty text, since all_of holds over no characters, so empty and blank lines at
// the end of a file are treated alike.
bool en_blanco(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\t'; });
}

using plat::operator""_cp;

// Codes 33 to 126 are shown in quotes, as 'x'. A space, a control code or a higher byte is shown
// by its number instead, as in "byte 32".
std::string mostrar(uint8_t c) {
    if (c >= 33 && c < 127) return std::string("'") + static_cast<char>(c) + "'";
    char b[16];
    std::snprintf(b, sizeof b, "byte %u", static_cast<unsigned>(c));
    return b;
}

// Names the digit found in column 80 of a full row. '4' and '5' have no case because
// revisar_formato calls this only when neither of them is there.
const char* nombre_celda(char c) {
    switch (c) {
    case '1': return "an empty cell '1'";
    case '2': return "a wall '2'";
    case '3': return "the start '3'";
    case '6': return "water '6'";
    case '7': return "a cannon '7'";
    case '8': return "the diving suit '8'";
    case '9': return "a mystery cell '9'";
    default: return "a cell";
    }
}

// Texts with accented letters pass through _cp because texto_es holds CP437; the plain ASCII ones
// have the same bytes in both encodings.
std::string nombre_celda_es(char c) {
    switch (c) {
    case '1': return std::string("una celda vacía '1'"_cp);
    case '2': return "una pared '2'";
    case '3': return "el inicio '3'";
    case '6': return "agua '6'";
    case '7': return std::string("un cañón '7'"_cp);
    case '8': return "el traje de buzo '8'";
    case '9': return "una celda misteriosa '9'";
    default: return "una celda";
    }
}

// The editor state that stands for a game cell code, or -1 for a mystery cell, which the
// editor's load does not store.
int estado_de_codigo(int8_t codigo) {
    switch (codigo) {
    case kVacio: return kEdVacio;
    case kPared: return kEdPared;
    case kInicio: return kEdInicio;
    case kAgua: return kEdAgua;
    case kCanon: return kEdCanon;
    case kTraje: return kEdTraje;
    default: return -1;
    }
}

} // namespace

// Works in passes: cut the bytes at the first Ctrl-Z, check the shape of each line, build the
// game's grid to look at starts and cannons, and, if no line had an error, load the editor's grid
// and compare the two. The notes are gathered in that order and sorted by position at the end.
std::vector<NotaFormato> revisar_formato(std::string_view datos) {
    std::vector<NotaFormato> notas;
    auto nota = [&](bool error, int linea, int columna, std::string texto, std::string es) {
        notas.push_back({error, linea, columna, std::move(texto), std::move(es)});
    };

    std::string_view cuerpo = datos;
    std::size_t ctrlz = datos.find(static_cast<char>(kCtrlZ));
    if (ctrlz != std::string_view::npos) cuerpo = datos.substr(0, ctrlz);
    std::vector<Linea> lineas = partir_lineas(cuerpo);

    // Lines after the last one with cells are skipped by both readers.
    std::size_t filas = lineas.size();
    while (filas > 0 && en_blanco(lineas[filas - 1].texto)) --filas;
    // Set only by errors in the shape of the lines. Such a line already has its own note and can
    // shift the cells after it, so the grid comparison would only repeat the problem. A missing
    // start or too many cannons does not set it, as neither moves a cell.
    bool error_de_linea = false;
    for (std::size_t i = 0; i < filas; ++i) {
        const Linea& l = lineas[i];
        if (l.numero == kGameRows + 1) {
            nota(true, l.numero, 0, "more than 24 lines: the game reads 24 rows, the rest is lost",
                 std::string("más de 24 líneas: el juego lee 24 filas, el resto se pierde"_cp));
            error_de_linea = true;
        }
        // A line that is exactly "0" is a whole empty row and needs no count. Any other line must
        // hold 80 digits from '1' to '9'; an empty line between rows fails with 0 cells.
        if (l.texto != "0") {
            int celdas = 0;
            int ajeno = 0; // first column that holds no cell digit
            for (std::size_t j = 0; j < l.texto.size(); ++j) {
                auto c = static_cast<uint8_t>(l.texto[j]);
                // '4' and '5' count as cells in any column here, although leer_juego ends its row
                // at them. A full line with a '5' in column 10 passes this check and is left to
                // the grid comparison below.
                if (c >= '1' && c <= '9')
                    ++celdas;
                else if (ajeno == 0)
                    ajeno = static_cast<int>(j) + 1;
            }
            if (ajeno != 0) {
                auto c = static_cast<uint8_t>(l.texto[static_cast<std::size_t>(ajeno - 1)]);
                nota(true, l.numero, ajeno,
                     c == '0' ? std::string("'0' inside a row: a '0' empties the whole row and "
                                            "must stand alone on its line")
                              : mostrar(c) + " is no cell: the game skips it, the editor "
                                             "counts it as a column",
                     c == '0' ? std::string("'0' dentro de una fila: un '0' vacía la fila entera "
                                            "y va solo en su línea"_cp)
                              : mostrar(c) + " no es una celda: el juego lo salta, el editor "
                                             "lo cuenta como columna");
                error_de_linea = true;
            } else if (celdas != kCols) {
                // Points at the first missing or the first surplus cell: 79 cells give column 80,
                // and 81 or more give column 81.
                nota(true, l.numero, celdas < kCols ? celdas + 1 : kCols + 1,
                     std::to_string(celdas) + " cells: a row needs 80 cells (or a lone '0')",
                     std::to_string(celdas) + " celdas: una fila necesita 80 (o un '0' solo)");
                error_de_linea = true;
            } else if (char fin = l.texto[kCols - 1]; fin != '4' && fin != '5') {
                nota(
                    false, l.numero, kCols,
                    std::string("column 80 holds ") + nombre_celda(fin) +
                        ": a row should end with '4' (empty) or '5' (wall)",
                    "la columna 80 tiene " + nombre_celda_es(fin) +
                        std::string(": una fila debería terminar en '4' (vacía) o '5' (pared)"_cp));
            }
        }
        // 80 digits and a CR make only 81 positions for CargaEditor, so the first digit of the
        // next line is used up as position 82 and its second digit lands in column 1.
        if (l.cr_solo) {
            nota(true, l.numero, static_cast<int>(l.texto.size()) + 1,
                 "line ends with a lone CR: the editor would read the next row one column off",
                 std::string("la línea termina en un CR solo: el editor leería la fila siguiente "
                             "una columna corrida"_cp));
            error_de_linea = true;
        }
    }
    for (std::size_t i = filas; i < lineas.size(); ++i)
        nota(false, lineas[i].numero, 1,
             lineas[i].texto.empty() ? "empty line after the last row: both readers skip it"
                                     : "blanks after the last row: both readers skip them",
             std::string(lineas[i].texto.empty()
                             ? "línea vacía tras la última fila: los dos lectores la saltan"_cp
                             : "espacios tras la última fila: los dos lectores los saltan"_cp));
    // A Ctrl-Z that is the last byte hides nothing and gets no note.
    if (ctrlz != std::string_view::npos && ctrlz + 1 < datos.size()) {
        int linea = static_cast<int>(lineas.size());
        int columna = 1;
        if (!cuerpo.empty() && cuerpo.back() != '\n' && cuerpo.back() != '\r' && !lineas.empty())
            columna = static_cast<int>(lineas.back().texto.size()) + 1;
        else
            ++linea;
        nota(false, linea, columna,
             std::to_string(datos.size() - ctrlz - 1) +
                 " bytes after a Ctrl-Z: neither reader reads past it",
             std::to_string(datos.size() - ctrlz - 1) +
                 std::string(" bytes tras un Ctrl-Z: ningún lector lee más allá"_cp));
    }

    // The grid as the game builds it.
    int8_t Q[kCols + 1][kGameRows + 1]{};
    // Only the text before the Ctrl-Z is read. Q starts zeroed and kVacio is 0, so cells that no
    // line names count as empty.
    const auto* bytes = reinterpret_cast<const uint8_t*>(cuerpo.data());
    leer_juego(bytes, static_cast<int>(cuerpo.size()), Q);
    std::vector<std::pair<int, int>> inicios, canones; // in the set-up's order
    // With x in the outer loop, a cell further right comes later whatever its row: (3, 22) is
    // listed before (6, 10). The choice of the last start and of the 51st cannon below rests on
    // this order.
    for (int x = 1; x <= kCols; ++x)
        for (int y = 1; y <= kGameRows; ++y) {
            if (Q[x][y] == kInicio) inicios.emplace_back(x, y);
            if (Q[x][y] == kCanon) canones.emplace_back(x, y);
        }
    if (inicios.empty()) {
        nota(true, 0, 0, "no start: the stage needs one '3'",
             "falta el inicio: la etapa necesita un '3'");
    } else if (inicios.size() > 1) {
        auto [x, y] = inicios.back();
        nota(false, y, x,
             std::to_string(inicios.size()) +
                 " starts: the game starts here, the last in column order; the others stay on "
                 "screen as figures",
             std::to_string(inicios.size()) +
                 std::string(" inicios: el juego empieza aquí, en el último por orden de "
                             "columnas; los demás quedan en pantalla como figuras"_cp));
    }
    if (canones.size() > static_cast<std::size_t>(kMaxCanones)) {
        // Index 50 is the 51st cannon, the first one past the limit.
        auto [x, y] = canones[kMaxCanones];
        nota(true, y, x,
             std::to_string(canones.size()) + " cannons: at most 50 have a ball; this one and "
                                              "those after it in column order have none",
             std::to_string(canones.size()) +
                 std::string(" cañones: como mucho 50 tienen bala; este y los que lo siguen por "
                             "orden de columnas no tienen"_cp));
    }

    // Both readers must put every cell in the same place.
    if (!error_de_linea) {
        uint8_t A[kEditorCols + 1][kEditorRows + 1];
        // 0xFF is no editor state, so it marks the cells that the load did not store. They are
        // taken as kEdVacio below, to match the zeroed cells of Q.
        std::memset(A, 0xFF, sizeof A);
        CargaEditor carga;
        for (uint8_t c : std::string_view(cuerpo)) carga.aplicar(c, A);
        bool visto = false;
        for (int y = 1; y <= kEditorRows && !visto; ++y)
            for (int x = 1; x <= kCols && !visto; ++x) {
                int esperado = estado_de_codigo(Q[x][y]);
                int leido = A[x][y] == 0xFF ? static_cast<int>(kEdVacio) : A[x][y];
                if (esperado >= 0 && esperado != leido) {
                    nota(true, y, x, "the game and the editor read this cell differently",
                         "el juego y el editor leen esta celda de forma distinta");
                    // One misplaced digit can shift many cells after it, so only the first
                    // difference, going row by row, is noted.
                    visto = true;
                }
            }
    }
    // The notes were collected pass by pass, not by place. A stable sort keeps that order among
    // notes at the same line and column.
    std::stable_sort(notas.begin(), notas.end(), [](const NotaFormato& a, const NotaFormato& b) {
        return a.linea != b.linea ? a.linea < b.linea : a.columna < b.columna;
    });
    return notas;
}

// No notes, or warnings alone, give false.
bool hay_error(const std::vector<NotaFormato>& notas) {
    return std::any_of(notas.begin(), notas.end(), [](const NotaFormato& n) { return n.error; });
}

} // namespace stage
