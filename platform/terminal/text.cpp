// The text screen drawn with glyphs and colours, only the cells that changed.
#include "platform/terminal/frontend.hpp"

namespace plat::term {

short TerminalFrontend::pair_for(int fg, int bg) {
    if (colours_ == 0) return 0;
    TermColour f = pc_colour(fg, colours_), b = pc_colour(bg, colours_);
    if (colours_ < 16) fg = f.colour, bg = b.colour; // pairs by what the terminal can show
    // Every pair is set explicitly: the terminal's own default colours may be anything.
    short& p = pairs_[static_cast<std::size_t>(fg & 15)][static_cast<std::size_t>(bg & 15)];
    if (p == 0 && next_pair_ < COLOR_PAIRS) {
        if (init_pair(next_pair_, f.colour, b.colour) == OK) p = next_pair_++;
    }
    return p;
}

void TerminalFrontend::put_cell(int y, int x, char32_t glyph, int fg, int bg) {
    if (y < 0 || x < 0 || y >= term_rows_ || x >= term_cols_) return;
    attr_t a = A_NORMAL;
    if (colours_ == 0) {
        if (bg != 0) a |= A_REVERSE;
    } else {
        TermColour f = pc_colour(fg, colours_);
        if (f.emph == TermColour::Emph::Bold) a |= A_BOLD;
        if (f.emph == TermColour::Emph::Dim) a |= A_DIM;
    }
    wchar_t wc[2] = {static_cast<wchar_t>(glyph), 0};
    cchar_t cc;
    setcchar(&cc, wc, a, pair_for(fg, bg), nullptr);
    mvwadd_wch(stdscr, y, x, &cc);
}

void TerminalFrontend::draw_cell(int y, int x, uint8_t ch, int fg, int bg) {
    if (!own_text_) {
        put_cell(y, x, utf8_ ? kCp437[ch] : static_cast<char32_t>(ascii_stand_in(ch, fg)), fg, bg);
        return;
    }
    if (y < 0 || x < 0 || y >= term_rows_ || x >= term_cols_) return;
    char stand_in = ascii_stand_in(ch, fg);
    std::string_view glyph = utf8_ ? std::string_view(glyphs_[ch]) : std::string_view(&stand_in, 1);
    out_.put(y, x, glyph, static_cast<uint8_t>((fg & 15) | (bg & 7) << 4));
}

void TerminalFrontend::clear_for_own_text() {
    // The library clears the terminal its way (black, whether or not the terminal fills with
    // the background colour); the cells are drawn over that.
    werase(stdscr);
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    out_.forget();
}

void TerminalFrontend::flush_text(bool cursor) {
    // The terminal left in the look the library believes it has, in case it draws next.
    out_.rest();
    if (!out_.bytes().empty()) write_all(STDOUT_FILENO, out_.bytes().data(), out_.bytes().size());
    out_.clear();
    curs_set(cursor ? 1 : 0); // written only when it changes
}

void TerminalFrontend::redraw_all() {
    clearok(curscr, TRUE);
    shadow_.fill(0);
    shadow_whole_ = false;
    notice_rows_ = notice_cols_ = -1;
    std::fill(cell_shadow_.begin(), cell_shadow_.end(), ~0u);
    std::fill(sent_.px.begin(), sent_.px.end(), 0xFF);
    scaled_valid_ = false;
    gfx_layout_valid_ = false;
    shown_version_ = UINT64_MAX;
    shown_gfx_ = UINT64_MAX;
    shown_status_ = UINT64_MAX;
    redraw(); // the pacing loop presents everything again
}

void TerminalFrontend::hide_cursor() {
    curs_set(0);
    // Where the drawing ends, the cursor stays: no move at the end of each picture.
    leaveok(stdscr, TRUE);
}

void TerminalFrontend::present(Pc& pc, const Damage* d) {
    if (pc.rows != shown_rows_ || pc.graphics != shown_graphics_) {
        check_size(pc);
        redraw_all();
        werase(stdscr);
        if (pc.graphics && !shown_graphics_) {
            // The text screen goes before the picture comes.
            hide_cursor();
            wnoutrefresh(stdscr);
            doupdate();
        }
        shown_rows_ = pc.rows;
        shown_graphics_ = pc.graphics;
    }
    // Where the pixels changed since the last picture, as the PC tracked it for the pacing
    // loop: only that is scaled again.
    gfx_changed_ = d && !d->all ? &pc.gfx_damage : nullptr;
    if (pc.graphics)
        present_graphics(pc);
    else
        present_text(pc, d);
    shown_version_ = pc.screen_version;
    shown_gfx_ = pc.gfx_version;
}

void TerminalFrontend::present_text(Pc& pc, const Damage* d) {
    // On a terminal a row short, a screen that writes its last row shows the notice until
    // that row is blank again (or the terminal grows); the program runs on meanwhile.
    if (!shows_whole_picture(pc, term_cols_, term_rows_)) {
        if (!notice_ || notice_rows_ != term_rows_ || notice_cols_ != term_cols_)
            draw_notice(kCols, pc.rows);
        return;
    }
    if (notice_) {
        notice_ = false;
        werase(stdscr);
        redraw_all();
    }
    bool on = blink_on();
    // Only the rows that changed and those that blink are looked at, once every row is drawn:
    // after a sleep, going over the whole screen costs more than drawing a line.
    const bool whole = !d || d->all || !shadow_whole_;
    if (own_text_ && !shadow_whole_) {
        clear_for_own_text();
        shadow_.fill(kBlankKey);
    }
    for (int y = 0; y < pc.rows; ++y) {
        if (!whole && !row_blinks_[static_cast<std::size_t>(y)] &&
            (y + 1 < d->row0 || y + 1 >= d->row1))
            continue;
        bool row_blinks = false;
        int drawn = -1; // the row's last cell drawn
        for (int x = 0; x < kCols; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * kCols + x;
            const Cell& c = pc.cells[i];
            bool blink = c.attr & 0x80;
            row_blinks |= blink;
            uint8_t ch = blink && !on ? ' ' : c.ch; // the off half of a blink shows the background
            int fg = c.attr & 15, bg = (c.attr >> 4) & 7;
            uint32_t key =
                ch | static_cast<uint32_t>(fg) << 8 | static_cast<uint32_t>(bg) << 12 | 1u << 16;
            if (shadow_[i] == key) continue;
            shadow_[i] = key;
            // A few unchanged cells between two changed ones are written again: shorter than a
            // move (a blinking line's spaces).
            if (own_text_ && drawn >= 0 && x - drawn <= kRewriteGap)
                for (int g = drawn + 1; g < x; ++g) {
                    uint32_t k = shadow_[static_cast<std::size_t>(y) * kCols + g];
                    draw_cell(y, g, static_cast<uint8_t>(k & 0xFF), static_cast<int>(k >> 8 & 15),
                              static_cast<int>(k >> 12 & 7));
                }
            draw_cell(y, x, ch, fg, bg);
            drawn = x;
        }
        row_blinks_[static_cast<std::size_t>(y)] = row_blinks;
    }
    shadow_whole_ = true;
    // The program's status line, on the row below the PC's screen where the terminal has one.
    if (pc.status_version != shown_status_ && term_rows_ > pc.rows) {
        shown_status_ = pc.status_version;
        for (int x = 0; x < kCols; ++x) {
            auto ch = x < static_cast<int>(pc.status.size())
                          ? static_cast<uint8_t>(pc.status[static_cast<std::size_t>(x)])
                          : uint8_t{' '};
            draw_cell(pc.rows, x, ch, 0, 7);
        }
    }
    const bool cursor = pc.cursor_visible && pc.cy >= 1 && pc.cy <= std::min(pc.rows, term_rows_) &&
                        pc.cx >= 1 && pc.cx <= kCols;
    if (own_text_) {
        if (cursor) out_.move(pc.cy - 1, pc.cx - 1);
        flush_text(cursor);
        return;
    }
    if (cursor) {
        leaveok(stdscr, FALSE);
        curs_set(1);
        wmove(stdscr, pc.cy - 1, pc.cx - 1);
    } else {
        hide_cursor();
    }
    wnoutrefresh(stdscr);
    doupdate();
}

} // namespace plat::term
