/*
 * Checks the notice for a terminal window that is too small: its wording, its wrapping and the
 * command it suggests. size_notice returns lines in code page 437, while the expected texts are
 * UTF-8, so lines are converted before they are compared. One group of tests sweeps many window
 * sizes and accepts any of the permitted wordings; another pins the exact lines for a few sizes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp437.hpp"
#include "platform/terminal/notice.hpp"

namespace {

using plat::term::size_notice;

// The needed size comes first in the arguments, then the window's. These two builders repeat the
// wording on purpose: a change to the notice's text must be made here too.
std::string long_text(int nc, int nr, int c, int r) {
    return "Ventana demasiado pequeña: se necesitan " + std::to_string(nc) + " columnas por " +
           std::to_string(nr) + " filas, y hay " + std::to_string(c) + " por " + std::to_string(r) +
           ". Agrande la ventana para seguir. Ctrl+C para salir.";
}

std::string short_text(int nc, int nr, int c, int r) {
    return "Ventana muy pequeña: se necesitan " + std::to_string(nc) + " x " + std::to_string(nr) +
           " y hay " + std::to_string(c) + " x " + std::to_string(r) +
           ". Agrande la ventana. Ctrl+C para salir.";
}

// The lines read as one text, UTF-8, blank lines left out.
std::string joined(const std::vector<std::string>& lines) {
    // One space stands for each line break, so text wrapped at spaces reads as it did before
    // wrapping. A word cut in two would gain a space inside it and match neither wording.
    std::string s;
    for (const auto& l : lines) {
        if (l.empty()) continue;
        if (!s.empty()) s += ' ';
        s += plat::cp437_to_utf8(l);
    }
    return s;
}

} // namespace

// Every window from 20 x 5 up: the whole text, no word cut, each line inside the window,
// the way out on a line of its own at the end.
TEST(SizeNotice, WholeWordsInEveryWindowFrom20By5) {
    for (int need_rows : {25, 50}) {
        // The sweep goes past the needed size, up to 200 x 60, so size_notice must return the full
        // text even for a window that would not need the notice.
        for (int rows = 5; rows <= 60; ++rows) {
            for (int cols = 20; cols <= 200; ++cols) {
                auto lines = size_notice(80, need_rows, cols, rows);
                std::string where = std::to_string(cols) + " x " + std::to_string(rows) +
                                    " for 80 x " + std::to_string(need_rows);
                ASSERT_LE(lines.size(), static_cast<std::size_t>(rows)) << where;
                ASSERT_FALSE(lines.empty()) << where;
                for (const auto& l : lines) {
                    // Code page 437 uses one byte per character, so size() is the width in
                    // columns. In UTF-8 the ñ would count as two.
                    ASSERT_LE(l.size(), static_cast<std::size_t>(cols)) << where;
                    if (l.empty()) continue;
                    // draw_notice centres each line by its length, so a space left over from a
                    // break would push the line off centre.
                    ASSERT_NE(l.front(), ' ') << where;
                    ASSERT_NE(l.back(), ' ') << where;
                }
                std::string text = joined(lines);
                ASSERT_TRUE(text == long_text(80, need_rows, cols, rows) ||
                            text == short_text(80, need_rows, cols, rows))
                    << where << ": " << text;
                // joined hides where lines begin and end, so the way out having its own line is
                // checked on the unjoined last line.
                ASSERT_EQ(lines.back(), "Ctrl+C para salir.") << where;
            }
        }
    }
}

// The longer wording wherever it fits, the shorter one in the smallest window.
TEST(SizeNotice, WrapsAtSpacesInTheWindowsPlayersMeet) {
    // Wide windows keep a margin: at 60 columns the first line stops at 55 characters, although
    // "25" would still end at 58. The 20 x 5 window has none to spare: "se necesitan 80 x 25" is
    // exactly 20 long, and the five lines use every row, which leaves no place for the blank one.
    struct Case {
        int cols, rows, need_rows;
        std::vector<std::string> lines;
    } cases[] = {
        {60,
         20,
         25,
         {"Ventana demasiado pequeña: se necesitan 80 columnas por", "25 filas, y hay 60 por 20.",
          "Agrande la ventana para seguir.", "", "Ctrl+C para salir."}},
        {20,
         5,
         25,
         {"Ventana muy pequeña:", "se necesitan 80 x 25", "y hay 20 x 5.", "Agrande la ventana.",
          "Ctrl+C para salir."}},
        {80,
         24,
         50,
         {"Ventana demasiado pequeña: se necesitan 80 columnas por 50 filas, y", "hay 80 por 24.",
          "Agrande la ventana para seguir.", "", "Ctrl+C para salir."}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> got;
        for (const auto& l : size_notice(80, c.need_rows, c.cols, c.rows))
            got.push_back(plat::cp437_to_utf8(l));
        EXPECT_EQ(got, c.lines) << c.cols << " x " << c.rows;
    }
}

// Below 20 x 5 the text is cut, but the way out stays.
TEST(SizeNotice, TinyWindowsKeepTheWayOut) {
    // "Ctrl+C para salir." is 18 characters, so 18 x 1 can hold exactly that line. At 10 x 2 even
    // this is cut, which is why the checks look only for "Ctrl+C".
    for (auto [cols, rows] : {std::pair{19, 5}, {20, 4}, {10, 2}, {18, 1}}) {
        auto lines = size_notice(80, 25, cols, rows);
        ASSERT_LE(lines.size(), static_cast<std::size_t>(rows));
        for (const auto& l : lines) EXPECT_LE(l.size(), static_cast<std::size_t>(cols));
        // find and rfind agree when the text occurs once or not at all; the next check rules out
        // the second case.
        EXPECT_EQ(joined(lines).find("Ctrl+C"), joined(lines).rfind("Ctrl+C"));
        EXPECT_NE(joined(lines).find("Ctrl+C"), std::string::npos) << cols << " x " << rows;
    }
    EXPECT_TRUE(size_notice(80, 25, 0, 0).empty());
}

// One way to get the size, by what the environment says the terminal is.
TEST(SizeNotice, HintNamesThisTerminal) {
    using plat::term::TerminalKind;
    // The first three cases share one terminal name, so the other members decide: 7600 alone gives
    // gnome-terminal, and 230805 beside it gives konsole. For tmux, either the socket string or a
    // tmux name is enough. With nothing set the hint falls back to xterm.
    struct Case {
        TerminalKind kind;
        const char* want;
    } cases[] = {
        {{"xterm-256color", nullptr, nullptr, nullptr}, "Por ejemplo: xterm -geometry 80x25."},
        {{"xterm-256color", nullptr, "7600", nullptr},
         "Por ejemplo: gnome-terminal --geometry=80x25."},
        {{"xterm-256color", nullptr, "7600", "230805"},
         "Por ejemplo: konsole -p TerminalColumns=80 -p TerminalRows=25."},
        {{"screen", "/tmp/tmux-0/default,1,0", nullptr, nullptr},
         "Por ejemplo: tmux resize-window -x 80 -y 25."},
        {{"tmux-256color", nullptr, nullptr, nullptr},
         "Por ejemplo: tmux resize-window -x 80 -y 25."},
        {{"rxvt-unicode", nullptr, "", nullptr}, "Por ejemplo: urxvt -geometry 80x25."},
        {{nullptr, nullptr, nullptr, nullptr}, "Por ejemplo: xterm -geometry 80x25."},
    };
    // kind.term is null in the last case, and streaming a null char pointer is undefined, hence
    // the substitute in the message.
    for (const auto& c : cases)
        EXPECT_EQ(plat::term::size_hint(c.kind, 80, 25), c.want)
            << (c.kind.term ? c.kind.term : "");
    EXPECT_EQ(plat::term::size_hint({}, 80, 50), "Por ejemplo: xterm -geometry 80x50.");
}

// The hint comes after what to do wherever it fits, and goes before the rest of the text does.
TEST(SizeNotice, HintWhereThereIsRoom) {
    const std::string hint = "Por ejemplo: xterm -geometry 80x25.";
    auto lines = size_notice(80, 25, 80, 24, hint);
    std::vector<std::string> got;
    for (const auto& l : lines) got.push_back(plat::cp437_to_utf8(l));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "Ventana demasiado pequeña: se necesitan 80 columnas por 25 filas, y",
                       "hay 80 por 24.", "Agrande la ventana para seguir.", hint, "",
                       "Ctrl+C para salir."}));
    for (int rows = 5; rows <= 30; ++rows) {
        for (int cols = 20; cols <= 120; ++cols) {
            auto l = size_notice(80, 25, cols, rows, hint);
            std::string text = joined(l);
            ASSERT_LE(l.size(), static_cast<std::size_t>(rows));
            // The hint goes in before the space that precedes "Ctrl+C" and brings a space of its
            // own, so the result has the single spaces that joined produces.
            bool with =
                text == long_text(80, 25, cols, rows)
                            .insert(long_text(80, 25, cols, rows).find(" Ctrl+C"), " " + hint);
            // Three results are allowed: the long text with the hint, the long text alone, and the
            // short text alone. The short text with a hint fails, because the hint must be given
            // up before the wording is shortened.
            ASSERT_TRUE(with || text == long_text(80, 25, cols, rows) ||
                        text == short_text(80, 25, cols, rows))
                << cols << " x " << rows << ": " << text;
            ASSERT_EQ(l.back(), "Ctrl+C para salir.");
        }
    }
    // At 20 x 5 the short text already fills all five rows, so the hint must disappear entirely.
    EXPECT_EQ(joined(size_notice(80, 25, 20, 5, hint)), short_text(80, 25, 20, 5));
}
