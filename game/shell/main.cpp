/*
 * Turns the command line into one of four runs: a checker report, a winning script shown in the
 * front-end, one stage played alone, or the whole game. The program's own options are sorted out
 * and checked against each other first, before a front-end exists. The checker comes next and ends
 * the program unless a script is to be shown. The other runs share one machine and one game, and a
 * normal end, RunEnd and Fatal are all closed with finish.
 */
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "game/shell/campana.hpp"
#include "game/shell/comprobar.hpp"
#include "game/shell/etapa_sola.hpp"
#include "platform/cli.hpp"
#include "platform/cli_own.hpp"

int main(int argc, char** argv) {
    const plat::ProgramInfo info{
        "quimbaro", "A platform game for the 80 x 25 text screen.",
        "One stage:\n"
        "  quimbaro --stage FILE [--colors LETTERS] [OPTIONS]\n"
        "      plays the stage file FILE at once, without the intro, the title and the\n"
        "      questions, in any front-end; LETTERS are four keys of the colour menu\n"
        "      (background, figure, walls, water, e.g. nlpa) or d, the computer's\n"
        "      choice (the default; --seed repeats it); a death plays the stage again;\n"
        "      it ends when the stage is won or with ESC (exit code 0 both)\n"
        "\n"
        "Stage checker:\n"
        "  quimbaro --check [--show] [--seed N] [--speed PERCENT] [--] FILE...\n"
        "      reports each stage file's layout problems, searches for a key script\n"
        "      that wins it, prints the script and replays it through the game (with\n"
        "      seeds 1 to 4, or with N alone; at PERCENT of the normal pace); exit\n"
        "      code 1 when a stage has layout errors or no winning script was found,\n"
        "      2 for a usage error; with --show (one FILE) the winning script is then\n"
        "      played in the front-end at the game's pace, from the stage's start\n"
        "\n"
        "External utility:\n"
        "  --utility  start the program ncc.exe of the current folder at start-up, with\n"
        "             the argument /set tolv; without it the game starts nothing\n",
        25};
    static constexpr std::array<plat::OwnOption, 3> kPropias{
        {{"--stage", "FILE"}, {"--colors", "LETTERS"}, {"--utility", ""}}};
    plat::Options o;
    std::vector<plat::OwnFound> propias;
    if (auto rc = plat::parse_options_own(argc, argv, info, kPropias, o, propias)) return *rc;
    std::optional<std::string> etapa, colores;
    // A folder of stage files may come from anyone: its programs run only when asked for.
    bool utility = false;
    for (const auto& p : propias) {
        if (p.name == "--utility") {
            utility = true;
            continue;
        }
        // Only --stage and --colors get this far, so a choice of two is enough. The optional, not
        // its text, records that an option was seen: --stage "" followed by --stage x is still
        // reported as given twice.
        auto& v = p.name == "--stage" ? etapa : colores;
        if (v) return plat::own_usage_error(info, "option '" + p.name + "' given twice");
        v = p.value;
    }
    if (colores && !etapa) return plat::own_usage_error(info, "option '--colors' needs --stage");
    if (etapa && !o.rest.empty())
        return plat::own_usage_error(info, "unexpected argument '" + o.rest[0] + "' with --stage");
    // ETAPA_SOLA would throw Fatal for the same letters, but only once the front-end is up;
    // testing them here makes it a plain usage error.
    if (colores && !quimbaro::colores_validos(*colores))
        return plat::own_usage_error(info, "option '--colors' needs four keys of the colour menu "
                                           "(of navcrmfpgzeiotlbd, e.g. nlpa) or d, not '" +
                                               *colores + "'");
    if (etapa && etapa->empty()) return plat::own_usage_error(info, "option '--stage' needs FILE");
    if (utility) o.given.insert(o.given.begin(), "--utility"); // not for the checker either
    if (auto rc = plat::check_rest(info, o, {"--check"})) return *rc;
    // The stage checker for authors: no front-end, a report on standard output.
    quimbaro::Muestra muestra; // --check --show: the script then played in the front-end
    if (!o.rest.empty() && o.rest[0] == "--check") {
        quimbaro::OpcionesComprobar base;
        // A seed or pace given before --check becomes the checker's starting value, so --seed 7
        // --check FILE replays with seed 7 alone.
        base.semilla = o.seed;
        if (o.speed) base.velocidad = *o.speed;
        int rc = quimbaro::comprobar_orden({o.rest.begin() + 1, o.rest.end()}, base, stdout, stderr,
                                           &muestra);
        // Control goes on to the front-end only when the check gave 0 and --show left a stage and
        // script in muestra.
        if (rc != 0 || !muestra.pedida) return rc;
    }
    plat::Pc pc;
    pc.exec_allowed = utility;
    int code = 0;
    auto fe = plat::make_frontend(o, info, pc, code);
    // Without a front-end there is nothing to run, and code holds the exit code.
    if (!fe) return code;
    quimbaro::Juego g(pc);
    try {
        // --stage was refused above if any argument remained, so it cannot meet --check here.
        if (muestra.pedida)
            quimbaro::comprobador::mostrar(pc, muestra.datos, muestra.guion);
        else if (etapa)
            quimbaro::ETAPA_SOLA(g, *etapa, colores.value_or("d"));
        else
            quimbaro::PROGRAMA(g);
        return fe->finish(pc, 0);
    } catch (const plat::RunEnd& e) {
        return fe->finish(pc, e.code);
    } catch (const quimbaro::Fatal& f) {
        // The front-end is finished before the message is printed; the program's exit code is
        // f.code, whatever finish returns.
        fe->finish(pc, f.code);
        std::fprintf(stderr, "quimbaro: %s\n", f.message.c_str());
        return f.code;
    }
}
