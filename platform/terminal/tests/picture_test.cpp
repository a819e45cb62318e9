/*
 * Tests the picture code of the terminal front-end: sixel encoding, scaling the pixel screen down
 * or up, fitting a 4:3 picture into a grid of cells, and braille glyphs. The sixel tests encode a
 * region, then read it back with a small decoder, so they check the pixels a terminal would show
 * and not the exact bytes. The scaling tests build a source screen of colour indices, scale it
 * into a Picture and look at chosen pixels, or compare a partial scaling with a full one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc.hpp"
#include "platform/terminal/picture.hpp"

namespace {

using namespace plat::term;

// Reads a sixel image back into pixels (the subset the encoder writes: colour selections,
// repeats, carriage returns and new lines), with the colour registers it defined.
struct Decoded {
    int w = 0, h = 0;
    std::vector<int> px;
    std::vector<std::string> regs = std::vector<std::string>(16);
};

// Walks the string with one index, i, which the number lambda shares and moves past the digits it
// reads. Selecting a colour and returning to column 0 lets several passes paint the same band,
// each pass filling in its own pixels.
Decoded read_sixel(const std::string& s) {
    Decoded d;
    std::size_t i = s.find('q');
    EXPECT_EQ(s.substr(0, 2), "\x1bP");
    EXPECT_EQ(s.substr(s.size() - 2), "\x1b\\");
    auto number = [&] {
        int v = 0;
        while (i < s.size() && isdigit(static_cast<unsigned char>(s[i])))
            v = v * 10 + (s[i++] - '0');
        return v;
    };
    ++i;
    EXPECT_EQ(s[i], '"');
    ++i;
    // The raster attributes are four numbers with a separator between each: the first two give the
    // pixel aspect and are skipped, the last two are the width and height.
    number(), ++i, number(), ++i;
    d.w = number(), ++i, d.h = number();
    // -1 is no colour index, so a pixel the encoder never painted cannot pass for colour 0.
    d.px.assign(static_cast<std::size_t>(d.w * d.h), -1);
    int colour = 0, x = 0, band = 0;
    while (i < s.size() - 2) {
        char c = s[i];
        if (c == '#') {
            ++i;
            colour = number();
            if (s[i] == ';') {
                // The definition is kept from its first semicolon on, as in ";2;0;0;0". It ends at
                // the next colour, at the closing escape or at the first data character.
                std::size_t start = i;
                while (s[i] != '#' && s[i] != '\x1b' && !(s[i] >= '?' && s[i] <= '~')) ++i;
                d.regs[colour] = s.substr(start, i - start);
            }
            continue;
        }
        int repeat = 1;
        if (c == '!') {
            ++i;
            repeat = number();
            c = s[i];
        }
        ++i;
        if (c == '$')
            x = 0;
        else if (c == '-')
            x = 0, ++band;
        else if (c >= '?' && c <= '~') {
            // A data character less '?' is a mask of six rows, lowest bit on top. 'B' gives 3, so
            // in band 2 it paints rows 12 and 13 of this column.
            for (int r = 0; r < repeat; ++r, ++x)
                for (int b = 0; b < 6; ++b)
                    if ((c - '?') & (1 << b)) {
                        int y = band * 6 + b;
                        EXPECT_LT(x, d.w);
                        EXPECT_LT(y, d.h);
                        // EXPECT_LT records a failure but carries on, so this test is what keeps a
                        // bad column or row from writing outside px.
                        if (x < d.w && y < d.h)
                            d.px[static_cast<std::size_t>(y * d.w + x)] = colour;
                    }
        }
    }
    return d;
}

TEST(TerminalPicture, SixelPaintsEveryPixelOfTheRegionInItsColour) {
    Picture p;
    p.resize(37, 20);
    // The pattern mixes short runs with breaks and uses indices 0 to 15 only. At x = 4, y = 2 it
    // gives (1 + 14 + 3) % 16 = 2.
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            p.px[static_cast<std::size_t>(y * p.w + x)] =
                static_cast<uint8_t>((x / 3 + y * 7 + (x * y) % 5) % 16);
    struct Region {
        int x, y, w, h;
    };
    // Whole, a strip not a multiple of 6 rows high, one pixel, one clipped at the edge.
    for (Region r : {Region{0, 0, 37, 20}, Region{5, 7, 20, 13}, Region{36, 19, 1, 1},
                     Region{30, 15, 50, 50}}) {
        std::string out;
        append_sixel(out, p, r.x, r.y, r.w, r.h);
        Decoded d = read_sixel(out);
        // A region reaching past the picture is cut at the edge: the last one, 50 x 50 at 30,15 in
        // a picture of 37 x 20, comes out 7 wide and 5 high. The header must state this cut size.
        int w = std::min(r.w, p.w - r.x), h = std::min(r.h, p.h - r.y);
        ASSERT_EQ(d.w, w);
        ASSERT_EQ(d.h, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(d.px[static_cast<std::size_t>(y * w + x)], p.at(r.x + x, r.y + y))
                    << "at " << x << "," << y << " of region " << r.x << "," << r.y;
    }
}

TEST(TerminalPicture, SixelRegistersHoldThePcPalette) {
    Picture p;
    p.resize(1, 1);
    std::string out;
    append_sixel(out, p, 0, 0, 1, 1);
    // The picture has a single pixel, yet four registers are looked at: the encoder has to define
    // colours that the region does not use. The ";2;" selects RGB, with each part from 0 to 100.
    Decoded d = read_sixel(out);
    EXPECT_EQ(d.regs[0], ";2;0;0;0");
    EXPECT_EQ(d.regs[6], ";2;67;33;0"); // brown, not dark yellow
    EXPECT_EQ(d.regs[9], ";2;33;33;100");
    EXPECT_EQ(d.regs[15], ";2;100;100;100");
}

TEST(TerminalPicture, SixelOfAnEmptyRegionIsNothing) {
    Picture p;
    p.resize(10, 10);
    std::string out;
    // Column 10 is the first one past the right edge, and the second call has no width. Neither
    // may add even a sixel header.
    append_sixel(out, p, 10, 0, 5, 5);
    append_sixel(out, p, 0, 0, 0, 5);
    EXPECT_TRUE(out.empty());
}

TEST(TerminalPicture, RepeatsAreCompressed) {
    Picture p;
    p.resize(600, 6);
    std::string out;
    append_sixel(out, p, 0, 0, 600, 6);
    EXPECT_LT(out.size(), 400u); // one colour, one run
    // '~' is '?' plus 63, all six rows set, so one repeat covers the whole 600 x 6 picture.
    EXPECT_NE(out.find("!600~"), std::string::npos);
}

TEST(TerminalPicture, ScalingKeepsMajoritiesAndThinLines) {
    std::vector<uint8_t> src(static_cast<std::size_t>(plat::kGfxW) * plat::kGfxH, 0);
    auto set = [&](int x, int y, uint8_t c) {
        src[static_cast<std::size_t>(y) * plat::kGfxW + x] = c;
    };
    for (int y = 0; y < plat::kGfxH; ++y) set(100, y, 14); // a one-pixel vertical line
    for (int y = 0; y < 240; ++y)
        for (int x = 320; x < 640; ++x) set(x, y, 4); // a red quarter
    for (int y = 0; y < 240; ++y)
        for (int x = 320; x < 640; x += 8) set(x, y, 1); // thin blue stripes inside it
    Picture out;
    out.resize(80, 60); // 8 x 8 source pixels each
    scale_rows(src.data(), plat::kGfxW, plat::kGfxH, out, 0, 60);
    // Output column 12 takes source columns 96 to 103, which include the line at 100; column 13
    // starts at 104 and misses it.
    EXPECT_EQ(out.at(12, 30), 14); // the line survives (8 of 64 pixels)
    EXPECT_EQ(out.at(13, 30), 0);
    // This block starts at source column 400, where a stripe lies: 8 blue pixels against 56 red.
    // The same share of 8 in 64 wins over colour 0 above but loses to another colour here.
    EXPECT_EQ(out.at(50, 10), 4); // red outnumbers the blue stripes
    EXPECT_EQ(out.at(50, 40), 0);
    // Rows outside the range asked for are left alone.
    Picture part;
    part.resize(80, 60);
    // Colour 9 does not occur in the source, so a row still holding it was not written. The row
    // range is half-open: row 10 is scaled, row 20 is not.
    std::fill(part.px.begin(), part.px.end(), 9);
    scale_rows(src.data(), plat::kGfxW, plat::kGfxH, part, 10, 20);
    EXPECT_EQ(part.at(50, 9), 9);
    EXPECT_EQ(part.at(50, 10), 4);
    EXPECT_EQ(part.at(50, 20), 9);
}

TEST(TerminalPicture, FitKeepsFourToThree) {
    struct FitCase {
        int cols, rows, cw, ch, sx, sy, w, h;
    };
    // The columns are the grid in cells, the shape of a cell, the picture pixels in a cell, then
    // the size wanted. In the first case 25 rows of 2 give a height of 50, and 50 * 4 / 3 rounds
    // to 67. In the fourth, 24 rows of 20 are 480 high, so 640 wide, which is 64 cells of 10.
    const FitCase cases[] = {
        {80, 25, 1, 2, 1, 2, 67, 50},   // half-blocks, height-limited
        {80, 50, 1, 2, 1, 2, 80, 60},   // half-blocks, width-limited
        {80, 25, 1, 2, 2, 4, 133, 100}, // braille
        {80, 24, 10, 20, 1, 1, 64, 24}, // one pixel a cell, cells of 10 x 20
        {1, 1, 1, 2, 1, 2, 1, 1},       // tiny: never zero
    };
    for (const auto& c : cases) {
        Fit f = fit_4_3(c.cols, c.rows, c.cw, c.ch, c.sx, c.sy);
        EXPECT_EQ(f.w, c.w) << c.cols << "x" << c.rows;
        EXPECT_EQ(f.h, c.h) << c.cols << "x" << c.rows;
    }
}

TEST(TerminalPicture, BrailleDots) {
    // The mask counts down the left column and then down the right one. Unicode numbers the bottom
    // dots last, so bit 3 becomes 0x40 and bit 4 becomes 0x08: the bits have to be rearranged, not
    // just added to U+2800.
    EXPECT_EQ(braille(0), U'\u2800');
    EXPECT_EQ(braille(0x01), U'\u2801'); // top left
    EXPECT_EQ(braille(0x08), U'\u2840'); // bottom left
    EXPECT_EQ(braille(0x10), U'\u2808'); // top right
    EXPECT_EQ(braille(0xFF), U'\u28FF');
}

} // namespace

// A change scaled again only where it touches gives the picture a whole scaling gives, on
// pictures smaller, as large as and larger than the pixel screen.
TEST(TerminalPicture, ScalingAChangedRectangleMatchesScalingItAll) {
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{80, 60}, {67, 50}, {133, 100}, {397, 298}, {640, 480}, {800, 600}};
    struct Rect {
        int x0, y0, x1, y1;
    };
    // Ends are exclusive. The rectangles include the first and last pixel of the screen, a full
    // row, a full column and odd-sized blocks that do not line up with the scaled pixels.
    const Rect rects[] = {{0, 0, 1, 1},       {639, 479, 640, 480}, {300, 200, 341, 237},
                          {0, 241, 640, 242}, {77, 0, 78, 480},     {5, 7, 13, 9}};
    std::vector<uint8_t> src(static_cast<std::size_t>(plat::kGfxW) * plat::kGfxH);
    uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 24; };
    // About two thirds of the pixels are 0 and the others random, so thin detail on an empty
    // ground is common. The fixed seed makes each run use the same screen.
    for (auto& p : src) p = static_cast<uint8_t>(next() % 3 == 0 ? next() & 15 : 0);
    for (const Size& sz : sizes) {
        for (const Rect& r : rects) {
            std::vector<uint8_t> changed = src;
            for (int y = r.y0; y < r.y1; ++y)
                for (int x = r.x0; x < r.x1; ++x)
                    changed[static_cast<std::size_t>(y) * plat::kGfxW + x] =
                        static_cast<uint8_t>(1 + (x + y) % 15);
            Picture part, whole;
            part.resize(sz.w, sz.h);
            whole.resize(sz.w, sz.h);
            scale_rows(src.data(), plat::kGfxW, plat::kGfxH, part, 0, sz.h);
            // Maps the changed source rows to the output rows that depend on them, and likewise
            // for columns. A span too small would leave old pixels in part, which already holds
            // the scaling of the unchanged source.
            Span rows = touched(r.y0, r.y1, plat::kGfxH, sz.h);
            Span cols = touched(r.x0, r.x1, plat::kGfxW, sz.w);
            scale_rect(changed.data(), plat::kGfxW, plat::kGfxH, part, rows.first, rows.end,
                       cols.first, cols.end);
            scale_rows(changed.data(), plat::kGfxW, plat::kGfxH, whole, 0, sz.h);
            EXPECT_EQ(part.px, whole.px)
                << sz.w << " x " << sz.h << ", rectangle at " << r.x0 << "," << r.y0;
            // Without this, a touched that returned the whole picture would pass the comparison
            // above.
            EXPECT_LT(static_cast<long>(rows.end - rows.first) * (cols.end - cols.first),
                      static_cast<long>(sz.w) * sz.h)
                << sz.w << " x " << sz.h; // not all of it
        }
    }
}
