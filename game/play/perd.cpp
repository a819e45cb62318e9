// The death screen: a mocking remark, the cause of death, and a hidden wait for Enter.
#include <string_view>

#include "game/play/juego.hpp"
#include "platform/cp437.hpp"

namespace quimbaro {

using plat::operator""_cp;

namespace {

// This table and the three below hold five lines each, matching the RANDOM(5) that indexes them.
constexpr std::string_view kBurlas[5] = {
    "Perdiste, TONTO"_cp,
    "Cagaste, JETαN"_cp,
    "∩Tay Frito, @##|@\"\"##¬¬#\\ºª^(&/%"_cp,
    "Te moriste, TARADO"_cp,
    "No Sobreviviste, AHUEVONADO"_cp,
};

constexpr std::string_view kCaidas[5] = {
    "Caíste de muy alto"_cp,
    "Te tiraste de muy arriba"_cp,
    "Te apachurraste en el suelo"_cp,
    "Que pena que no seas a prueba de caídas"_cp,
    "Quedaste como sopaipilla a la plancha"_cp,
};

constexpr std::string_view kAhogos[5] = {
    "Te ahogaste"_cp,
    "Que pena: caíste al ácido"_cp,
    "Te desintegraste con las pirañas"_cp,
    "La corriente te arrastró contra las rocas"_cp,
    "Tuviste una larga y dolorosa agonía mientras te faltaba el aire"_cp,
};

constexpr std::string_view kBalazos[5] = {
    "Chocaste contra una bala de cañón, Kamicaze"_cp,
    "Una bala de cañón te atravesó la guata"_cp,
    "Quedaste hecho polvo"_cp,
    "Volaste 50 metros antes de caer muerto"_cp,
    "El impacto desparramó tus tripas por toda la pantalla"_cp,
};

} // namespace

// JUEGO calls this only with F below 0; F is left unchanged, so ETAPAS then runs the stage again.
void PERD(Juego& g) {
    plat::Pc& pc = g.pc;
    // The background is set before the clear because CLRSCR fills the screen with it.
    pc.TEXTBACKGROUND(0);
    pc.CLRSCR();
    pc.RANDOMIZE();
    pc.WRITELN(kBurlas[pc.RANDOM(5)]);
    // F picks the table: -1 a fall, -2 drowning, -3 a cannonball. Another value leaves the pointer
    // null and no cause is written.
    const std::string_view* causas = g.F == -1   ? kCaidas
                                     : g.F == -2 ? kAhogos
                                     : g.F == -3 ? kBalazos
                                                 : nullptr;
    if (causas) pc.WRITELN(causas[pc.RANDOM(5)]);
    // Black on black hides whatever is typed, and the one-cell window in row 3 keeps its echo off
    // the two messages above.
    pc.TEXTCOLOR(0);
    pc.WINDOW(1, 3, 1, 3);
    pc.READLN();
    // Restores the full 80 by 25 window, without which the next stage would be drawn inside that
    // single cell.
    pc.WINDOW(1, 1, kCols, 25);
}

} // namespace quimbaro
