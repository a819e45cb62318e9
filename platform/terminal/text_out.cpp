/*
 * Adds to the output only what differs from the tracked cursor and look. A tracked value of -1
 * means unknown and equals no real cell or look, so the next put writes the move or look in full.
 */
#include "platform/terminal/text_out.hpp"

#include "platform/cp437.hpp"

namespace plat::term {

void TextOut::move(int y, int x) {
    if (y == y_ && x == x_) return;
    t_.move(out_, y, x);
    y_ = y, x_ = x;
}

void TextOut::set_look(uint8_t look) {
    if (look == look_) return;
    t_.look(out_, look);
    look_ = look;
}

void TextOut::rest() {
    // With no look set there is nothing to undo, so repeated calls write nothing.
    if (look_ < 0) return;
    t_.rest(out_);
    look_ = -1;
}

void TextOut::put(int y, int x, std::string_view glyph, uint8_t look) {
    move(y, x);
    set_look(look);
    out_ += glyph;
    // In the last column the cursor stays or wraps as the terminal does.
    if (++x_ >= cols_) y_ = x_ = -1;
}

void TextOut::put(int y, int x, char32_t glyph, uint8_t look) {
    move(y, x);
    set_look(look);
    append_utf8(out_, glyph);
    if (++x_ >= cols_) y_ = x_ = -1;
}

} // namespace plat::term
