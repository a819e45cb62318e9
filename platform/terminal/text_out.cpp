#include "platform/terminal/text_out.hpp"

namespace plat::term {

int utf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | c >> 6);
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (c >> 12 & 0x0F));
    out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
}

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

} // namespace plat::term
