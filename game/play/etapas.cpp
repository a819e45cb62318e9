// The campaign's stages, played in order from the files that name them.
#include <algorithm>
#include <array>
#include <string>

#include "game/play/juego.hpp"

namespace quimbaro {

using namespace plat;

void ETAPAS(Juego& g) {
    Pc& pc = g.pc;
    TextFile AB;
    if (!pc.reset(AB, "etapas.dat")) throw Fatal{"No se pudo leer el archivo \"etapas.dat\"."};
    g.E = 0;
    // Names are cut to their first 30 characters, as stored campaigns expect; which ones
    // were is kept for the message should the cut name not open.
    std::array<bool, kMaxStages + 1> cortado{};
    while (!pc.eof(AB) && g.E < kMaxStages) {
        ++g.E;
        g.AC[g.E] = pc.read_line(AB, kNameLen + 1);
        cortado[static_cast<std::size_t>(g.E)] = g.AC[g.E].size() > kNameLen;
        if (cortado[static_cast<std::size_t>(g.E)]) g.AC[g.E].resize(kNameLen);
    }
    bool fallo = AB.failed;
    pc.close(AB);
    if (fallo) throw Fatal{"No se pudo leer el archivo \"etapas.dat\"."};
    if (g.E < 1) throw Fatal{"El archivo \"etapas.dat\" no nombra ninguna etapa."};

    TextFile P1;
    if (!pc.reset(P1, "etapa1.dat")) throw Fatal{"No se pudo leer el archivo \"etapa1.dat\"."};
    g.VUELTAS = pc.read_number(P1);
    pc.skip_line(P1);
    fallo = P1.failed;
    pc.close(P1);
    if (fallo) throw Fatal{"No se pudo leer el archivo \"etapa1.dat\"."};

    g.N = std::min({redondear(g.VUELTAS), static_cast<int>(g.E), kMaxStages});
    // Stage 1 is played even when the count is below 1.
    int ligadas = std::max(g.N, 1);
    for (g.ULT = 1; g.ULT <= ligadas; ++g.ULT) g.P[g.ULT] = g.AC[g.ULT];

    g.AA = 0;
    for (;;) {
        ++g.AA;
        do {
            // A password can leave the stage number outside the campaign; play its nearest stage.
            g.AA = static_cast<int16_t>(std::clamp(static_cast<int>(g.AA), 1, ligadas));
            g.TRAJE = 0;
            pc.TEXTBACKGROUND(g.CF);
            try {
                LEEARCHIVO(g);
            } catch (Fatal& f) {
                if (cortado[static_cast<std::size_t>(g.AA)])
                    f.message += " Los nombres de etapa de \"etapas.dat\" se cortan a " +
                                 std::to_string(kNameLen) + " caracteres, y la línea " +
                                 std::to_string(g.AA) + " es más larga.";
                throw;
            }
            IMPRIMETAPA(g);
            ASIGNAR(g);
            MISTERIO(g);
            JUEGO(g);
        } while (g.F < 0);
        if (g.AA > g.N - 1) break;
    }
}

} // namespace quimbaro
