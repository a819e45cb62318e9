/*
 * Sorts the terminal's size against the PC's screen first and reads cells only in the one case
 * that size leaves open, a 25-row text screen on 24 rows, where the last row decides.
 */
#include "platform/terminal/fit.hpp"

namespace plat::term {

namespace {
constexpr int kTextRows = 25; // the text screen that a 24-row terminal shows but for its last row
}

Room room_for(bool graphics, int pc_rows, int term_cols, int term_rows) {
    if (graphics) return term_cols >= 1 && term_rows >= 1 ? Room::Whole : Room::TooSmall;
    if (term_cols >= kCols && term_rows >= pc_rows) return Room::Whole;
    if (term_cols >= kCols && pc_rows == kTextRows && term_rows == kTextRows - 1)
        return Room::LastRowOff;
    return Room::TooSmall;
}

bool cells_visible(const Cell* cells, int n) {
    for (int i = 0; i < n; ++i) {
        const Cell& c = cells[i];
        // Bit 7 of the attribute is left out of the background: a space with 0x80 shows nothing,
        // while one with 0x17 shows through its background 1.
        int fg = c.attr & 15, bg = (c.attr >> 4) & 7;
        bool blank_glyph = c.ch == 0 || c.ch == ' ' || c.ch == 255;
        if (bg != 0 || (!blank_glyph && fg != bg)) return true;
    }
    return false;
}

bool shows_whole_picture(const Pc& pc, int term_cols, int term_rows) {
    switch (room_for(pc.graphics, pc.rows, term_cols, term_rows)) {
    case Room::Whole: return true;
    case Room::TooSmall: return false;
    case Room::LastRowOff: break;
    }
    return !cells_visible(&pc.cells[static_cast<std::size_t>(kTextRows - 1) * kCols], kCols);
}

} // namespace plat::term
