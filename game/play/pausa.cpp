// Pause and screensaver.
#include "game/play/juego.hpp"

namespace quimbaro {

void PAUSA(Juego&) {}

} // namespace quimbaro
