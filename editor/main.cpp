#include <array>
#include <optional>

#include "editor/editor.hpp"
#include "editor/vivo.hpp"
#include "platform/cli.hpp"
#include "platform/cli_own.hpp"

int main(int argc, char** argv) {
    const plat::ProgramInfo info{
        "brevanto", "The stage editor of the quimbaro game.",
        "Live verdict:\n"
        "  brevanto --headless --check-live [OPTIONS]\n"
        "      checks the stage as it stands in the grid after each change, as the\n"
        "      terminal, the window and the browser always do, and adds the verdict to\n"
        "      each snapshot as a last line \"--- status TEXT\"\n",
        50};
    static constexpr std::array<plat::OwnOption, 1> kPropias{{{"--check-live", ""}}};
    plat::Options o;
    std::vector<plat::OwnFound> propias;
    if (auto rc = plat::parse_options_own(argc, argv, info, kPropias, o, propias)) return *rc;
    if (!o.rest.empty())
        return plat::own_usage_error(info, "unexpected argument '" + o.rest[0] + "'");
    // Headless runs stay as they were unless asked: their snapshots are compared.
    const bool vivo = !o.headless || !propias.empty();
    plat::Pc pc;
    int code = 0;
    auto fe = plat::make_frontend(o, info, pc, code);
    if (!fe) return code;
    brevanto::Brevanto b(pc);
    std::optional<brevanto::Vivo> veredicto;
    if (vivo) b.vivo = &veredicto.emplace();
    try {
        const int fin = brevanto::PROGRAMA(b);
        return fe->finish(pc, fin);
    } catch (const plat::RunEnd& e) {
        return fe->finish(pc, e.code);
    }
}
