// The status line's picture: the text a program shows beside the PC's screen, in the 50-row
// screen's 8 x 8 font, as one more row of cells.
#include <algorithm>

#include "platform/render/render.hpp"

namespace plat {

void render_status(std::string_view cp437, const Fonts& fonts, IndexedImage& out) {
    const Font& font = fonts.text50;
    out.width = kCols * font.width;
    out.height = font.height + 2 * kStatusPad;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height),
                      kStatusBack);
    const int n = std::min<int>(static_cast<int>(cp437.size()), kCols);
    for (int col = 0; col < n; ++col) {
        auto ch = static_cast<uint8_t>(cp437[static_cast<std::size_t>(col)]);
        for (int y = 0; y < font.height; ++y)
            for (int x = 0; x < font.width; ++x)
                if (font.pixel(ch, x, y))
                    out.pixels[static_cast<std::size_t>(y + kStatusPad) *
                                   static_cast<std::size_t>(out.width) +
                               static_cast<std::size_t>(col * font.width + x)] = kStatusFore;
    }
}

} // namespace plat
