// A stage file through the checker, as the editor runs it: in slices, with a small budget.
//
// Input: the stage file's bytes (anything after a "==" line is ignored, so the stage
// harness's inputs serve too).
#include <string>

#include "checker/comprobador.hpp"
#include "fuzz/arnes/arnes.hpp"
#include "platform/headless/keyscript.hpp"

namespace arnes {

std::string comprobador(Entrada data) {
    namespace cmp = quimbaro::comprobador;
    auto p = partes(data, 2);
    const std::string datos(p[0]);
    cmp::Limites l;
    l.max_estados = 3000;
    cmp::Comprobacion c(datos, l);
    constexpr std::size_t kTajada = 50;
    std::size_t antes = 0;
    for (int tajadas = 0; !c.trabajar(kTajada); ++tajadas) {
        const cmp::Progreso pr = c.progreso();
        // A node's moves, then the moves tried again to say where the figure got.
        if (pr.estados < antes || pr.estados - antes > kTajada + 11)
            return "a slice tried " + std::to_string(pr.estados - antes) + " states";
        if (pr.estados > pr.limite + 11) return "past the search's limit";
        if (tajadas > 1000) return "the check does not end";
        antes = pr.estados;
    }
    const cmp::Resultado& r = c.resultado();
    const bool errores = stage::hay_error(stage::revisar_formato(datos));
    if (errores != (r.veredicto == cmp::Veredicto::Formato))
        return "a layout error and the verdict disagree";
    if (r.veredicto == cmp::Veredicto::EnCurso || r.veredicto == cmp::Veredicto::Cancelada)
        return "a finished check without a verdict";
    if (r.donde.conocido && (r.donde.x < 1 || r.donde.x > 80 || r.donde.y < 1 || r.donde.y > 24))
        return "the furthest reach lies outside the grid";
    if (!r.ganada()) return "";
    plat::KeyScript ks;
    if (auto e = plat::parse_key_script(r.guion, ks)) return "the script does not parse";
    // The script must win in the game itself, whatever the mystery cells turn into.
    for (uint64_t semilla : {1u, 2u}) {
        const cmp::Repeticion rep = cmp::repetir(datos, r.guion, semilla);
        if (!rep.gano)
            return "the script does not win with seed " + std::to_string(semilla) + ": " +
                   rep.detalle;
    }
    return "";
}

} // namespace arnes
