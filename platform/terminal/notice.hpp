// The notice shown while the window is smaller than the PC's screen: what is needed, what
// there is, and the way out, wrapped at spaces and centred in whatever room there is.
#pragma once
#include <string>
#include <vector>

namespace plat::term {

// The notice's lines (CP437 bytes, no leading or trailing blanks, "" for a blank line) for a
// window of cols x rows that should be need_cols x need_rows. From 20 x 5 up the whole text
// fits, in a shorter wording where the longer one does not; below that it is cut. hint (CP437,
// may be empty) is one way to get the size in this terminal, shown where there is room.
std::vector<std::string> size_notice(int need_cols, int need_rows, int cols, int rows,
                                     const std::string& hint = "");

// What the environment says about the terminal, for the hint.
struct TerminalKind {
    const char* term = nullptr;    // TERM
    const char* tmux = nullptr;    // TMUX
    const char* vte = nullptr;     // VTE_VERSION (terminals on the VTE widget)
    const char* konsole = nullptr; // KONSOLE_VERSION
    static TerminalKind from_environment();
};

// One way to open this kind of terminal at cols x rows, as a sentence for the notice.
std::string size_hint(const TerminalKind& kind, int cols, int rows);

} // namespace plat::term
