#include <cstdio>

#include "game/shell/campana.hpp"
#include "platform/cli.hpp"

int main(int argc, char** argv) {
    const plat::ProgramInfo info{"quimbaro", "A platform game for the 80 x 25 text screen.", "", 25};
    plat::Options o;
    if (auto rc = plat::parse_options(argc, argv, info, o)) return *rc;
    plat::Pc pc;
    int code = 0;
    auto fe = plat::make_frontend(o, info, pc, code);
    if (!fe) return code;
    quimbaro::Juego g(pc);
    try {
        quimbaro::PROGRAMA(g);
        return fe->finish(pc, 0);
    } catch (const plat::RunEnd& e) {
        return fe->finish(pc, e.code);
    } catch (const quimbaro::Fatal& f) {
        fe->finish(pc, f.code);
        std::fprintf(stderr, "quimbaro: %s\n", f.message.c_str());
        return f.code;
    }
}
