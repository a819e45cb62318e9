#include <cstdio>
#include <string_view>

#include "game/shell/campana.hpp"
#include "game/shell/comprobar.hpp"
#include "platform/cli.hpp"

int main(int argc, char** argv) {
    const plat::ProgramInfo info{
        "quimbaro", "A platform game for the 80 x 25 text screen.",
        "Stage checker:\n"
        "  quimbaro --check [--seed N] [--speed PERCENT] [--] FILE...\n"
        "      reports each stage file's layout problems, searches for a key script\n"
        "      that wins it, prints the script and replays it through the game (with\n"
        "      seeds 1 to 4, or with N alone; at PERCENT of the normal pace); exit\n"
        "      code 1 when a stage has layout errors or no winning script was found,\n"
        "      2 for a usage error\n"
        "\n"
        "External utility:\n"
        "  --utility  start the program ncc.exe of the current folder at start-up, with\n"
        "             the argument /set tolv; without it the game starts nothing\n",
        25};
    // A folder of stage files may come from anyone: its programs run only when asked for.
    bool utility = false;
    int n = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--") {
            for (; i < argc; ++i) argv[n++] = argv[i];
            break;
        }
        if (std::string_view(argv[i]) == "--utility")
            utility = true;
        else
            argv[n++] = argv[i];
    }
    argc = n;
    argv[argc] = nullptr;
    plat::Options o;
    if (auto rc = plat::parse_options(argc, argv, info, o)) return *rc;
    if (utility) o.given.insert(o.given.begin(), "--utility"); // not for the checker either
    if (auto rc = plat::check_rest(info, o, {"--check"})) return *rc;
    // The stage checker for authors: no front-end, a report on standard output.
    if (!o.rest.empty() && o.rest[0] == "--check") {
        quimbaro::OpcionesComprobar base;
        base.semilla = o.seed;
        if (o.speed) base.velocidad = *o.speed;
        return quimbaro::comprobar_orden({o.rest.begin() + 1, o.rest.end()}, base, stdout, stderr);
    }
    plat::Pc pc;
    pc.exec_allowed = utility;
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
