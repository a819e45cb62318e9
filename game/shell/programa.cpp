// The game program's main body.
#include "game/shell/campana.hpp"

namespace quimbaro {

void PROGRAMA(Juego& g) { CAMPANA(g); }

} // namespace quimbaro
