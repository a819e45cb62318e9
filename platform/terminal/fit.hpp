// Whether the PC's screen fits a terminal. A terminal of 24 rows (the usual default) shows a
// text screen of 25 rows while its last row is blank: most screens leave it so.
#pragma once
#include "platform/pc.hpp"

namespace plat::term {

enum class Room {
    Whole,      // every row and column of the PC's screen fits
    LastRowOff, // a 25-row text screen on 24 rows: shown while row 25 is blank
    TooSmall,
};

// graphics: the pixel screen, scaled to any terminal; else a text screen of pc_rows x 80.
Room room_for(bool graphics, int pc_rows, int term_cols, int term_rows);

// Whether any of the n cells shows something: a glyph in a colour other than its background,
// or a background other than black.
bool cells_visible(const Cell* cells, int n);

// Whether the room there is lets pc's screen be shown now: all of it fits, or all but a
// last row that shows nothing.
bool shows_whole_picture(const Pc& pc, int term_cols, int term_rows);

} // namespace plat::term
