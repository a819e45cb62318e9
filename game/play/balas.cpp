// The cannonball step: the balls' clock, their flight and the hit test.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "game/play/reglas.hpp"

namespace quimbaro {

namespace {

// A ball standing on wall column w of row y restarts left of the nearest cannon from column
// w + 2 rightwards; with none it stays where it is, but never left of column 1.
void rearmar(Juego& g, int i, int w, int y) {
    for (int k = 1; w + k + 1 <= kCols; ++k)
        if (q(g, w + k + 1, y) == kCanon) {
            g.Z1[i] = static_cast<int16_t>(w + k);
            return;
        }
    if (g.Z1[i] < 1) g.Z1[i] = 1;
}

} // namespace

void mover_balas(Juego& g) {
    plat::Pc& pc = g.pc;
    for (g.Z5 = 1; g.Z5 <= g.Z3; ++g.Z5) {
        const int i = g.Z5;
        const int x = g.Z1[i], y = g.Z2[i];
        // The ball of a cannon in column 1 would start outside the grid: it never flies.
        if (x < 1) continue;
        pc.TEXTBACKGROUND(g.CF);
        if (q(g, x, y) == kAgua) pc.TEXTBACKGROUND(g.CA);
        pc.GOTOXY(x, y);
        pc.WRITE(' ');
        g.Z1[i] = static_cast<int16_t>(x - 1);
        // Column 0 reads as a wall, so a ball that leaves column 1 re-arms too.
        if (q(g, x - 1, y) == kPared) rearmar(g, i, x - 1, y);
        pc.GOTOXY(g.Z1[i], y);
        pc.TEXTCOLOR(g.CP);
        pc.WRITE('*');
        pc.TEXTBACKGROUND(g.CF);
    }
    g.Z4 = 0;
}

namespace {

// Eight balls at a time: whether any of Z1[i..i+7], Z2[i..i+7] is (x, y).
using Ocho = int16_t __attribute__((vector_size(16)));

inline Ocho cargar(const int16_t* p) {
    Ocho v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// Blocks of eight may overlap at the end: a ball seen twice is still one hit.
bool tocado_ocho(const Juego& g, int x, int y, int n) {
    const Ocho vx = Ocho{} + static_cast<int16_t>(x), vy = Ocho{} + static_cast<int16_t>(y);
    Ocho t{};
    for (int i = 1;; i += 8) {
        if (i > n - 7) i = n - 7;
        t |= (cargar(&g.Z1[i]) == vx) & (cargar(&g.Z2[i]) == vy);
        if (i == n - 7) break;
    }
    uint64_t mitades[2];
    std::memcpy(mitades, &t, sizeof mitades);
    return (mitades[0] | mitades[1]) != 0;
}

void balas(Juego& g, int n) {
    // Between two flights a step only counts and tests the hit, with the balls and the figure
    // where they are: such a run of steps is counted at once.
    while (n > 0) {
        const int64_t libres = g.Z3 >= 1 ? 2000 - static_cast<int64_t>(g.Z4) : n;
        if (libres <= 0) {
            BALAS(g);
            --n;
            continue;
        }
        const int k = libres < n ? static_cast<int>(libres) : n;
        g.Z4 = static_cast<int32_t>(std::min<int64_t>(INT32_MAX, static_cast<int64_t>(g.Z4) + k));
        g.Z5 = g.Z3;
        if (tocado(g, g.X, g.Y, g.Z3)) g.F = -3;
        n -= k;
    }
}

} // namespace quimbaro
