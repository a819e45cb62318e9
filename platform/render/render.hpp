// The picture the emulated PC shows: its text screen drawn with a bitmap font in the VGA
// palette, or its pixel screen. One pure function, so snapshots, the window and the browser
// show the very same pixels.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/pc.hpp"
#include "platform/render/font.hpp"

namespace plat {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The 16 colours of the standard VGA palette, by colour number.
extern const std::array<Rgb, 16> kVgaPalette;

// A picture of colour numbers 0..15, one byte a pixel, row by row.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The 8 x 16 font of the 25-row screen and the 8 x 8 one of the 50-row screen, both with a
// glyph for each of the 256 bytes.
struct Fonts {
    Font text25;
    Font text50;
};

// Glyphs that the 8 x 8 font lacks (or all of them, without one) are the 8 x 16 ones with
// their rows taken in pairs.
Fonts make_fonts(const Font& f8x16, const Font* f8x8);

// Blink phases, as a VGA card shows them at 70 frames a second: blinking text changes every
// 16 frames, the cursor every 8.
inline constexpr uint64_t kCursorHalfNs = 114'285'714;
inline constexpr uint64_t kBlinkHalfNs = 2 * kCursorHalfNs;

struct Look {
    bool blink_on = true;   // blinking cells show their character
    bool cursor_on = false; // the cursor is drawn
};

// The phases at ns after the screen was switched on.
Look look_at(uint64_t ns);
// Nanoseconds from ns to the next change of either phase.
uint64_t next_look_change(uint64_t ns);
// Whether a cell on the text screen blinks, so that the picture changes with the phase.
bool screen_blinks(const Pc& pc);

// Where the cursor is drawn on the text screen's picture: w x h pixels from (x, y), in colour.
struct CursorBox {
    bool shown = false; // the PC shows a cursor on a cell of the screen
    int x = 0, y = 0, w = 0, h = 0;
    uint8_t colour = 0;
    bool operator==(const CursorBox&) const = default;
};
// The cursor as render draws it when look.cursor_on; not shown in graphics mode.
CursorBox cursor_box(const Pc& pc, const Fonts& fonts);

// The 640 x 480 pixel screen in graphics mode; otherwise the text screen at 640 x 400 (25 rows
// of 8 x 16 or 50 rows of 8 x 8), blinking cells as look says, and the cursor, when the PC
// shows one and look.cursor_on, as two scan lines near the bottom of its cell in the cell's
// foreground colour. out's storage is reused.
void render(const Pc& pc, const Fonts& fonts, Look look, IndexedImage& out);

// Text rows from..to-1 (1-based) of the same picture drawn again into out, which holds the
// picture of this screen size already, in columns col0..col1-1 (1-based) of those rows; the
// rest of out is kept. In graphics mode, or when out is of another size, it does nothing. A
// front-end that knows which rows or cells changed draws only those.
void render_rows(const Pc& pc, const Fonts& fonts, Look look, IndexedImage& out, int from, int to,
                 int col0 = 1, int col1 = kCols + 1);

// The pixel screen's rectangle r (clipped to the screen) drawn again into out, which holds the
// 640 x 480 picture already; the rest of out is kept. In text mode, or when out is of another
// size, it does nothing. A front-end that takes the pixel screen's changed rectangles draws
// only those.
void render_rect(const Pc& pc, GfxRect r, IndexedImage& out);

// The status line (Pc::status) as a strip of its own, for a front-end to show below the
// picture: one row of up to 80 cells in the 8 x 8 font, colour kStatusFore on kStatusBack,
// with kStatusPad rows of background above and below (640 x 12 pixels). out's storage is
// reused.
inline constexpr uint8_t kStatusFore = 0, kStatusBack = 7;
inline constexpr int kStatusPad = 2;
void render_status(std::string_view cp437, const Fonts& fonts, IndexedImage& out);

} // namespace plat
