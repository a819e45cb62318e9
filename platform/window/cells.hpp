// Which cells of a text screen look different from one frame to the next, so that the window
// draws and sends only those: a cursor's blink is one cell, a text blink its blinking cells.
// Pure, tested without a display.
#pragma once
#include <algorithm>
#include <array>
#include <vector>

#include "platform/pc.hpp"

namespace plat::win {

// A text frame as the window drew it: its cells, its cursor where it was drawn.
struct TextFrame {
    const Cell* cells = nullptr; // kCols * rows of them
    int rows = 0;
    bool blink_on = true; // blinking cells show their character
    bool cursor = false;  // the cursor was drawn (shown by the PC, on the screen, in its phase)
    int cx = 0, cy = 0;   // its cell, 1-based
};

// Per row (1-based, [0] unused), the half-open span of columns [c0, c1) (0-based) whose cells
// look different between two frames of the same size; c1 == c0 where none do.
struct CellSpan {
    int c0 = 0, c1 = 0;
};
using RowSpans = std::array<CellSpan, kMaxRows + 1>;
RowSpans changed_cells(const TextFrame& was, const TextFrame& now);
// The span covering both (an empty one adds nothing).
inline CellSpan widen(CellSpan a, CellSpan b) {
    if (b.c1 <= b.c0) return a;
    if (a.c1 <= a.c0) return b;
    return {std::min(a.c0, b.c0), std::max(a.c1, b.c1)};
}

// The spans of rows 1..rows as rectangles of cells: a row's span together with the rows below
// it that have the same one (a column of blinking text is one rectangle). Rows [r0, r1),
// columns [c0, c1), top to bottom.
struct CellBlock {
    int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
    bool operator==(const CellBlock&) const = default;
};
std::vector<CellBlock> blocks(const RowSpans& spans, int rows);

} // namespace plat::win
