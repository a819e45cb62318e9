// A stage file and the keys of a few hundred ticks.
//
// Input: the stage file's bytes, then (after the "==" line) the keys part. The keys part's
// first byte picks the run's conditions: bits 0-1 the colours, bit 2 the drawing mode of the
// start cell (the screensaver's redraw), bits 3-7 how far the cannonball timer has run, so
// that balls fly from the first ticks. The rest are the keys (see Teclas).
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/arnes/arnes.hpp"
#include "game/play/juego.hpp"

namespace arnes {

namespace {

struct Colores {
    uint8_t CF, CM, CP, CA;
};
// Background colours of 8 and more and text colours of 16 and more reach the console too.
constexpr std::array<Colores, 4> kColores = {
    {{0, 14, 7, 1}, {1, 15, 4, 3}, {8, 16, 9, 12}, {7, 0, 15, 15}}};

constexpr int kTicks = 400;
const std::string kNombre = "etapa.fuzz";

std::string revisar_en_marcha(const void* estado) {
    const auto& g = *static_cast<const quimbaro::Juego*>(estado);
    std::string f = revisar_juego(g, true, false);
    return f.empty() ? revisar_pantalla(g.pc, false) : f;
}

std::string todo(const quimbaro::Juego& g, const char* paso, bool balas = true) {
    std::string f = revisar_juego(g, balas, true);
    if (f.empty()) f = revisar_pantalla(g.pc, true);
    return f.empty() ? f : std::string(paso) + ": " + f;
}

} // namespace

std::string etapa(Entrada data) {
    using namespace quimbaro;
    auto p = partes(data, 2);
    std::string_view teclas = p.size() > 1 ? p[1] : std::string_view();
    const uint8_t op = teclas.empty() ? 0 : static_cast<uint8_t>(teclas[0]);
    if (!teclas.empty()) teclas.remove_prefix(1);

    std::vector<std::pair<std::string, std::string_view>> archivos = {{kNombre, p[0]}};
    Teclas fe;
    fe.bytes = teclas;
    plat::Pc pc;
    pc.fe = &fe;
    pc.overlay = &archivos;
    Juego g(pc);
    marcar(g);
    const Colores c = kColores[op & 3];
    g.CF = c.CF, g.CM = c.CM, g.CP = c.CP, g.CA = c.CA;
    g.K3 = (op & 4) ? 3 : 0;
    g.Z4 = 2000 - (op >> 3) * 7;
    g.AA = 1;
    g.P[1] = kNombre;

    std::string f;
    try {
        pc.TEXTBACKGROUND(g.CF);
        LEEARCHIVO(g);
        if (g.D < 0 || g.D > kMaxJ) return "D is " + std::to_string(g.D);
        IMPRIMETAPA(g);
        if (!(f = todo(g, "drawing", false)).empty()) return f;
        ASIGNAR(g);
        if (!(f = todo(g, "grid", false)).empty()) return f;
        MISTERIO(g);
        for (int x = 1; x <= kCols; ++x)
            for (int y = 1; y <= kRows; ++y)
                if (g.Q[x][y] == kMisterio) return "mystery cell left unresolved";
        g.K3 = 0;
        UNO(g);
        fe.revisar = revisar_en_marcha;
        fe.estado = &g;
        if (!(f = todo(g, "set-up")).empty()) return f;
        if (g.F < 1) return "set-up left F at " + std::to_string(g.F);
        if (q(g, g.X, g.Y) == kInicio) return "start cell kept under the figure";
        for (int t = 0; t < kTicks; ++t) {
            DOS(g);
            if (!fe.fallo.empty()) return fe.fallo + " (tick " + std::to_string(t) + ")";
            if (!(f = revisar_en_marcha(&g)).empty()) return "tick " + std::to_string(t) + ": " + f;
            if (g.F < 1) break;
            if (g.X >= kCols) {
                g.F = 0;
                break;
            }
        }
        if (g.F < 0) PERD(g);
    } catch (const plat::RunEnd&) {
        // The keys ran out while the game waited for one.
    } catch (const Fatal& e) {
        return "the stage file in memory could not be read: " + e.message;
    }
    if (!fe.fallo.empty()) return fe.fallo;
    return todo(g, "end");
}

} // namespace arnes
