// The colour menu and the colour choice.
#include <string>
#include <string_view>

#include "game/shell/arranque.hpp"
#include "platform/cp437.hpp"

namespace quimbaro {

using namespace plat;

namespace {

// The colour keys in colour-number order; "d" (16) is the computer's choice.
constexpr std::string_view kTeclas = "navcrmfpgzeiotlbd";

// Row i names colour i and must stay in step with kTeclas: the letter between the dashes is the
// key at the same index, so "ca-F-é" is row 6 and 'f' is kTeclas[6]. "d" has no row.
constexpr std::string_view kLineas[16] = {
    "-N-egro"_cp,      "-A-zul"_cp,          "-V-erde"_cp,       "-C-ian"_cp,
    "-R-ojo"_cp,       "-M-agenta"_cp,       "ca-F-é"_cp,        "-P-lomo"_cp,
    "-G-ris"_cp,       "a-Z-ul claro"_cp,    "v-E-rde claro"_cp, "c-I-an claro"_cp,
    "r-O-jo claro"_cp, "magen-T-a claro"_cp, "amari-L-lo"_cp,    "-B-lanco"_cp,
};

// The colour number is the key's index in kTeclas: 'f' gives 6, 'd' gives 16. Other keys, capitals
// included, give -1.
int color_de_tecla(uint8_t tecla) {
    std::size_t i = kTeclas.find(static_cast<char>(tecla));
    return (tecla == 0 || i == std::string_view::npos) ? -1 : static_cast<int>(i);
}

// Writes s and spaces up to width characters, then a line end.
void linea(Pc& pc, std::string_view s, std::size_t ancho) {
    pc.WRITE(s);
    // The test also guards the subtraction: both sizes are unsigned, so a text longer than ancho
    // would wrap round to a huge count.
    if (s.size() < ancho) pc.WRITE(std::string(ancho - s.size(), ' '));
    pc.WRITELN();
}

} // namespace

// Draws all four again until no two are equal, so figure, walls and water stand out from the
// background and from each other. RANDOM(n) gives 0 to n-1: CF and CA fall in 1 to 7, CM and CP in
// 1 to 14. CIERTO is 1 while a pair clashes and ends as 0.
void colores_al_azar(Juego& g) {
    Pc& pc = g.pc;
    do {
        g.CIERTO = 0;
        pc.RANDOMIZE();
        g.CF = static_cast<uint8_t>(pc.RANDOM(7) + 1);
        g.CM = static_cast<uint8_t>(pc.RANDOM(14) + 1);
        g.CP = static_cast<uint8_t>(pc.RANDOM(14) + 1);
        g.CA = static_cast<uint8_t>(pc.RANDOM(7) + 1);
        if (g.CF == g.CM || g.CF == g.CP || g.CF == g.CA || g.CM == g.CP || g.CM == g.CA ||
            g.CP == g.CA)
            g.CIERTO = 1;
    } while (g.CIERTO != 0);
}

bool colores_de_teclas(Juego& g, std::string_view teclas) {
    if (teclas == "d") {
        colores_al_azar(g);
        return true;
    }
    if (teclas.size() != 4) return false;
    int c[4];
    // All four keys are checked into c before g is touched, so a bad one leaves the old colours.
    // "navc" gives 0, 1, 2, 3; repeated colours are accepted here.
    for (std::size_t i = 0; i < 4; ++i) {
        c[i] = color_de_tecla(static_cast<uint8_t>(teclas[i]));
        if (c[i] < 0) return false;
    }
    // As in the menu, "d" first is the computer's choice; later it is colour 16.
    if (teclas[0] == 'd') {
        colores_al_azar(g);
        return true;
    }
    g.CF = static_cast<uint8_t>(c[0]);
    g.CM = static_cast<uint8_t>(c[1]);
    g.CP = static_cast<uint8_t>(c[2]);
    g.CA = static_cast<uint8_t>(c[3]);
    return true;
}

namespace {

void AZAR(Juego& g) {
    Pc& pc = g.pc;
    colores_al_azar(g);

    pc.CLRSCR();
    pc.TEXTCOLOR(g.CF);
    pc.WRITELN("Fondo: █"_cp);
    pc.TEXTCOLOR(g.CM);
    pc.WRITELN("Personaje: █"_cp);
    pc.TEXTCOLOR(g.CP);
    pc.WRITELN("Paredes: █"_cp);
    pc.TEXTCOLOR(g.CA);
    pc.WRITELN("Agua: █"_cp);
    pc.TEXTCOLOR(15);
    pc.WRITELN("Presione -ENTER- para continuar");
    // A window of one cell at column 1, row 10 keeps whatever is typed before ENTER from running
    // over the samples; the full screen is restored afterwards.
    pc.WINDOW(1, 10, 1, 10);
    pc.READLN();
    pc.WINDOW(1, 1, 80, 25);
}

} // namespace

void MENUCOLOR(Juego& g) {
    Pc& pc = g.pc;
    pc.TEXTCOLOR(15);
    pc.CLRSCR();
    pc.WRITELN("Elija el color del fondo(no elija los 8 últimos para el fondo)"_cp);
    pc.WRITELN("Apriete \"d\" para que el computador elija los colores");
    for (std::string_view s : kLineas) linea(pc, s, 16);
}

// Needs MENUCOLOR's screen, since each prompt overwrites the one in row 1. The loop counter and
// the key live in g, so they keep their last values on return.
void VER(Juego& g) {
    Pc& pc = g.pc;
    for (g.E = 1; g.E <= 5; ++g.E) {
        g.D = -1;
        while (g.D < 0) {
            g.H = pc.READKEY();
            g.D = static_cast<int16_t>(color_de_tecla(g.H));
        }
        const auto d = static_cast<uint8_t>(g.D);
        switch (g.E) {
        case 1:
            // For "d" this stores 16 only for a moment: AZAR draws all four colours anew.
            g.CF = d;
            pc.GOTOXY(1, 1);
            // Padding to 63 wipes the 62-character first prompt. The walls prompt (29) outgrows
            // this one (28) and needs none; the water prompt (23) is padded to 30 to cover it.
            linea(pc, "Elija el color del personaje", 63);
            // Only here is "d" the computer's choice; later it is colour 16.
            if (g.H == 'd') {
                AZAR(g);
                return;
            }
            break;
        case 2:
            g.CM = d;
            pc.GOTOXY(1, 1);
            pc.WRITELN("Elija el color de las paredes");
            break;
        case 3:
            g.CP = d;
            pc.GOTOXY(1, 1);
            linea(pc, "Elija el color del agua", 30);
            break;
        case 4: g.CA = d; break;
        default: break; // the fifth key is read and has no effect
        }
    }
}

} // namespace quimbaro
