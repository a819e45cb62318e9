/*
 * Checks, pixel by pixel, the pictures drawn from a Pc and the fonts used for them. A text screen
 * becomes a 640 by 400 picture of colour numbers by way of a font and each cell's attribute; the
 * pixel screen becomes one of 640 by 480. Machine state is set directly, and a Look says which
 * phase the blink and the cursor are in, so no clock is involved. The tests of partial drawing
 * change the machine, redraw part of an old picture and compare it with a complete new one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/font_file.hpp"
#include "platform/render/render.hpp"

namespace plat {
namespace {

// Loads the fonts on the first call and keeps them for the rest of the run. If loading fails, the
// test that asked first is marked as failed and the empty set is kept for later callers too.
const Fonts& console_fonts() {
    static const Fonts fonts = [] {
        std::string error;
        auto f = load_fonts(error);
        if (!f) ADD_FAILURE() << error << " (built in from console-data)";
        return f ? *f : Fonts{};
    }();
    return fonts;
}

// Counts the set pixels of one glyph; the full block in a font of 8 by 16 gives 128.
int lit(const Font& f, uint8_t b) {
    int n = 0;
    for (int y = 0; y < f.height; ++y)
        for (int x = 0; x < f.width; ++x) n += f.pixel(b, x, y);
    return n;
}

// Pixels are stored row by row, one byte each. The index is not checked, so the point must lie
// inside the picture.
uint8_t at(const IndexedImage& img, int x, int y) {
    return img.pixels[static_cast<std::size_t>(y * img.width + x)];
}

TEST(Fonts, BothScreensHaveAGlyphForEveryByte) {
    const Fonts& f = console_fonts();
    ASSERT_EQ(f.text25.height, 16);
    ASSERT_EQ(f.text50.height, 8);
    for (const Font* font : {&f.text25, &f.text50}) {
        EXPECT_EQ(lit(*font, 219), 8 * font->height); // █
        // Bytes 0, 32 and 255 are left out, as they are blank in this code page.
        for (int b = 1; b < 255; ++b) {
            if (b == 32) continue;
            EXPECT_GT(lit(*font, static_cast<uint8_t>(b)), 0) << b;
        }
    }
}

TEST(Fonts, GlyphsTheSmallFontLacksAreTheTallOnesHalved) {
    // A small font whose only glyph is 'A': every other byte comes from the tall font.
    Font tall = console_fonts().text25, small;
    // One glyph of eight rows, one byte per row, with every bit set. The has table marks 'A' as
    // the only byte present, so 'A' must keep its 64 pixels instead of being made from the tall
    // font.
    small.width = 8, small.height = 8, small.row_bytes = 1, small.glyph_bytes = 8;
    small.bitmap.assign(8, 0xFF);
    small.glyph['A'] = 0, small.has['A'] = true;
    Fonts f = make_fonts(tall, &small);
    EXPECT_EQ(lit(f.text50, 'A'), 64);
    // Each row of the small glyph joins two rows of the tall one, and a pixel is set if either of
    // them has it; thin horizontal strokes would vanish if every second row were dropped.
    for (uint8_t b : {uint8_t{'B'}, uint8_t{155}, uint8_t{220}})
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(f.text50.pixel(b, x, y),
                          tall.pixel(b, x, 2 * y) || tall.pixel(b, x, 2 * y + 1))
                    << int{b} << " " << x << "," << y;
    // Without a small font at all, the same.
    Fonts g = make_fonts(tall, nullptr);
    // A complete font comes out even so: 256 glyphs of eight one-byte rows.
    EXPECT_EQ(g.text50.bitmap.size(), 256u * 8);
    // The upper half block fills 8 of the 16 tall rows, which become 4 rows of 8 pixels.
    EXPECT_EQ(lit(g.text50, 223), 32); // ▀: the top half
}

TEST(Render, TextCellsInTheirColoursBlinkAndCursor) {
    Pc pc;
    pc.cell(1, 1) = {219, 0x1E};   // yellow █ on blue
    pc.cell(2, 1) = {' ', 0x4F};   // red background
    pc.cell(3, 1) = {219, 0x9A};   // blinking light green on blue
    pc.cell(80, 25) = {219, 0xF5}; // background 7 with blink: the background is only 3 bits
    // The cursor is put on the cell with attribute 0x4F, so its lines show as 15 against a
    // background of 4.
    pc.cx = 2, pc.cy = 1;
    IndexedImage img;
    // The expected colours follow from the attributes. Cell 3 has 0x9A: blink, background 1 and
    // text 10, so it shows 10 in the visible phase and 1 in the other. The cursor lines are 15 or
    // 4 whatever the blink phase is.
    struct Case {
        Look look;
        uint8_t blink_cell, cursor_line, above_cursor;
    } cases[] = {
        {{true, false}, 10, 4, 4},
        {{false, false}, 1, 4, 4},
        {{true, true}, 10, 15, 4},
        {{false, true}, 1, 15, 4},
    };
    for (const auto& c : cases) {
        render(pc, console_fonts(), c.look, img);
        ASSERT_EQ(img.width, 640);
        ASSERT_EQ(img.height, 400);
        EXPECT_EQ(at(img, 0, 0), 14);
        EXPECT_EQ(at(img, 7, 15), 14);
        EXPECT_EQ(at(img, 8, 0), 4);
        EXPECT_EQ(at(img, 16 + 3, 8), c.blink_cell);
        EXPECT_EQ(at(img, 8 + 4, 13), c.cursor_line); // scan lines 13 and 14 of the cell
        EXPECT_EQ(at(img, 8 + 4, 14), c.cursor_line);
        EXPECT_EQ(at(img, 8 + 4, 12), c.above_cursor);
        EXPECT_EQ(at(img, 8 + 4, 15), 4);
        // This is the last pixel of the picture, in the cell with 0xF5. Its top bit means blink,
        // so the background is 7, not 15, and the text colour is 5.
        EXPECT_EQ(at(img, 639, 399), c.look.blink_on ? 5 : 7);
    }
    // A hidden cursor is not drawn even when the look has it in its visible phase.
    pc.cursor_visible = false;
    render(pc, console_fonts(), {true, true}, img);
    EXPECT_EQ(at(img, 12, 13), 4);
}

TEST(Render, FiftyRowsAndTheCursorInTheSmallFont) {
    Pc pc;
    pc.TEXTMODE(kStartMode + kFont8x8);
    pc.cell(1, 50) = {219, 0x0C};
    pc.cx = 1, pc.cy = 50;
    IndexedImage img;
    render(pc, console_fonts(), {true, true}, img);
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 400);
    // Row 50 starts at pixel row 49 * 8 = 392, so the full block covers rows 392 to 399.
    EXPECT_EQ(at(img, 0, 392), 12);
    EXPECT_EQ(at(img, 7, 399), 12);
    // With a full block the cursor has the same colour as the glyph and cannot be told apart, so
    // the cell is made blank before the cursor lines are checked.
    pc.cell(1, 50) = {' ', 0x0C};
    render(pc, console_fonts(), {true, true}, img);
    EXPECT_EQ(at(img, 3, 392 + 5), 0);
    EXPECT_EQ(at(img, 3, 392 + 6), 12); // scan lines 6 and 7
    EXPECT_EQ(at(img, 3, 392 + 7), 12);
}

// The front-ends that draw the cursor themselves (the browser's page) take its place from
// cursor_box: exactly the pixels render changes for it, in the cursor cell's foreground.
TEST(Render, CursorBoxIsWhatRenderDrawsForTheCursor) {
    struct Case {
        int mode, cx, cy;
        bool visible, graphics;
        CursorBox want;
    } cases[] = {
        {kStartMode, 2, 1, true, false, {true, 8, 13, 8, 2, 15}},
        {kStartMode, 80, 25, true, false, {true, 632, 397, 8, 2, 15}},
        {kStartMode + kFont8x8, 1, 50, true, false, {true, 0, 398, 8, 2, 12}},
        {kStartMode, 2, 1, false, false, {}},
        {kStartMode, 0, 1, true, false, {}},
        {kStartMode, 81, 1, true, false, {}},
        {kStartMode, 1, 26, true, false, {}},
        {kStartMode, 2, 1, true, true, {}},
    };
    for (const auto& c : cases) {
        Pc pc;
        pc.TEXTMODE(c.mode);
        pc.cell(2, 1) = {' ', 0x4F};
        pc.cell(80, 25) = {'_', 0x1F};
        pc.cell(1, 50) = {' ', 0x0C};
        pc.cx = c.cx, pc.cy = c.cy, pc.cursor_visible = c.visible;
        // The place is set again after INITGRAPH so that a valid position is there, and graphics
        // mode alone accounts for the missing box.
        if (c.graphics) pc.INITGRAPH(), pc.cx = c.cx, pc.cy = c.cy;
        CursorBox box = cursor_box(pc, console_fonts());
        EXPECT_EQ(box, c.want) << c.cx << "," << c.cy;
        IndexedImage off, on;
        render(pc, console_fonts(), {true, false}, off);
        render(pc, console_fonts(), {true, true}, on);
        ASSERT_EQ(off.pixels.size(), on.pixels.size());
        for (int y = 0; y < on.height; ++y)
            for (int x = 0; x < on.width; ++x) {
                // Inside the box the picture with the cursor must have the box's colour, and
                // everywhere else it must equal the picture without it. A box too large or too
                // small by one pixel line would fail.
                bool inside =
                    box.shown && x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
                ASSERT_EQ(at(on, x, y), inside ? box.colour : at(off, x, y)) << x << "," << y;
            }
    }
}

TEST(Render, GraphicsAreThePixelScreen) {
    Pc pc;
    pc.INITGRAPH();
    pc.PUTPIXEL(0, 0, 12);
    pc.PUTPIXEL(639, 479, 9);
    IndexedImage img;
    // The look asks for a visible cursor, but the pixel screen has neither cursor nor blink, so
    // the pixels come through unchanged.
    render(pc, console_fonts(), {false, true}, img);
    ASSERT_EQ(img.width, 640);
    ASSERT_EQ(img.height, 480);
    EXPECT_EQ(at(img, 0, 0), 12);
    EXPECT_EQ(at(img, 639, 479), 9);
    EXPECT_EQ(at(img, 1, 0), 0);
    EXPECT_FALSE(screen_blinks(pc));
}

// Drawing again only the rows that changed gives the picture of the whole screen.
TEST(Render, RowsDrawnAgainMatchTheWholePicture) {
    const Fonts& f = console_fonts();
    for (int rows : {25, 50}) {
        Pc pc;
        pc.fe = nullptr;
        pc.rows = rows;
        // Fills the screen with varied glyphs and colours so that a cell drawn in the wrong place
        // shows up. The mask 0x7F keeps the blink bit clear, which leaves the one cell set further
        // down as the only blinking one.
        for (int y = 1; y <= rows; ++y)
            for (int x = 1; x <= kCols; ++x)
                pc.cell(x, y) =
                    Cell{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 13 & 0x7F)};
        pc.cx = 10, pc.cy = 3;
        IndexedImage img, whole, before;
        render(pc, f, {true, true}, img);
        before = img;
        pc.cell(4, 3) = Cell{'X', 0x9E}; // a blinking cell in the cursor's row
        pc.cell(80, rows) = Cell{219, 0x4F};
        pc.cx = 1, pc.cy = 7;
        Look look{true, true}; // the same phases: only the rows changed are drawn again
        // Rows count from 1 and the end is exclusive. Row 3 holds both the changed cell and the
        // place the cursor has left, row 7 its new place, and the last row the other changed cell.
        // Missing the old place would leave a stale cursor in the picture.
        for (int r : {3, 7, rows}) render_rows(pc, f, look, img, r, r + 1);
        render_rows(pc, f, look, img, 1, 1); // no rows
        render(pc, f, look, whole);
        EXPECT_EQ(img.pixels, whole.pixels) << rows;

        // Only the cells that changed, the cursor's old and new cells among them.
        IndexedImage cells = before;
        struct Span {
            int row, c0, c1;
        };
        // Columns follow the same rule as rows, so {3, 4, 5} is the single cell at column 4 of row
        // 3. These four cells are all that differs between the two pictures.
        for (Span s : {Span{3, 4, 5}, Span{3, 10, 11}, Span{7, 1, 2}, Span{rows, 80, 81}})
            render_rows(pc, f, look, cells, s.row, s.row + 1, s.c0, s.c1);
        render_rows(pc, f, look, cells, 1, rows + 1, 5, 5); // no columns
        EXPECT_EQ(cells.pixels, whole.pixels) << rows;
        // A span leaves the cells beside it as they were, changed or not.
        IndexedImage part = before;
        render_rows(pc, f, look, part, 3, 4, 4, 5);
        const int ch = rows == 25 ? 16 : 8;
        // Compares one cell in two pictures; col and row count from 1, and ch is the height of a
        // cell in pixels.
        auto same_cell = [&](const IndexedImage& a, const IndexedImage& b, int col, int row) {
            for (int y = (row - 1) * ch; y < row * ch; ++y)
                for (int x = (col - 1) * 8; x < col * 8; ++x)
                    if (a.pixels[static_cast<std::size_t>(y * 640 + x)] !=
                        b.pixels[static_cast<std::size_t>(y * 640 + x)])
                        return false;
            return true;
        };
        EXPECT_TRUE(same_cell(part, whole, 4, 3)) << rows;
        // Confirms that this cell really differs between the old and the new picture; otherwise
        // the check after it would prove nothing.
        EXPECT_FALSE(same_cell(before, whole, 10, 3)) << rows << ": the cursor left that cell";
        EXPECT_TRUE(same_cell(part, before, 10, 3)) << rows << ": outside the span, kept";
        EXPECT_NE(part.pixels, whole.pixels) << rows;
        // Ten rows of 8 pixels fit neither the 25-row nor the 50-row screen, both of which are 400
        // pixels high.
        IndexedImage other{kCols * 8, 10 * 8, std::vector<uint8_t>(kCols * 8 * 10 * 8, 9)};
        render_rows(pc, f, look, other, 1, rows + 1);
        EXPECT_TRUE(std::all_of(other.pixels.begin(), other.pixels.end(), [](uint8_t p) {
            return p == 9;
        })) << "a picture of another size is left alone";
    }
}

// Drawing again only a rectangle of the pixel screen gives that part of the whole picture and
// keeps the rest.
TEST(Render, RectangleDrawnAgainMatchesTheWholePicture) {
    Pc pc;
    pc.fe = nullptr;
    pc.graphics = true;
    for (std::size_t i = 0; i < pc.pixels.size(); ++i) pc.pixels[i] = static_cast<uint8_t>(i % 13);
    IndexedImage old;
    render(pc, console_fonts(), {}, old);
    // A second pattern, unlike the first, tells redrawn pixels from old ones. The bits of 0x30 lie
    // above the sixteen colours, so drawing a part has to treat them in the same way as drawing
    // the whole.
    for (std::size_t i = 0; i < pc.pixels.size(); ++i)
        pc.pixels[i] = static_cast<uint8_t>((i * 7 + i / kGfxW) % 16 | 0x30);
    IndexedImage whole;
    render(pc, console_fonts(), {}, whole);
    // Corners are x0, y0, x1, y1 with the far edges exclusive. Some rectangles reach past the
    // screen and must be cut to it; one has no width and the last has its left edge beyond its
    // right, and neither may change a pixel.
    const GfxRect rects[] = {{10, 20, 74, 84},     {0, 0, kGfxW, kGfxH}, {-5, -5, 3, 2},
                             {600, 470, 700, 900}, {639, 0, 640, 480},   {30, 30, 30, 90},
                             {50, 60, 40, 70}};
    for (const GfxRect& r : rects) {
        IndexedImage img = old;
        render_rect(pc, r, img);
        ASSERT_EQ(img.pixels.size(), whole.pixels.size());
        // Differences are counted so that a bad rectangle gives one message and not one for each
        // of its pixels.
        int wrong = 0;
        for (int y = 0; y < kGfxH; ++y)
            for (int x = 0; x < kGfxW; ++x) {
                bool inside = x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
                wrong += at(img, x, y) != at(inside ? whole : old, x, y);
            }
        EXPECT_EQ(wrong, 0) << r.x0 << "," << r.y0 << " " << r.x1 << "," << r.y1;
    }
    IndexedImage other{kCols * 8, 25 * 16, std::vector<uint8_t>(kCols * 8 * 25 * 16, 9)};
    render_rect(pc, {0, 0, kGfxW, kGfxH}, other);
    // This picture has the right size, so the only reason to leave it alone is that the machine is
    // no longer in graphics mode.
    IndexedImage text = old;
    pc.graphics = false;
    render_rect(pc, {0, 0, kGfxW, kGfxH}, text);
    EXPECT_TRUE(std::all_of(other.pixels.begin(), other.pixels.end(), [](uint8_t p) {
        return p == 9;
    })) << "a picture of another size is left alone";
    EXPECT_EQ(text.pixels, old.pixels) << "the text screen has no pixel screen to draw";
}

TEST(Look, PhasesOfTheBlinkAndTheCursor) {
    struct Case {
        uint64_t ns;
        bool blink_on, cursor_on;
        uint64_t next;
    } cases[] = {
        {0, true, true, kCursorHalfNs},
        {kCursorHalfNs - 1, true, true, 1},
        {kCursorHalfNs, true, false, kBlinkHalfNs - kCursorHalfNs},
        {kBlinkHalfNs, false, true, kCursorHalfNs},
        {kBlinkHalfNs + kCursorHalfNs, false, false, kCursorHalfNs},
        {2 * kBlinkHalfNs + 5, true, true, kCursorHalfNs - 5},
    };
    for (const auto& c : cases) {
        Look l = look_at(c.ns);
        EXPECT_EQ(l.blink_on, c.blink_on) << c.ns;
        EXPECT_EQ(l.cursor_on, c.cursor_on) << c.ns;
        EXPECT_EQ(next_look_change(c.ns), c.next) << c.ns;
    }
    Pc pc;
    EXPECT_FALSE(screen_blinks(pc));
    // One cell with the top attribute bit set is enough for the screen to count as blinking, even
    // though it holds only a space.
    pc.cell(80, 25).attr = 0x87;
    EXPECT_TRUE(screen_blinks(pc));
}

} // namespace
} // namespace plat
