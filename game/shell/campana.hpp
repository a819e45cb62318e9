// The game program's main body and its campaign.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/play/juego.hpp"

namespace quimbaro {

// A file of the campaign that ships with the game (name, bytes).
using ArchivoIncluido = std::pair<std::string, std::string_view>;
const std::vector<ArchivoIncluido>& campana_incluida();

// The campaign: reads the stage list and count, then plays the stages in order.
void CAMPANA(Juego& g);

// The whole game program, from its first frame to its last.
void PROGRAMA(Juego& g);

} // namespace quimbaro
