// The fall, the dive that ends a fall onto water with the suit, and the trapdoors.
#include "game/play/reglas.hpp"

namespace quimbaro {

void CAER(Juego& g) {
    plat::Pc& pc = g.pc;
    dibujar(g);
    for (;;) {
        balas(g, 1300);
        pc.DELAY(500);
        borrar(g);
        bool dentro = true;
        if (q(g, g.X, g.Y + 1) == kVacio) dentro = bajar(g);
        dibujar(g);
        // Off the bottom of the stage the fall is over and a fall it stays.
        if (!dentro) return;
        if (q(g, g.X, g.Y + 1) != kVacio || g.F == -3) break;
    }
    const int8_t abajo = q(g, g.X, g.Y + 1);
    if (abajo == kPared)
        g.F = -1;
    else if (abajo == kAgua && g.TRAJE != 1)
        g.F = -2;
    else if (abajo == kAgua)
        BUCEO(g);
}

void BUCEO(Juego& g) {
    plat::Pc& pc = g.pc;
    pc.DELAY(500);
    borrar(g);
    g.Y = static_cast<int8_t>(g.Y + 1); // the water cell below, inside the grid
    pc.GOTOXY(g.X, g.Y);
    pc.TEXTBACKGROUND(g.CA);
    pc.TEXTCOLOR(g.CM);
    pc.WRITE(1);
    g.PIQUERO = 0;
    for (int k = 1; k <= 3; ++k) {
        for (g.PIQUERO = 1; g.PIQUERO <= 3000 * k; ++g.PIQUERO) {
            pc.GOTOXY(80, 24);
            if (g.PIQUERO < 700) BALAS(g);
        }
        pc.TEXTBACKGROUND(g.CA);
        pc.TEXTCOLOR(g.CM);
        pc.GOTOXY(g.X, g.Y);
        pc.WRITE(' ');
        if (q(g, g.X, g.Y + 1) == kAgua) g.Y = static_cast<int8_t>(g.Y + 1);
        pc.GOTOXY(g.X, g.Y);
        pc.WRITE(1);
        g.PIQUERO = 0;
    }
    g.F = 1;
}

namespace {
// Spaces over the screen cells x .. x + 2 of row y that lie on the screen.
void blanquear(plat::Pc& pc, int x, int y) {
    if (y < 1 || y > pc.rows) return;
    int desde = x < 1 ? 1 : x, hasta = x + 2 > kCols ? kCols : x + 2;
    if (desde > hasta) return;
    pc.GOTOXY(desde, y);
    for (int c = desde; c <= hasta; ++c) pc.WRITE(' ');
}
} // namespace

void abrir_trampa(Juego& g) {
    blanquear(g.pc, g.X - 1, g.Y + 1);
    setq(g, g.X - 1, g.Y + 1, kVacio);
    setq(g, g.X, g.Y + 1, kVacio);
    setq(g, g.X + 1, g.Y + 1, kVacio);
    blanquear(g.pc, g.X + 1, g.Y - 1);
    CAER(g);
}

} // namespace quimbaro
