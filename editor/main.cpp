/*
 * Reads the command line, moves into a data folder when asked, then runs the editor on an emulated
 * PC behind the front-end that the options select. The move comes before the front-end is made, so
 * a folder failure ends with status 1 and a message on stderr. The PC, the editor state and the
 * optional verdict live in main's frame, and the front-end's finish gives the exit code however
 * the run ends.
 */
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <unistd.h>

#include "editor/editor.hpp"
#include "editor/vivo.hpp"
#include "platform/cli.hpp"
#include "platform/cli_own.hpp"
#include "platform/data_folder.hpp"

int main(int argc, char** argv) {
    const plat::ProgramInfo info{
        "brevanto", "The stage editor of the quimbaro game.",
        "Stage folder:\n"
        "  --data-folder  work in the editor's own folder instead of the current one:\n"
        "                 $XDG_DATA_HOME/brevanto, or ~/.local/share/brevanto, made when\n"
        "                 missing (the menu entry starts the editor so)\n"
        "\n"
        "Live verdict:\n"
        "  brevanto --headless --check-live [OPTIONS]\n"
        "      checks the stage as it stands in the grid after each change, as the\n"
        "      terminal, the window and the browser always do, and adds the verdict to\n"
        "      each snapshot as a last line \"--- status TEXT\"\n",
        50};
    static constexpr std::array<plat::OwnOption, 2> kPropias{
        {{"--check-live", ""}, {"--data-folder", ""}}};
    plat::Options o;
    std::vector<plat::OwnFound> propias;
    if (auto rc = plat::parse_options_own(argc, argv, info, kPropias, o, propias)) return *rc;
    if (auto rc = plat::check_rest(info, o, {})) return *rc;
    // The menu's entry starts the editor in no folder of the user's choosing: it takes one of
    // its own, and its window says which.
    bool own_folder = false, check_live = false;
    // kPropias declares just two options, so a found name other than --data-folder is
    // --check-live.
    for (const auto& p : propias) (p.name == "--data-folder" ? own_folder : check_live) = true;
    // Headless runs stay as they were unless asked: their snapshots are compared.
    const bool vivo = !o.headless || check_live;
    if (own_folder) {
        // The files named on the command line stay where they were named.
        char here[4096];
        if (::getcwd(here, sizeof here)) {
            // Must run before chdir: with here as "/home/u", "keys.txt" becomes
            // "/home/u/keys.txt". Empty names, "-" and absolute paths stay as typed.
            for (std::string* f : {&o.keys_file, &o.out_file, &o.record_file})
                if (!f->empty() && *f != "-" && (*f)[0] != '/') *f = std::string(here) + "/" + *f;
        }
        std::string error;
        auto folder = plat::user_data_folder("brevanto", error);
        if (folder && ::chdir(folder->c_str()) != 0) error = "cannot enter " + *folder;
        if (!folder || !error.empty()) {
            std::fprintf(stderr, "brevanto: %s\n", error.c_str());
            return 1;
        }
        o.title_detail = plat::shown_folder(*folder);
    }
    plat::Pc pc;
    int code = 0;
    auto fe = plat::make_frontend(o, info, pc, code);
    if (!fe) return code;
    brevanto::Brevanto b(pc);
    // The optional holds the Vivo in place, so b.vivo can point at it for the whole run; otherwise
    // b.vivo stays null.
    std::optional<brevanto::Vivo> veredicto;
    if (vivo) b.vivo = &veredicto.emplace();
    try {
        const int fin = brevanto::PROGRAMA(b);
        return fe->finish(pc, fin);
    } catch (const plat::RunEnd& e) {
        // RunEnd unwinds out of PROGRAMA and carries its own exit code.
        return fe->finish(pc, e.code);
    }
}
