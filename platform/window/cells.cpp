/*
 * Compares two text frames into one column span per row, then merges equal neighbouring spans into
 * rectangles. Cell differences, blink phase changes and cursor moves all widen the same spans,
 * which blocks then reads from top to bottom. Nothing is kept between calls; both cell arrays must
 * cover the rows of the new frame.
 */
#include "platform/window/cells.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace plat::win {

namespace {
// Whether a row holds a blinking cell: its attributes' top bits, four cells at a time.
bool any_blinks(const Cell* row) {
    // Each step reads eight bytes, so a cell must be two bytes and the last step must end exactly
    // at the row's end.
    static_assert(sizeof(Cell) == 2 && kCols % 4 == 0);
    uint64_t bits = 0;
    for (int c = 0; c < kCols; c += 4) {
        uint64_t four;
        std::memcpy(&four, row + c, sizeof four);
        bits |= four;
    }
    // Each cell's attribute is its second byte.
    constexpr uint64_t kTop =
        std::endian::native == std::endian::little ? 0x8000800080008000ull : 0x0080008000800080ull;
    return (bits & kTop) != 0;
}
} // namespace

RowSpans changed_cells(const TextFrame& was, const TextFrame& now) {
    RowSpans spans{};
    int rows = std::clamp(now.rows, 0, kMaxRows);
    auto mark = [&](int row, int col) {
        CellSpan& s = spans[static_cast<std::size_t>(row)];
        s = widen(s, {col, col + 1});
    };
    bool blink = was.blink_on != now.blink_on;
    for (int r = 1; r <= rows; ++r) {
        const auto row = static_cast<std::size_t>(r - 1) * kCols;
        // Most rows are the same and blink nothing that changed phase: one comparison each.
        if (std::memcmp(was.cells + row, now.cells + row, kCols * sizeof(Cell)) == 0 &&
            (!blink || !any_blinks(now.cells + row)))
            continue;
        for (int c = 0; c < kCols; ++c) {
            auto at = static_cast<std::size_t>(r - 1) * kCols + static_cast<std::size_t>(c);
            const Cell& a = was.cells[at];
            const Cell& b = now.cells[at];
            // Testing only the new attribute is enough: a cell that gained or lost its blink bit
            // already differs.
            if (!(a == b) || (blink && (b.attr & 0x80))) mark(r, c);
        }
    }
    auto on_screen = [&](const TextFrame& f) {
        return f.cursor && f.cx >= 1 && f.cx <= kCols && f.cy >= 1 && f.cy <= rows;
    };
    bool same_place = was.cx == now.cx && was.cy == now.cy;
    bool a = on_screen(was), b = on_screen(now);
    // A cursor going from column 5 to 9 of one row marks 4 and 8, so the span becomes [4, 9),
    // cells between included.
    if (a && (!b || !same_place)) mark(was.cy, was.cx - 1);
    if (b && (!a || !same_place)) mark(now.cy, now.cx - 1);
    return spans;
}

std::vector<CellBlock> blocks(const RowSpans& spans, int rows) {
    std::vector<CellBlock> out;
    rows = std::clamp(rows, 0, kMaxRows);
    for (int r = 1; r <= rows;) {
        const CellSpan s = spans[static_cast<std::size_t>(r)];
        if (s.c1 <= s.c0) {
            ++r;
            continue;
        }
        // Rows 3 to 5 all spanning [10, 12) give {3, 6, 10, 12}; an empty row ends the run.
        int end = r + 1;
        while (end <= rows && spans[static_cast<std::size_t>(end)].c0 == s.c0 &&
               spans[static_cast<std::size_t>(end)].c1 == s.c1)
            ++end;
        out.push_back({r, end, s.c0, s.c1});
        r = end;
    }
    return out;
}

} // namespace plat::win
