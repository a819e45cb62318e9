// Bitmap fonts in the console's PSF formats (1 and 2), for drawing the text screen into
// pictures. Parsing works on bytes alone, so every front-end can use it.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct Font {
    int width = 0, height = 0;
    int row_bytes = 0;                 // bytes of one glyph row
    int glyph_bytes = 0;               // bytes of one glyph
    std::vector<uint8_t> bitmap;       // every glyph, rows top down, leftmost pixel in bit 7
    std::array<uint32_t, 256> glyph{}; // glyph index for each CP437 byte
    std::array<bool, 256> has{};       // the font has a glyph of its own for the byte

    // Whether pixel (x, y) of the glyph of CP437 byte b is set.
    bool pixel(uint8_t b, int x, int y) const {
        std::size_t at =
            static_cast<std::size_t>(glyph[b]) * static_cast<std::size_t>(glyph_bytes) +
            static_cast<std::size_t>(y * row_bytes + x / 8);
        return (bitmap[at] >> (7 - x % 8)) & 1;
    }
};

// Reads a font from the bytes of a PSF file. The glyph of each CP437 byte is found through
// the font's Unicode table, or by position when it has none. nullopt with error set when
// the data is not a usable font.
std::optional<Font> parse_psf(std::string_view data, std::string& error);

} // namespace plat
