/*
 * Sets the game up as a campaign of one stage and repeats load, draw and play while F comes back
 * negative; the colours are settled first, so a bad choice throws before the screen is cleared.
 */
#include "game/shell/etapa_sola.hpp"

#include "game/shell/arranque.hpp"

namespace quimbaro {

bool colores_validos(std::string_view teclas) {
    // The choice is tried on a throwaway machine and game, so the caller's own stay unchanged.
    plat::Pc pc;
    plat::NullFrontend fe;
    pc.fe = &fe;
    Juego g(pc);
    return colores_de_teclas(g, teclas);
}

void ETAPA_SOLA(Juego& g, const std::string& archivo, std::string_view teclas) {
    plat::Pc& pc = g.pc;
    if (!colores_de_teclas(g, teclas)) throw Fatal{"Colores no válidos: " + std::string(teclas), 2};
    g.sin_clave = true;
    g.E = 1;
    g.AC[1] = archivo;
    g.P[1] = archivo;
    g.VUELTAS = 1;
    g.N = 1;
    g.ULT = 1;
    g.AA = 1;
    pc.CLRSCR();
    do {
        g.AA = 1;
        g.TRAJE = 0;
        pc.TEXTBACKGROUND(g.CF);
        LEEARCHIVO(g);
        IMPRIMETAPA(g);
        ASIGNAR(g);
        MISTERIO(g);
        JUEGO(g);
    } while (g.F < 0);
}

} // namespace quimbaro
