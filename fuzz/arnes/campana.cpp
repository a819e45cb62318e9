// The campaign on a stage list, a stage count and a stage file from the input.
//
// Input parts: "etapas.dat", "etapa1.dat", the stage file (every name the list holds opens
// it), the keys. A part left out is a file that does not exist.
#include <string>
#include <utility>
#include <vector>

#include "fuzz/arnes/arnes.hpp"
#include "game/shell/campana.hpp"

namespace arnes {

namespace {

std::string revisar_en_marcha(const void* estado) {
    const auto& g = *static_cast<const quimbaro::Juego*>(estado);
    std::string f = revisar_juego(g, true, false);
    if (f.empty()) f = revisar_pantalla(g.pc, false);
    if (f.empty() && (g.AA < 1 || g.AA > quimbaro::kMaxStages) && g.F > 0)
        f = "stage " + std::to_string(g.AA) + " played";
    return f;
}

} // namespace

std::string campana(Entrada data) {
    using namespace quimbaro;
    auto p = partes(data, 4);
    using Archivos = std::vector<std::pair<std::string, std::string_view>>;
    Archivos archivos;
    archivos.emplace_back("etapas.dat", p[0]);
    if (p.size() > 1) archivos.emplace_back("etapa1.dat", p[1]);

    Teclas fe;
    plat::Pc pc;
    pc.fe = &fe;
    pc.overlay = &archivos;
    // The stage file goes under every name the list holds, read by the same reader.
    int leidos = 0;
    {
        plat::TextFile t;
        pc.reset(t, "etapas.dat");
        Archivos nombres;
        for (; leidos < kMaxStages && !pc.eof(t); ++leidos)
            if (auto n = pc.read_line(t, kNameLen); !n.empty() && p.size() > 2)
                nombres.emplace_back(n, p[2]);
        pc.close(t);
        archivos.insert(archivos.end(), nombres.begin(), nombres.end());
    }
    if (p.size() > 3) fe.bytes = p[3];

    Juego g(pc);
    marcar(g);
    fe.revisar = revisar_en_marcha;
    fe.estado = &g;
    try {
        CAMPANA(g);
        if (g.F < 0) return "the campaign ended on a death";
    } catch (const plat::RunEnd&) {
        // The keys ran out.
    } catch (const Fatal& e) {
        if (e.code != 1 || e.message.empty()) return "a campaign file failed without a message";
    }
    if (!fe.fallo.empty()) return fe.fallo;
    for (int i = 1; i <= kMaxStages; ++i)
        if (g.AC[i].size() > static_cast<std::size_t>(kNameLen))
            return "name " + std::to_string(i) + " longer than " + std::to_string(kNameLen);
    if (g.N > leidos)
        return "N is " + std::to_string(g.N) + " with " + std::to_string(leidos) + " names";
    std::string f = revisar_juego(g, true, true);
    return f.empty() ? revisar_pantalla(pc, true) : f;
}

} // namespace arnes
