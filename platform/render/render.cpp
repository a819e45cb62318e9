/*
 * Draws the Pc's screen into an image of one colour index per pixel. make_fonts prepares an 8 x 16
 * font for up to 25 rows and an 8 x 8 one for more. render sizes the image and fills it all;
 * render_rows and render_rect repaint parts of an image that already has the right size, and do
 * nothing if it has not. The blinking state comes in as a Look, which look_at derives from a time,
 * so the same Pc, fonts and Look give the same picture.
 */
#include "platform/render/render.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace plat {

const std::array<Rgb, 16> kVgaPalette = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

namespace {

// A font of 256 glyphs w wide, h high, one per byte in byte order.
Font blank_font(int w, int h) {
    Font f;
    f.width = w, f.height = h;
    f.row_bytes = (w + 7) / 8;
    f.glyph_bytes = f.row_bytes * h;
    f.bitmap.assign(static_cast<std::size_t>(f.glyph_bytes) * 256, 0);
    for (int b = 0; b < 256; ++b) f.glyph[b] = static_cast<uint32_t>(b), f.has[b] = true;
    return f;
}

// Only ever turns a pixel on, so glyphs must be built on the zeroed bitmap of blank_font.
void set_pixel(Font& f, int b, int x, int y) {
    f.bitmap[static_cast<std::size_t>(b * f.glyph_bytes + y * f.row_bytes + x / 8)] |=
        static_cast<uint8_t>(0x80 >> (x % 8));
}

// Reorders the glyphs so that each byte is its own index. A larger source is cut off at the right
// and bottom, a smaller one leaves blank pixels there.
Font copy_glyphs(const Font& from, int w, int h) {
    Font f = blank_font(w, h);
    for (int b = 0; b < 256; ++b)
        for (int y = 0; y < h && y < from.height; ++y)
            for (int x = 0; x < w && x < from.width; ++x)
                if (from.pixel(static_cast<uint8_t>(b), x, y)) set_pixel(f, b, x, y);
    return f;
}

} // namespace

Fonts make_fonts(const Font& f8x16, const Font* f8x8) {
    Fonts out{copy_glyphs(f8x16, 8, 16), blank_font(8, 8)};
    for (int b = 0; b < 256; ++b) {
        auto ch = static_cast<uint8_t>(b);
        bool own = f8x8 && f8x8->has[b] && f8x8->height >= 8 && f8x8->width >= 8;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Squeezing joins two rows of the tall glyph with OR, so thin horizontal strokes
                // survive: row 3 is set where row 6 or row 7 is. It reads out.text25, which is
                // therefore filled first.
                bool on =
                    own ? f8x8->pixel(ch, x, y)
                        : out.text25.pixel(ch, x, 2 * y) || out.text25.pixel(ch, x, 2 * y + 1);
                if (on) set_pixel(out.text50, b, x, y);
            }
    }
    return out;
}

Look look_at(uint64_t ns) {
    return {(ns / kBlinkHalfNs) % 2 == 0, (ns / kCursorHalfNs) % 2 == 0};
}

// Gives the time left until the nearer of the two flips, not a point in time. Exactly on a flip it
// gives a whole half period, so the result is never 0.
uint64_t next_look_change(uint64_t ns) {
    return std::min(kBlinkHalfNs - ns % kBlinkHalfNs, kCursorHalfNs - ns % kCursorHalfNs);
}

// Attribute bit 7 marks a blinking cell; one is enough. The cursor is not considered here.
bool screen_blinks(const Pc& pc) {
    if (pc.graphics) return false;
    for (int i = 0; i < kCols * pc.rows; ++i)
        if (pc.cells[static_cast<std::size_t>(i)].attr & 0x80) return true;
    return false;
}

void render(const Pc& pc, const Fonts& fonts, Look look, IndexedImage& out) {
    if (pc.graphics) {
        out.width = kGfxW, out.height = kGfxH;
        out.pixels.resize(pc.pixels.size());
        std::transform(pc.pixels.begin(), pc.pixels.end(), out.pixels.begin(),
                       [](uint8_t p) { return static_cast<uint8_t>(p & 15); });
        return;
    }
    // The row count is clamped here as in render_rows and cursor_box; all three must agree on it
    // and on the font, or the size check in render_rows would refuse the image.
    int rows = std::clamp(pc.rows, 1, kMaxRows);
    const Font& font = rows > 25 ? fonts.text50 : fonts.text25;
    out.width = kCols * font.width, out.height = rows * font.height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    render_rows(pc, fonts, look, out, 1, rows + 1);
}

namespace {
constexpr uint64_t kBytes = 0x0101010101010101ull;
// For each glyph row's byte (leftmost pixel in bit 7), 0xFF in the bytes of its set pixels,
// the leftmost pixel's byte first in memory.
constexpr std::array<uint64_t, 256> kSpread = [] {
    std::array<uint64_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        for (int x = 0; x < 8; ++x)
            if ((b >> (7 - x)) & 1) {
                // The first byte in memory is the lowest of the word on a little-endian machine
                // and the highest on a big-endian one.
                int at = std::endian::native == std::endian::little ? x : 7 - x;
                t[static_cast<std::size_t>(b)] |= uint64_t{0xFF} << (8 * at);
            }
    return t;
}();
} // namespace

// Repaints the cells from row from up to but not including to, and likewise for the columns, all
// counted from 1. Ranges reaching past the screen are cut to it.
void render_rows(const Pc& pc, const Fonts& fonts, Look look, IndexedImage& out, int from, int to,
                 int col0, int col1) {
    if (pc.graphics) return;
    int rows = std::clamp(pc.rows, 1, kMaxRows);
    const Font& font = rows > 25 ? fonts.text50 : fonts.text25;
    // The offsets below rely on these dimensions, so an image left over from another mode or row
    // count is not touched.
    if (out.width != kCols * font.width || out.height != rows * font.height ||
        out.pixels.size() != static_cast<std::size_t>(out.width) * out.height)
        return;
    from = std::max(from, 1), to = std::min(to, rows + 1);
    col0 = std::max(col0, 1), col1 = std::min(col1, kCols + 1);
    auto row_at = [&](int py) {
        return &out.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(out.width)];
    };
    for (int row = from - 1; row < to - 1; ++row)
        for (int col = col0 - 1; col < col1 - 1; ++col) {
            const Cell& c = pc.cell(col + 1, row + 1);
            auto fg = static_cast<uint8_t>(c.attr & 15);
            // Three bits only, as the fourth is the blink flag: attribute 0x9E is colour 14 on 1,
            // blinking.
            auto bg = static_cast<uint8_t>((c.attr >> 4) & 7);
            bool hidden = (c.attr & 0x80) && !look.blink_on; // the off half shows the background
            // The glyph's rows found once per cell: the window draws screens often.
            const uint8_t* glyph =
                font.bitmap.data() + static_cast<std::size_t>(font.glyph[c.ch]) *
                                         static_cast<std::size_t>(font.glyph_bytes);
            for (int y = 0; y < font.height; ++y) {
                uint8_t* p = row_at(row * font.height + y) + col * font.width;
                const uint8_t* bits = glyph + y * font.row_bytes;
                if (hidden) {
                    std::fill_n(p, font.width, bg);
                } else if (font.width == 8) {
                    // A glyph row's eight pixels at once: its bits spread to bytes.
                    const uint64_t set = kSpread[bits[0]];
                    // A colour is at most 15, so multiplying by kBytes copies it into all eight
                    // bytes without a carry: 7 becomes 0x0707070707070707. The mask then picks fg
                    // or bg per byte.
                    const uint64_t eight = (set & (fg * kBytes)) | (~set & (bg * kBytes));
                    std::memcpy(p, &eight, 8);
                } else {
                    for (int x = 0; x < font.width; ++x)
                        p[x] = (bits[x / 8] >> (7 - x % 8)) & 1 ? fg : bg;
                }
            }
        }
    CursorBox c = cursor_box(pc, fonts);
    // The cursor goes on after the cells, which would otherwise cover it, and only if its cell was
    // just repainted. Repainting that cell with cursor_on false is what removes it.
    if (look.cursor_on && c.shown && pc.cy >= from && pc.cy < to && pc.cx >= col0 && pc.cx < col1)
        for (int y = c.y; y < c.y + c.h; ++y) std::fill_n(row_at(y) + c.x, c.w, c.colour);
}

void render_rect(const Pc& pc, GfxRect r, IndexedImage& out) {
    if (!pc.graphics || out.width != kGfxW || out.height != kGfxH ||
        out.pixels.size() != pc.pixels.size())
        return;
    // Clipping keeps the copy inside both buffers, and the test for an empty result ends the call
    // when nothing is left.
    r = {std::max(r.x0, 0), std::max(r.y0, 0), std::min(r.x1, kGfxW), std::min(r.y1, kGfxH)};
    if (r.empty()) return;
    for (int y = r.y0; y < r.y1; ++y) {
        std::size_t at = static_cast<std::size_t>(y) * kGfxW + static_cast<std::size_t>(r.x0);
        std::transform(pc.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                       pc.pixels.begin() + static_cast<std::ptrdiff_t>(at) + (r.x1 - r.x0),
                       out.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                       [](uint8_t p) { return static_cast<uint8_t>(p & 15); });
    }
}

// Gives the cursor's bar in image pixels, or an empty box when there is none to draw. It ignores
// the Look, so the caller decides whether the cursor is in its visible phase.
CursorBox cursor_box(const Pc& pc, const Fonts& fonts) {
    int rows = std::clamp(pc.rows, 1, kMaxRows);
    if (pc.graphics || !pc.cursor_visible || pc.cx < 1 || pc.cx > kCols || pc.cy < 1 ||
        pc.cy > rows)
        return {};
    const Font& font = rows > 25 ? fonts.text50 : fonts.text25;
    // The bar is two pixel rows high: rows 13 and 14 of a 16-row cell, rows 6 and 7 of an 8-row
    // one.
    int first = font.height >= 14 ? font.height - 3 : font.height - 2;
    return {true,
            (pc.cx - 1) * font.width,
            (pc.cy - 1) * font.height + first,
            font.width,
            2,
            static_cast<uint8_t>(pc.cell(pc.cx, pc.cy).attr & 15)};
}

} // namespace plat
