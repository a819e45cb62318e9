// Pieces of the tick shared by the files of the play engine.
#pragma once
#include "game/play/juego.hpp"

namespace quimbaro {

// The figure at its cell in CM.
inline void dibujar(Juego& g) {
    g.pc.GOTOXY(g.X, g.Y);
    g.pc.TEXTCOLOR(g.CM);
    g.pc.WRITE(1);
}

// The figure's cell blanked in the current colours.
inline void borrar(Juego& g) {
    g.pc.GOTOXY(g.X, g.Y);
    g.pc.WRITE(' ');
}

inline void mover_x(Juego& g, int d) {
    g.X = static_cast<int8_t>(g.X + d);
}

// One row down. Below row 24 the figure has fallen off the stage: it stays in row 24 and
// dies of the fall. Returns false then.
inline bool bajar(Juego& g) {
    if (g.Y >= kRows) {
        g.F = -1;
        return false;
    }
    g.Y = static_cast<int8_t>(g.Y + 1);
    return true;
}

inline void subir(Juego& g) {
    g.Y = static_cast<int8_t>(g.Y - 1);
}

// n cannonball steps in a row, as n calls of BALAS.
void balas(Juego& g, int n);

// The eighteen rule blocks in their order. True when a dead figure has been moved to column
// 80: the death is final and the rest of the tick's rules must not act on it.
bool reglas(Juego& g);
// The same. With G blank only blocks 1, 16 and 18 can act (every other block asks first for
// its key), and each of them asks first for water in the figure's cell (1) or below it (16,
// 18): the tick of a figure standing still on dry ground comes to these two reads.
inline bool REGLAS(Juego& g) {
    if (g.G == ' ' && q(g, g.X, g.Y) != kAgua && q(g, g.X, g.Y + 1) != kAgua) return false;
    return reglas(g);
}

void BUCEO(Juego& g);        // the dive at the end of a fall onto water with the suit
void abrir_trampa(Juego& g); // the trapdoor under the figure opens
// A trapdoor under the figure opens; asked at every tick, so it inlines.
inline void TRAMPA(Juego& g) {
    if (q(g, g.X, g.Y + 1) == kTrampa) abrir_trampa(g);
}

} // namespace quimbaro
