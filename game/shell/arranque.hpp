// The start of the game program, before the campaign: the intro on the pixel screen, the
// external utility, the title screen, the colour choice and the instructions.
#pragma once
#include <string_view>

#include "game/play/juego.hpp"

namespace quimbaro {

// ---- intro (intro.cpp) ----
void INTRO(Juego& g); // the whole intro: CAMPO, then VISTA and ANDAR until a space
void CAMPO(Juego& g); // opens the pixel screen, places the objects and the viewer
void VISTA(Juego& g); // one frame: each object erased and drawn again, the viewer's track
void ANDAR(Juego& g); // the frame's two key passes; G is a space when the intro is over

// ---- utility, title and instructions (titulo.cpp) ----
void UTILIDAD(Juego& g);      // starts "ncc.exe" with "/set tolv" and waits for it
void TITULO(Juego& g);        // the title screen; its key stays waiting
void INSTRUCCIONES(Juego& g); // the question and, on "s", the instructions

// ---- colours (colores.cpp) ----
void MENUCOLOR(Juego& g);       // the colour menu
void VER(Juego& g);             // the colour choice: CF, CM, CP, CA
void colores_al_azar(Juego& g); // the computer's choice of the four colours, shown nowhere
// The four colours from four keys of the colour menu, or "d" for the computer's choice;
// false (nothing set) when teclas are not that.
bool colores_de_teclas(Juego& g, std::string_view teclas);

} // namespace quimbaro
