/*
 * Turns a window that is too small into lines of text that fit it. The environment's variables
 * pick one example command in size_hint, whose sentence the caller may pass to size_notice as
 * hint. size_notice wraps its wordings from longest to shortest, stops at the first that fits the
 * rows, and otherwise cuts the shortest one so that the way out stays. Widths are counted in
 * bytes, which works because the text is CP437, one byte per cell.
 */
#include "platform/terminal/notice.hpp"

#include <cstdlib>
#include <cstring>

#include "platform/cp437.hpp"

namespace plat::term {

namespace {

// Binds the words around it into one: a number stays with its unit. Shown as a space.
constexpr char kBind = '\x01';

std::string n(int v) {
    return std::to_string(v);
}

// Greedy wrap at spaces; a word wider than the window is cut into pieces that fit.
void wrap(const std::string& text, int width, std::vector<std::string>& out) {
    // Needs width >= 1: with 0 the cutting loop below would never shrink the word.
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        std::string word = text.substr(i, j - i);
        i = j + 1;
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() <= static_cast<std::size_t>(width)) {
            line += ' ' + word;
            continue;
        }
        if (!line.empty()) out.push_back(line);
        // The last piece stays in line so that later words can join it: at width 5, "Ctrl+C para"
        // gives "Ctrl+", "C", "para".
        while (word.size() > static_cast<std::size_t>(width)) {
            out.push_back(word.substr(0, static_cast<std::size_t>(width)));
            word.erase(0, static_cast<std::size_t>(width));
        }
        line = word;
    }
    if (!line.empty()) out.push_back(line);
}

} // namespace

TerminalKind TerminalKind::from_environment() {
    // These pointers belong to the environment and are null when unset; a later change to the
    // environment can invalidate them.
    return {std::getenv("TERM"), std::getenv("TMUX"), std::getenv("VTE_VERSION"),
            std::getenv("KONSOLE_VERSION")};
}

std::string size_hint(const TerminalKind& k, int cols, int rows) {
    auto set = [](const char* v) { return v && *v; };
    auto starts = [](const char* v, const char* with) {
        return v && std::strncmp(v, with, std::strlen(with)) == 0;
    };
    const std::string c = n(cols), r = n(rows), cxr = c + "x" + r;
    std::string how;
    // tmux is tested first because a shell inside it can still carry the outer terminal's
    // variables.
    if (set(k.tmux) || starts(k.term, "tmux"))
        how = "tmux resize-window -x " + c + " -y " + r;
    else if (set(k.konsole))
        how = "konsole -p TerminalColumns=" + c + " -p TerminalRows=" + r;
    else if (set(k.vte))
        how = "gnome-terminal --geometry=" + cxr;
    else if (starts(k.term, "rxvt"))
        how = "urxvt -geometry " + cxr;
    else
        how = "xterm -geometry " + cxr;
    return "Por ejemplo: " + how + ".";
}

std::vector<std::string> size_notice(int need_cols, int need_rows, int cols, int rows,
                                     const std::string& hint) {
    // Also keeps wrap from being called with a width of 0.
    if (cols < 1 || rows < 1) return {};
    const std::string b(1, kBind);
    const std::string largo = std::string("Ventana demasiado pequeña: se necesitan "_cp) +
                              n(need_cols) + b + "columnas por " + n(need_rows) + b +
                              "filas, y hay" + b + n(cols) + b + "por" + b + n(rows) + ".";
    const std::string corto = std::string("Ventana muy pequeña: se necesitan "_cp) + n(need_cols) +
                              b + "x" + b + n(need_rows) + " y hay" + b + n(cols) + b + "x" + b +
                              n(rows) + ".";
    const std::string salir = "Ctrl+C para salir.";
    // Longest wording first; the blank line before the way out goes before the words do.
    std::vector<std::vector<std::string>> formas;
    if (!hint.empty()) {
        formas.push_back({largo, "Agrande la ventana para seguir.", hint, "", salir});
        formas.push_back({largo, "Agrande la ventana para seguir.", hint, salir});
    }
    for (auto& f : std::vector<std::vector<std::string>>{
             {largo, "Agrande la ventana para seguir.", "", salir},
             {largo, "Agrande la ventana para seguir.", salir},
             {corto, "Agrande la ventana.", "", salir},
             {corto, "Agrande la ventana.", salir},
         })
        formas.push_back(f);
    std::vector<std::string> lines;
    // When no wording fits, lines is left holding the last and shortest one, which the cut below
    // works on.
    for (const auto& forma : formas) {
        lines.clear();
        for (const std::string& p : forma) {
            if (p.empty())
                lines.emplace_back();
            else
                wrap(p, cols, lines);
        }
        if (lines.size() <= static_cast<std::size_t>(rows)) break;
    }
    // Too small even for the shortest: the way out is the line kept.
    if (lines.size() > static_cast<std::size_t>(rows)) {
        std::vector<std::string> tail;
        wrap(salir, cols, tail);
        // With 3 rows and 20 columns the way out takes one line, so two lines of the wording stay
        // above it.
        lines.resize(static_cast<std::size_t>(rows) > tail.size()
                         ? static_cast<std::size_t>(rows) - tail.size()
                         : 0);
        for (auto& t : tail)
            if (lines.size() < static_cast<std::size_t>(rows)) lines.push_back(t);
    }
    // Only after wrapping, since a real space would have let a number part from its unit.
    for (auto& l : lines)
        for (char& c : l)
            if (c == kBind) c = ' ';
    return lines;
}

} // namespace plat::term
