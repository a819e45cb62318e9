// One stage file played alone (quimbaro --stage FILE): no intro, title or questions, no
// campaign around it.
#pragma once
#include <string>
#include <string_view>

#include "game/play/juego.hpp"

namespace quimbaro {

// Whether teclas can choose the colours: four keys of the colour menu, or "d" alone.
bool colores_validos(std::string_view teclas);

// Plays the stage file archivo in the colours of teclas until it is won or ESC is pressed;
// a death plays it again. The password key does nothing: there is no campaign to jump in.
void ETAPA_SOLA(Juego& g, const std::string& archivo, std::string_view teclas);

} // namespace quimbaro
