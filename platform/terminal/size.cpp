// The size notice: while the terminal is too small for the PC's screen, the clock stops and
// a notice says what is needed.
#include "platform/terminal/frontend.hpp"

namespace plat::term {

void TerminalFrontend::check_size(Pc& pc) {
    int need_rows = pc.graphics ? 1 : pc.rows, need_cols = pc.graphics ? 1 : kCols;
    auto room = [&] { return room_for(pc.graphics, pc.rows, term_cols_, term_rows_); };
    if (room() == Room::Whole) return;
    int want_rows = std::max(need_rows, term_rows_), want_cols = std::max(need_cols, term_cols_);
    std::string req = "\x1b[8;" + std::to_string(want_rows) + ";" + std::to_string(want_cols) + "t";
    if (asked_size_ != req) {
        // Ask once per size; a terminal that allows it grows at once. Where the screen can be
        // shown meanwhile (all but a blank last row), nothing waits for it.
        asked_size_ = req;
        asked_rows_ = want_rows, asked_cols_ = want_cols;
        write_all(STDOUT_FILENO, req.data(), req.size());
        uint64_t until = mono_ns() + kResizeWaitNs;
        while (room() == Room::TooSmall) {
            uint64_t now = mono_ns();
            if (now >= until) break;
            pollfd p{g_sig.wake_r, POLLIN, 0};
            poll(&p, 1, static_cast<int>((until - now) / kMs) + 1);
            char drain[64];
            while (::read(g_sig.wake_r, drain, sizeof drain) > 0) {
            }
            g_sig.winch = 0;
            update_size();
        }
    }
    if (room() != Room::TooSmall) return; // the drawing tells whether the last row matters
    // Too small: the clock stops and a notice says what is needed, until it fits.
    while (room() == Room::TooSmall) {
        if (!notice_ || notice_rows_ != term_rows_ || notice_cols_ != term_cols_ || g_sig.resumed) {
            g_sig.resumed = 0;
            draw_notice(need_cols, need_rows);
        }
        pump(pc, -1);
        update_size();
    }
    notice_ = false;
    werase(stdscr); // the notice's cells outside the PC's screen would stay otherwise
    redraw_all();
    rebase();
}

// The too-small notice over the whole terminal; keys are not read while it shows.
void TerminalFrontend::draw_notice(int need_cols, int need_rows) {
    notice_ = true;
    notice_rows_ = term_rows_, notice_cols_ = term_cols_;
    clearok(curscr, TRUE);
    werase(stdscr);
    shadow_.fill(0); // the screen's cells are no longer on the terminal
    shadow_whole_ = false;
    auto lines = size_notice(need_cols, need_rows, term_cols_, term_rows_,
                             size_hint(kind_, need_cols, need_rows));
    int y0 = (term_rows_ - static_cast<int>(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int x = (term_cols_ - static_cast<int>(lines[i].size())) / 2;
        for (char c : lines[i])
            put_cell(y0 + static_cast<int>(i), x++,
                     utf8_ ? kCp437[static_cast<uint8_t>(c)]
                           : kAsciiFallback[static_cast<uint8_t>(c)],
                     15, 0);
    }
    hide_cursor();
    wnoutrefresh(stdscr);
    doupdate();
}

} // namespace plat::term
