/*
 * Turns the bytes of a PSF font into a Font whose glyphs can be looked up by CP437 byte. parse_psf
 * picks the format by its magic number; each format's parser checks the sizes in the header,
 * copies the bitmap and feeds the Unicode table, if there is one, to a GlyphMap. The map's finish
 * then gives every byte a glyph index below the glyph count, which is what lets Font::pixel read
 * the bitmap without a check of its own.
 */
#include "platform/render/font.hpp"

#include <algorithm>
#include <utility>

#include "platform/cp437.hpp"

namespace plat {

namespace {

std::nullopt_t bad(std::string& error, const char* what) {
    error = what;
    return std::nullopt;
}

// Reads four bytes, lowest first, with no bounds check: the caller makes sure that at + 4 is
// within the data.
uint32_t le32(std::string_view d, std::size_t at) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
        v = (v << 8) | static_cast<unsigned char>(d[at + static_cast<std::size_t>(k)]);
    return v;
}

// Assigns glyphs to CP437 bytes from (code point, glyph) pairs, first pair winning.
class GlyphMap {
  public:
    GlyphMap() {
        // Pairs sort by code point and then by byte, so all bytes that want the same code point
        // lie side by side for the search in add.
        for (int b = 0; b < 256; ++b) wanted_.push_back({kCp437[b], static_cast<uint8_t>(b)});
        std::sort(wanted_.begin(), wanted_.end());
    }
    void add(char32_t cp, uint32_t g) {
        // Byte 0 is the smallest partner a code point can have, so the search lands on the first
        // entry for cp; the loop then serves each byte that wants it. A code point outside CP437
        // matches nothing and is dropped.
        auto lo = std::lower_bound(wanted_.begin(), wanted_.end(), std::pair{cp, uint8_t{0}});
        for (; lo != wanted_.end() && lo->first == cp; ++lo)
            if (!found_[lo->second]) found_[lo->second] = true, glyph_[lo->second] = g;
    }
    // Bytes the table does not show take the glyph of '?', or their own position.
    std::array<uint32_t, 256> finish(bool had_table, uint32_t count,
                                     std::array<bool, 256>& has) const {
        std::array<uint32_t, 256> out{};
        for (int b = 0; b < 256; ++b) {
            has[b] = found_[b] || (!had_table && static_cast<uint32_t>(b) < count);
            if (found_[b])
                out[b] = glyph_[b];
            else if (had_table && found_['?'])
                out[b] = glyph_['?'];
            else
                out[b] = static_cast<uint32_t>(b) < count ? static_cast<uint32_t>(b) : 0;
        }
        return out;
    }

  private:
    std::vector<std::pair<char32_t, uint8_t>> wanted_;
    std::array<bool, 256> found_{};
    std::array<uint32_t, 256> glyph_{};
};

// PSF 1: 2 magic bytes, mode, glyph height; 256 or 512 glyphs 8 wide; an optional table of
// 16-bit code points per glyph, 0xFFFE starting sequences and 0xFFFF ending the glyph.
std::optional<Font> parse_psf1(std::string_view d, std::string& error) {
    if (d.size() < 4) return bad(error, "truncated PSF header");
    auto mode = static_cast<unsigned char>(d[2]);
    auto height = static_cast<unsigned char>(d[3]);
    uint32_t count = (mode & 1) ? 512 : 256;
    if (height == 0 || height > 64) return bad(error, "bad glyph height");
    // With 256 glyphs of height 16 the bitmap ends at 4 + 256 * 16 = 4100, and the table, if any,
    // starts there.
    std::size_t glyphs_end = 4 + std::size_t{count} * height;
    if (d.size() < glyphs_end) return bad(error, "truncated glyphs");
    Font f;
    f.width = 8, f.height = height, f.row_bytes = 1, f.glyph_bytes = height;
    f.bitmap.assign(d.begin() + 4, d.begin() + static_cast<std::ptrdiff_t>(glyphs_end));
    GlyphMap map;
    bool table = (mode & 0x06) != 0;
    if (table) {
        uint32_t g = 0;
        bool in_sequence = false;
        // Stops at a lone last byte, and at g == count, so surplus table data cannot name a glyph
        // outside the bitmap.
        for (std::size_t i = glyphs_end; i + 1 < d.size() && g < count; i += 2) {
            auto v = static_cast<char32_t>(static_cast<unsigned char>(d[i]) |
                                           (static_cast<unsigned char>(d[i + 1]) << 8));
            if (v == 0xFFFF)
                ++g, in_sequence = false;
            else if (v == 0xFFFE)
                in_sequence = true;
            else if (!in_sequence)
                map.add(v, g);
        }
    }
    f.glyph = map.finish(table, count, f.has);
    return f;
}

// PSF 2: a 32-byte header of little-endian words, glyphs of any size, an optional table of
// UTF-8 code points per glyph, 0xFE starting sequences and 0xFF ending the glyph.
std::optional<Font> parse_psf2(std::string_view d, std::string& error) {
    if (d.size() < 32) return bad(error, "truncated PSF header");
    uint32_t header = le32(d, 8), flags = le32(d, 12), count = le32(d, 16);
    uint32_t glyph_bytes = le32(d, 20), height = le32(d, 24), width = le32(d, 28);
    // The glyphs start where the header says it ends, which may be beyond 32 bytes but not beyond
    // the data.
    if (header < 32 || header > d.size()) return bad(error, "bad header size");
    if (width == 0 || width > 64 || height == 0 || height > 64) return bad(error, "bad glyph size");
    uint32_t row_bytes = (width + 7) / 8;
    if (glyph_bytes != row_bytes * height) return bad(error, "bad glyph size");
    if (count == 0 || count > 65536) return bad(error, "bad glyph count");
    // The limits above keep this product small: at most 65536 glyphs of 8 * 64 = 512 bytes, or 32
    // MiB.
    std::size_t glyphs_end = header + std::size_t{count} * glyph_bytes;
    if (d.size() < glyphs_end) return bad(error, "truncated glyphs");
    Font f;
    f.width = static_cast<int>(width), f.height = static_cast<int>(height);
    f.row_bytes = static_cast<int>(row_bytes), f.glyph_bytes = static_cast<int>(glyph_bytes);
    f.bitmap.assign(d.begin() + header, d.begin() + static_cast<std::ptrdiff_t>(glyphs_end));
    GlyphMap map;
    bool table = (flags & 1) != 0;
    if (table) {
        uint32_t g = 0;
        bool in_sequence = false;
        std::size_t i = glyphs_end;
        while (i < d.size() && g < count) {
            auto b = static_cast<unsigned char>(d[i]);
            if (b == 0xFF) {
                ++g, ++i, in_sequence = false;
                continue;
            }
            if (b == 0xFE) {
                in_sequence = true, ++i;
                continue;
            }
            // n is the number of continuation bytes the lead byte announces, or -1 if it cannot
            // start a character. 0xFE and 0xFF never occur in UTF-8, so they were safely taken as
            // markers before this.
            int n = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
            if (n < 0) { // not UTF-8: skip the byte
                ++i;
                continue;
            }
            // The mask keeps the lead byte's payload bits. For C3 A9, n is 1 and the mask 0x1F,
            // leaving 3; the next byte adds six bits, (3 << 6) | 0x29 = 0xE9.
            char32_t cp = n == 0 ? b : b & (0x3F >> n);
            std::size_t k = 1;
            for (; k <= static_cast<std::size_t>(n) && i + k < d.size(); ++k) {
                auto c = static_cast<unsigned char>(d[i + k]);
                if ((c & 0xC0) != 0x80) break;
                cp = (cp << 6) | (c & 0x3F);
            }
            if (k == static_cast<std::size_t>(n) + 1 && !in_sequence) map.add(cp, g);
            // k is at least 1, so the loop always advances. After a broken sequence it stops on
            // the byte that broke it, so an 0xFF there still ends the glyph.
            i += k;
        }
    }
    f.glyph = map.finish(table, count, f.has);
    return f;
}

} // namespace

std::optional<Font> parse_psf(std::string_view data, std::string& error) {
    if (data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x36 &&
        static_cast<unsigned char>(data[1]) == 0x04)
        return parse_psf1(data, error);
    if (data.size() >= 4 && le32(data, 0) == 0x864AB572u) return parse_psf2(data, error);
    error = "not a PSF font";
    return std::nullopt;
}

} // namespace plat
