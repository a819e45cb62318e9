// Which cells of a text screen look different from one frame to the next, so that the window
// draws and sends only those: a cursor's blink is one cell, a text blink its blinking cells.
// Pure, tested without a display.
#pragma once
#include <array>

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

} // namespace plat::win
