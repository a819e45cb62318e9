// Pause and screensaver.
#include "game/play/juego.hpp"

namespace quimbaro {

using namespace plat;

namespace {

constexpr int32_t kTurnos = 1000000; // turns of the pause before the screensaver
constexpr int kLado = 61;            // a square covers 61 x 61 pixels

// The eight leading-edge rows in their painting order: which square, and the directions
// under which that row paints.
struct Borde {
    int cuadrado;
    int dx, dy;
};
constexpr Borde kBordes[8] = {{1, 1, 1},  {1, 1, -1},  {2, 1, 1},  {2, 1, -1},
                              {1, -1, 1}, {1, -1, -1}, {2, -1, 1}, {2, -1, -1}};

// Paints a square's leading column, then its leading row, one random colour per pixel.
void pintar_borde(Juego& g, int x, int y, int dx, int dy) {
    Pc& pc = g.pc;
    const int col = dx > 0 ? x + kLado : x - 1;
    const int y0 = dy > 0 ? y : y - 1;
    for (g.E3 = 0; g.E3 <= kLado; ++g.E3) pc.PUTPIXEL(col, y0 + g.E3, pc.RANDOM(15));
    const int fila = dy > 0 ? y + kLado : y - 1;
    const int x0 = dx > 0 ? x : x - 1;
    for (g.E3 = 0; g.E3 <= kLado; ++g.E3) pc.PUTPIXEL(x0 + g.E3, fila, pc.RANDOM(15));
}

// Bounces a square's directions off the screen's edges.
void girar(int16_t x, int16_t y, int16_t& dx, int16_t& dy) {
    if (x + kLado > 639) dx = -1;
    if (x - 1 < 1) dx = 1;
    if (y + kLado > 479) dy = -1;
    if (y - 1 < 1) dy = 1;
}

// Blanks a square's trailing column and row.
void borrar_cola(Pc& pc, int x, int y, int dx, int dy) {
    if (dx == 1) pc.LINE(x - 1, y - 1, x - 1, y + kLado);
    if (dx == -1) pc.LINE(x + kLado, y - 1, x + kLado, y + kLado);
    if (dy == 1) pc.LINE(x - 1, y - 1, x + kLado, y - 1);
    if (dy == -1) pc.LINE(x - 1, y + kLado, x + kLado, y + kLado);
}

void PROTECTOR(Juego& g) {
    Pc& pc = g.pc;
    g.AA3 = 0; // detect the adapter: the VGA's 640 x 480 16-colour mode
    pc.INITGRAPH();
    g.AA3 = 9;
    g.AB3 = 2;
    g.A3 = 1, g.B3 = 1, g.C3 = 1, g.D3 = 1;
    g.G3 = 550, g.H3 = 230, g.I3 = -1, g.J3 = -1;
    do {
        pc.RANDOMIZE();
        for (const Borde& b : kBordes) {
            if (b.cuadrado == 1 && g.C3 == b.dx && g.D3 == b.dy)
                pintar_borde(g, g.A3, g.B3, b.dx, b.dy);
            if (b.cuadrado == 2 && g.I3 == b.dx && g.J3 == b.dy)
                pintar_borde(g, g.G3, g.H3, b.dx, b.dy);
        }
        girar(g.A3, g.B3, g.C3, g.D3);
        girar(g.G3, g.H3, g.I3, g.J3);
        pc.SETCOLOR(0);
        borrar_cola(pc, g.A3, g.B3, g.C3, g.D3);
        borrar_cola(pc, g.G3, g.H3, g.I3, g.J3);
        g.A3 = static_cast<int16_t>(g.A3 + g.C3);
        g.B3 = static_cast<int16_t>(g.B3 + g.D3);
        g.G3 = static_cast<int16_t>(g.G3 + g.I3);
        g.H3 = static_cast<int16_t>(g.H3 + g.J3);
    } while (!pc.KEYPRESSED());
    pc.CLOSEGRAPH();

    // The text screen came back empty: draw the stage again from its file.
    g.K3 = 3;
    LEEARCHIVO(g);
    IMPRIMETAPA(g);
    ASIGNAR(g);
    pc.GOTOXY(g.X, g.Y);
    pc.WRITE(1);
    g.K3 = 0;
    // The reload put the suit back on the screen; blank it if it has been taken.
    for (g.MAL1 = 1; g.MAL1 <= kRows; ++g.MAL1)
        for (g.MAL2 = 1; g.MAL2 <= kCols; ++g.MAL2)
            if (g.Q[g.MAL2][g.MAL1] == kTraje && g.TRAJE != 0) {
                pc.GOTOXY(g.MAL2, g.MAL1);
                pc.TEXTBACKGROUND(g.CF);
                pc.TEXTCOLOR(g.CM);
                pc.WRITE(' ');
            }
    pc.GOTOXY(g.X, g.Y);
}

} // namespace

void PAUSA(Juego& g) {
    if (g.G != 'p') return;
    Pc& pc = g.pc;
    g.SALV = 0;
    pc.GOTOXY(1, 1);
    pc.TEXTCOLOR(g.CF + 17); // colour CF + 1, blinking
    pc.WRITELN("*** PAUSADO ***");
    // The key that ends the pause is left waiting: it is the next tick's key.
    for (;;) {
        // Until the turn that starts the screensaver, a turn only counts and polls: those
        // turns are made together, to the first that finds a key.
        if (g.SALV < kTurnos - 1) {
            g.SALV += pc.poll_turns(kTurnos - 1 - g.SALV);
            if (pc.key_waiting()) break;
            continue;
        }
        if (g.SALV < kTurnos) ++g.SALV;
        if (g.SALV > kTurnos - 1) PROTECTOR(g);
        if (pc.KEYPRESSED()) break;
    }
    pc.GOTOXY(1, 1);
    pc.WRITE("               ");
    pc.WRITELN();
}

} // namespace quimbaro
