// The external utility, the title screen and the instructions.
#include <array>
#include <string_view>

#include "game/shell/arranque.hpp"
#include "platform/cp437.hpp"

namespace quimbaro {

using namespace plat;

namespace {

// The text is held as CP437, one byte a cell, so size() counts screen columns. At 77 columns a row
// stays inside the 80-column screen and does not wrap.
constexpr std::array<std::string_view, 11> kBanner = {
    "  ███████                                ██                                  "_cp,
    " ██     ██             ██                ██                                  "_cp,
    "██       ██                              ██                                  "_cp,
    "██       ██                              ██                                  "_cp,
    "██       ██  ██    ██  ██  ███████████   ██ ████    ██████   ██ ███   ██████ "_cp,
    "██       ██  ██    ██  ██  ██   ██   ██  ███   ██        ██  ███     ██    ██"_cp,
    "██       ██  ██    ██  ██  ██   ██   ██  ██    ██   ███████  ██      ██    ██"_cp,
    "██    ██ ██  ██    ██  ██  ██   ██   ██  ██    ██  ██    ██  ██      ██    ██"_cp,
    " ██    ███   ██   ███  ██  ██   ██   ██  ███   ██  ██   ███  ██      ██    ██"_cp,
    "  ████████    ████ ██  ██  ██   ██   ██  ██ ████    ████ ██  ██       ██████ "_cp,
    "         ██                                                                  "_cp,
};

// Runs at compile time through the static_assert below, so a row with a missing space or a stray
// character stops the build instead of skewing the picture.
constexpr bool banner_valido() {
    for (std::string_view fila : kBanner) {
        if (fila.size() != 77) return false;
        // 219 is the full block in CP437. Where char is signed that byte reads as -37, so without
        // the cast no block would match.
        for (char c : fila)
            if (c != ' ' && static_cast<unsigned char>(c) != 219) return false;
    }
    return true;
}
static_assert(banner_valido(), "the banner is 11 rows of 77 full blocks and spaces");

constexpr std::array<std::string_view, 13> kInstrucciones = {
    "Este juego se trata de llegar al final de la etapa saltando, avanzando, "_cp,
    "retrocediendo, etc...Tú puedes avanzar apretando \"6\" en el teclado de "_cp,
    "la derecha. Puedes retroceder con el \"4\". Puedes saltar hacia adelante"_cp,
    "con el \"9\" o hacia atr s con el \"7\". El personaje (por cierto llamado "_cp,
    "\"Tito Moraco\" puede agarrarse de las paredes para subir con el \"8\" o bajar"_cp,
    "con el \"2\". Apretando la letra \"c\" (minúscula) puedes ingresar un password"_cp,
    "para avanzar a la etapa deseada. Los password vienen incluidos en el manual"_cp,
    "(excepto los 10 últimos). Hay items como el traje para nadar indicado con"_cp,
    "una \"t\" que te permite entrar al agua. Cuando saltas con \"9\" ó \"7\" y chocas"_cp,
    "con una pared se cae autom ticamente, no se agarra. si te caes de m s de 1 "_cp,
    "piso de altura te matas. Si chocas contra una bala de cañón, ésta te mata,"_cp,
    "pero la puedes saltar. Las balas no atraviesan las paredes. Para pausar el"_cp,
    "juego, aprieta \"p\". ¡Buena Suerte!"_cp,
};

} // namespace

// The program name and its argument go into g first, so they stay readable there after EXEC
// returns.
void UTILIDAD(Juego& g) {
    Pc& pc = g.pc;
    pc.GOTOXY(1, 1);
    g.PROG = "ncc.exe";
    g.CMD = "/set tolv";
    // Its result, and a failure to start it, are none of the game's business.
    pc.EXEC(g.PROG, g.CMD);
}

void TITULO(Juego& g) {
    Pc& pc = g.pc;
    pc.TEXTBACKGROUND(0);
    pc.CLRSCR();
    pc.TEXTCOLOR(2);
    pc.WRITELN("Quimbaro v1.1");
    pc.WRITELN();
    for (std::string_view fila : kBanner) pc.WRITELN(fila);
    pc.TEXTCOLOR(4);
    // The title and a blank line put the banner on rows 3 to 13. Its last row has blocks only in
    // columns 10 and 11, so text from column 50 on that row covers none of the art.
    pc.GOTOXY(50, 13);
    pc.WRITELN("Versión 1.1"_cp);
    pc.GOTOXY(1, 23);
    pc.TEXTCOLOR(20); // red, blinking
    pc.WRITELN("Presione cualquier tecla para continuar");
    // The key is left waiting: it is the colour choice's first key.
    pc.poll_until_key();
}

// The answer stays in g.G whichever way this returns. Only the byte 's' shows the text; any other
// key leaves at once with the question still on the screen.
void INSTRUCCIONES(Juego& g) {
    Pc& pc = g.pc;
    pc.CLRSCR();
    pc.TEXTCOLOR(2);
    pc.WRITE("¿Te gustaría ver las instrucciones?(S/N)"_cp);
    pc.WRITELN(std::string(17, ' '));
    g.G = pc.READKEY();
    if (g.G != 's') return;
    pc.CLRSCR();
    for (std::string_view linea : kInstrucciones) pc.WRITELN(linea);
    // Shrinks the window to the single cell at column 1, row 24, so that whatever is typed before
    // Enter is echoed there and cannot overwrite or scroll the instructions.
    pc.WINDOW(1, 24, 1, 24);
    pc.READLN();
    // Back to the full 80 by 25 screen; without this, later output would stay confined to that one
    // cell.
    pc.WINDOW(1, 1, 80, 25);
}

} // namespace quimbaro
