// The stage run: set-up, the tick and its end-of-tick steps.
#include "game/play/reglas.hpp"

namespace quimbaro {

void UNO(Juego& g) {
    plat::Pc& pc = g.pc;
    // Without a start cell the figure starts in the top left corner.
    g.X = 1;
    g.Y = 1;
    for (int x = 1; x <= kCols; ++x)
        for (int y = 1; y <= kRows; ++y)
            if (g.Q[x][y] == kInicio) g.X = static_cast<int8_t>(x), g.Y = static_cast<int8_t>(y);
    pc.GOTOXY(g.X, g.Y);
    pc.WRITE(' ');
    // The first 50 cannons in this order have a ball; the rest are cells without one.
    int n = 0;
    for (int x = 1; x <= kCols; ++x)
        for (int y = 1; y <= kRows; ++y)
            if (g.Q[x][y] == kCanon && n < kMaxCanones) {
                ++n;
                g.Z1[n] = static_cast<int16_t>(x - 1);
                g.Z2[n] = static_cast<int16_t>(y);
            }
    // The list is as long as the cannons found; entries beyond it are emptied (column 0 holds
    // no ball) so that nothing of an earlier stage flies on.
    for (int i = n + 1; i <= kMaxCanones; ++i) g.Z1[i] = 0, g.Z2[i] = 0;
    g.Z3 = static_cast<int16_t>(n);
    g.F = static_cast<int16_t>(n + 1);
    g.Q[g.X][g.Y] = kVacio;
}

void DOS(Juego& g) {
    plat::Pc& pc = g.pc;
    g.G = ' ';
    if (pc.KEYPRESSED()) {
        g.G = pc.READKEY();
        pc.GOTOXY(g.X, g.Y);
        if (q(g, g.X, g.Y) != kAgua) pc.WRITE(' ');
    }
    const bool muerto = REGLAS(g);
    BALAS(g);
    pc.GOTOXY(g.X, g.Y);
    pc.TEXTCOLOR(g.CM);
    if (q(g, g.X, g.Y) != kAgua) pc.WRITE(1);
    if (!muerto) TRAMPA(g);
    if (g.G == 'p') PAUSA(g);
    if (g.G == 'c' && !g.sin_clave) CLAVE(g);
    // A ball in the cell left of the figure hits it too (a ball of column 0 never flies).
    for (g.Z5 = 1; g.Z5 <= g.Z3; ++g.Z5)
        if (g.Z1[g.Z5] >= 1 && g.Z1[g.Z5] == g.X - 1 && g.Z2[g.Z5] == g.Y) {
            g.F = -3;
            g.X = static_cast<int8_t>(kCols + 1);
        }
    if (g.G == 27) {
        g.AA = static_cast<int16_t>(g.N);
        g.F = 0;
    }
}

void JUEGO(Juego& g) {
    UNO(g);
    for (;;) {
        DOS(g);
        if (g.F < 1) break;
        // No rule carries a living figure past column 80; should one, the stage is won too.
        if (g.X >= kCols) {
            g.F = 0;
            break;
        }
    }
    if (g.F < 0) PERD(g);
}

} // namespace quimbaro
