#include "editor/editor.hpp"
#include "platform/cli.hpp"

int main(int argc, char** argv) {
    const plat::ProgramInfo info{"brevanto", "The stage editor of the quimbaro game.", "", 50};
    plat::Options o;
    if (auto rc = plat::parse_options(argc, argv, info, o)) return *rc;
    if (auto rc = plat::check_rest(info, o, {})) return *rc;
    plat::Pc pc;
    int code = 0;
    auto fe = plat::make_frontend(o, info, pc, code);
    if (!fe) return code;
    brevanto::Brevanto b(pc);
    try {
        const int fin = brevanto::PROGRAMA(b);
        return fe->finish(pc, fin);
    } catch (const plat::RunEnd& e) {
        return fe->finish(pc, e.code);
    }
}
