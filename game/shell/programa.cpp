// The game program's main body.
#include "game/shell/arranque.hpp"
#include "game/shell/campana.hpp"

namespace quimbaro {

void PROGRAMA(Juego& g) {
    INTRO(g);
    UTILIDAD(g);
    TITULO(g);
    MENUCOLOR(g);
    VER(g);
    INSTRUCCIONES(g);
    g.pc.CLRSCR();
    CAMPANA(g);
}

} // namespace quimbaro
