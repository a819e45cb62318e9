// The death screen's texts as CP437 bytes, written out here independently of the game.
#pragma once
#include <string>
#include <vector>

#include "platform/cp437.hpp"

namespace banco {

using plat::operator""_cp;

// The five jeers, held as CP437 bytes. Entries with characters outside ASCII spell those bytes as
// hex escapes and go without _cp; plain ASCII ones use it.
inline const std::vector<std::string> kBurlas = {
    std::string("Perdiste, TONTO"_cp),
    std::string("Cagaste, JET\xE0N"),
    std::string("\xEFTay Frito, @##|@\"\"##\xAA\xAA#\\\xA7\xA6^(&/%"),
    std::string("Te moriste, TARADO"_cp),
    std::string("No Sobreviviste, AHUEVONADO"_cp),
};

// A hex escape in C++ takes in each hex digit that follows, so "\xA1" directly before "das" would
// swallow "da" and be out of range. Splitting the literal ends the escape; joined again, the text
// reads on unbroken.
inline const std::vector<std::string> kCaidas = {
    std::string("Ca\xA1ste de muy alto"),
    std::string("Te tiraste de muy arriba"_cp),
    std::string("Te apachurraste en el suelo"_cp),
    std::string("Que pena que no seas a prueba de ca\xA1"
                "das"),
    std::string("Quedaste como sopaipilla a la plancha"_cp),
};

// Three entries are split for the same reason: "cido", "as" and "a mientras" begin with hex
// digits.
inline const std::vector<std::string> kAhogos = {
    std::string("Te ahogaste"_cp),
    std::string("Que pena: ca\xA1ste al \xA0"
                "cido"),
    std::string("Te desintegraste con las pira\xA4"
                "as"),
    std::string("La corriente te arrastr\xA2 contra las rocas"),
    std::string("Tuviste una larga y dolorosa agon\xA1"
                "a mientras te faltaba el aire"),
};

inline const std::vector<std::string> kBalazos = {
    std::string("Chocaste contra una bala de ca\xA4\xA2n, Kamicaze"),
    std::string("Una bala de ca\xA4\xA2n te atraves\xA2 la guata"),
    std::string("Quedaste hecho polvo"_cp),
    std::string("Volaste 50 metros antes de caer muerto"_cp),
    std::string("El impacto desparram\xA2 tus tripas por toda la pantalla"),
};

} // namespace banco
