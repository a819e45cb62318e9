// Stage run: for now the set-up and a wait for ESC.
#include "game/play/juego.hpp"

namespace quimbaro {

void UNO(Juego& g) {
    for (int x = 1; x <= kCols; ++x)
        for (int y = 1; y <= kRows; ++y)
            if (g.Q[x][y] == kInicio) g.X = static_cast<int8_t>(x), g.Y = static_cast<int8_t>(y);
    g.F = 1;
}

void JUEGO(Juego& g) {
    UNO(g);
    for (;;) {
        if (g.pc.READKEY() == 27) {
            g.AA = static_cast<int16_t>(g.N);
            g.F = 0;
            return;
        }
    }
}

void DOS(Juego&) {}
void BALAS(Juego&) {}
void CAER(Juego&) {}
void PERD(Juego&) {}
void CLAVE(Juego&) {}

} // namespace quimbaro
