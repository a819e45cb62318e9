#include "game/shell/campana.hpp"

namespace quimbaro {

using namespace plat;

void CAMPANA(Juego& g) {
    Pc& pc = g.pc;
    // Without a stage list of its own in the current folder, the game plays the one it ships.
    if (!pc.exists("etapas.dat")) pc.overlay = &campana_incluida();
    ETAPAS(g);
}

} // namespace quimbaro
