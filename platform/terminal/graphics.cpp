// The pixel screen as pictures: sixel images where the terminal shows them, else
// characters (half blocks, braille or blocks).
#include "platform/terminal/frontend.hpp"

namespace plat::term {

void TerminalFrontend::present_graphics(Pc& pc) {
    // Sixel needs the text area's pixel size to work out a cell's size, and a second row because
    // present_sixel keeps the last one free.
    if (sixel_ && px_w_ > 0 && px_h_ > 0 && term_rows_ >= 2) {
        present_sixel(pc);
        return;
    }
    present_cells(pc);
}

namespace {
// Rescales what the pixels changed since the picture was last scaled (none: all of it, as
// when valid is false); true if anything was.
bool rescale(const Pc& pc, bool& valid, Picture& pic, const GfxDamage* changed) {
    if (!valid || !changed) {
        scale_rows(pc.pixels.data(), kGfxW, kGfxH, pic, 0, pic.h);
        valid = true;
        return true;
    }
    for (int i = 0; i < changed->count; ++i) {
        const GfxRect& r = changed->rects[static_cast<std::size_t>(i)];
        Span rows = touched(r.y0, r.y1, kGfxH, pic.h), cols = touched(r.x0, r.x1, kGfxW, pic.w);
        scale_rect(pc.pixels.data(), kGfxW, kGfxH, pic, rows.first, rows.end, cols.first, cols.end);
    }
    // An empty change list gives false, which lets present_cells stop early.
    return changed->count > 0;
}
} // namespace

void TerminalFrontend::present_cells(Pc& pc) {
    GfxKind kind = !utf8_           ? GfxKind::Blocks
                   : colours_ >= 16 ? GfxKind::HalfBlock
                                    : GfxKind::Braille;
    // Picture pixels per character cell: 2 x 4 for braille, 1 x 2 for half blocks, 1 x 1 for
    // blocks.
    int sx = kind == GfxKind::Braille ? 2 : 1;
    int sy = kind == GfxKind::Braille ? 4 : kind == GfxKind::HalfBlock ? 2 : 1;
    if (!gfx_layout_valid_ || kind != gfx_kind_) {
        gfx_kind_ = kind;
        bool px = px_w_ > 0 && px_h_ > 0;
        // With the pixel size unknown, a cell is taken to be twice as high as wide.
        int cw = px ? std::max(1, px_w_ / term_cols_) : 1,
            ch = px ? std::max(1, px_h_ / term_rows_) : 2;
        Fit f = fit_4_3(term_cols_, term_rows_, cw, ch, sx, sy);
        scaled_.resize(f.w, f.h);
        // Rounded up, so a picture 161 pixels wide in braille takes 81 columns; px gives 0 for the
        // half cell beyond the edge.
        gfx_cols_ = (f.w + sx - 1) / sx;
        gfx_rows_ = (f.h + sy - 1) / sy;
        gfx_ox_ = (term_cols_ - gfx_cols_) / 2;
        gfx_oy_ = (term_rows_ - gfx_rows_) / 2;
        // ~0u marks a cell not drawn yet. Such a cell forces a pass below even when no pixel has
        // changed.
        cell_shadow_.assign(static_cast<std::size_t>(gfx_cols_) * gfx_rows_, ~0u);
        scaled_valid_ = false;
        werase(stdscr);
        if (own_text_) clear_for_own_text();
        gfx_layout_valid_ = true;
    }
    if (!rescale(pc, scaled_valid_, scaled_, gfx_changed_) &&
        std::none_of(cell_shadow_.begin(), cell_shadow_.end(), [](uint32_t v) { return v == ~0u; }))
        return;
    auto px = [&](int x, int y) -> int {
        return x < scaled_.w && y < scaled_.h ? scaled_.at(x, y) : 0;
    };
    for (int cy = 0; cy < gfx_rows_; ++cy) {
        for (int cx = 0; cx < gfx_cols_; ++cx) {
            uint32_t key;
            char32_t glyph;
            int fg, bg;
            if (kind == GfxKind::HalfBlock) {
                fg = px(cx, 2 * cy), bg = px(cx, 2 * cy + 1);
                // The glyph is the upper half block: foreground paints the top pixel, background
                // the bottom one. Equal pixels become a space, whose foreground is not seen and is
                // set to 7.
                glyph = fg == bg ? U' ' : U'\u2580';
                if (fg == bg) fg = 7;
            } else if (kind == GfxKind::Braille) {
                unsigned dots = 0;
                std::array<int, 16> n{};
                for (int k = 0; k < 8; ++k) {
                    // k runs down the left column (0..3), then the right one (4..7): k = 5 reads
                    // pixel (1, 1) of the cell.
                    int v = px(2 * cx + k / 4, 4 * cy + k % 4);
                    if (v) dots |= 1u << k, ++n[v];
                }
                // A cell has one foreground, so the most frequent colour other than 0 wins, and
                // the lowest number on a tie.
                fg = static_cast<int>(std::max_element(n.begin(), n.end()) - n.begin());
                bg = 0;
                glyph = dots ? braille(dots) : U' ';
                if (!dots) fg = 7;
            } else {
                bg = px(cx, cy);
                fg = 7;
                glyph = U' ';
            }
            // Foreground goes in bits 24..27 and background in 28..31, above the glyph. Bits
            // 16..23 stay 0 for these glyphs, so a key never equals the ~0u mark.
            key = static_cast<uint32_t>(glyph) ^ static_cast<uint32_t>(fg) << 24 ^
                  static_cast<uint32_t>(bg) << 28;
            uint32_t& s = cell_shadow_[static_cast<std::size_t>(cy) * gfx_cols_ + cx];
            if (s == key) continue;
            s = key;
            if (own_text_) {
                out_.put(gfx_oy_ + cy, gfx_ox_ + cx, glyph,
                         static_cast<uint8_t>((fg & 15) | (bg & 15) << 4));
            } else {
                put_cell(gfx_oy_ + cy, gfx_ox_ + cx, glyph, fg, bg);
            }
        }
    }
    if (own_text_) {
        flush_text(false);
        return;
    }
    hide_cursor();
    wnoutrefresh(stdscr);
    doupdate();
}

void TerminalFrontend::present_sixel(Pc& pc) {
    if (!gfx_layout_valid_) {
        cell_w_ = std::max(1, px_w_ / term_cols_);
        cell_h_ = std::max(1, px_h_ / term_rows_);
        // The last row stays free, so an image never makes the terminal scroll.
        int area_w = term_cols_ * cell_w_, area_h = (term_rows_ - 1) * cell_h_;
        // The largest 4:3 picture that fits, never wider than the PC's own. With 100 x 30 cells of
        // 8 x 16 pixels the area is 800 x 464, so w is 618 and h is 463.
        int w = std::min({kGfxW, area_w, area_h * 4 / 3});
        int h = w * 3 / 4;
        scaled_.resize(w, h);
        sent_.resize(w, h);
        // 0xFF is not a colour number, so every pixel counts as changed and the first pass sends
        // the whole picture.
        std::fill(sent_.px.begin(), sent_.px.end(), 0xFF);
        scaled_valid_ = false;
        // A clean screen for the picture (removes an earlier one of another size).
        clearok(curscr, TRUE);
        werase(stdscr);
        hide_cursor();
        wnoutrefresh(stdscr);
        doupdate();
        gfx_layout_valid_ = true;
        const char scrolling[] = "\x1b[?80l"; // images start at the cursor
        write_all(STDOUT_FILENO, scrolling, sizeof scrolling - 1);
    }
    rescale(pc, scaled_valid_, scaled_, gfx_changed_);
    std::string out;
    // Each strip is one text row high, the last perhaps less: 463 pixels in rows of 16 make 29
    // strips, the last of 15.
    int strips = (scaled_.h + cell_h_ - 1) / cell_h_;
    for (int r = 0; r < strips; ++r) {
        int y0 = r * cell_h_, y1 = std::min(scaled_.h, y0 + cell_h_);
        int xmin = scaled_.w, xmax = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < scaled_.w; ++x)
                if (scaled_.at(x, y) != sent_.at(x, y))
                    xmin = std::min(xmin, x), xmax = std::max(xmax, x);
        if (xmax < 0) continue;
        // The cursor can only stand on a cell, so the changed span is widened to whole cells. With
        // cells 8 wide, changes in 13..30 send pixels 8..31 from column 2.
        int c0 = xmin / cell_w_, c1 = xmax / cell_w_;
        int x0 = c0 * cell_w_, x1 = std::min(scaled_.w, (c1 + 1) * cell_w_);
        out += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c0 + 1) + "H";
        append_sixel(out, scaled_, x0, y0, x1 - x0, y1 - y0);
        // Only the part just encoded is copied, which keeps sent_ equal to what the terminal has
        // been given.
        for (int y = y0; y < y1; ++y)
            std::memcpy(&sent_.px[static_cast<std::size_t>(y) * sent_.w + x0],
                        &scaled_.px[static_cast<std::size_t>(y) * scaled_.w + x0],
                        static_cast<std::size_t>(x1 - x0));
    }
    if (out.empty()) return;
    // write_all bypasses stdio, so whatever stdout still buffers must go out first to keep the
    // order.
    std::fflush(stdout);
    write_all(STDOUT_FILENO, out.data(), out.size());
    // ncurses no longer knows where the cursor is.
    clearok(curscr, FALSE);
}

} // namespace plat::term
