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
bool REGLAS(Juego& g);

void BUCEO(Juego& g);  // the dive at the end of a fall onto water with the suit
void TRAMPA(Juego& g); // trapdoor under the figure

} // namespace quimbaro
