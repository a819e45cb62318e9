#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/window/cells.hpp"

namespace {

using plat::Cell;
using plat::kCols;
using plat::win::blocks;
using plat::win::CellBlock;
using plat::win::CellSpan;
using plat::win::changed_cells;
using plat::win::RowSpans;
using plat::win::TextFrame;
using plat::win::widen;

constexpr int kRows = 25;
using Screen = std::array<Cell, kCols * kRows>;

Cell& at(Screen& s, int col, int row) {
    return s[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
}

std::string spans_text(const RowSpans& s) {
    std::string t;
    for (int r = 1; r <= kRows; ++r)
        if (s[static_cast<std::size_t>(r)].c1 > s[static_cast<std::size_t>(r)].c0)
            t += std::to_string(r) + ":" + std::to_string(s[static_cast<std::size_t>(r)].c0) + "-" +
                 std::to_string(s[static_cast<std::size_t>(r)].c1) + " ";
    return t;
}

// A screen with a blinking word on row 3 (columns 11..13) and a glyph on row 10.
Screen base() {
    Screen s{};
    for (int c = 11; c <= 13; ++c) at(s, c, 3) = {'A', 0x8E};
    at(s, 40, 10) = {'X', 0x07};
    return s;
}

TEST(WindowCells, OnlyTheCellsThatLookDifferentAreDrawnAgain) {
    const Screen a = base();
    Screen moved = base();
    at(moved, 5, 20) = {'Y', 0x07};
    at(moved, 70, 20) = {'Z', 0x07};
    Screen recoloured = base();
    at(recoloured, 40, 10).attr = 0x1F;
    struct Case {
        const char* what;
        const Screen& now;
        bool blink_was, blink_now;
        bool cur_was, cur_now;
        int cx_was, cy_was, cx_now, cy_now;
        std::string want;
    };
    const Case cases[] = {
        {"nothing", a, true, true, true, true, 1, 1, 1, 1, ""},
        {"the cursor's phase", a, true, true, true, false, 7, 4, 7, 4, "4:6-7 "},
        {"the cursor appears", a, true, true, false, true, 7, 4, 7, 4, "4:6-7 "},
        {"the cursor moves", a, true, true, true, true, 7, 4, 9, 5, "4:6-7 5:8-9 "},
        {"a hidden cursor moves", a, true, true, false, false, 7, 4, 9, 5, ""},
        {"a cursor off the screen", a, true, true, false, true, 81, 4, 81, 4, ""},
        {"the blink's phase", a, true, false, false, false, 1, 1, 1, 1, "3:10-13 "},
        {"two glyphs on a row", moved, true, true, false, false, 1, 1, 1, 1, "20:4-70 "},
        {"a new colour", recoloured, true, true, false, false, 1, 1, 1, 1, "10:39-40 "},
    };
    for (const Case& c : cases) {
        TextFrame was{a.data(), kRows, c.blink_was, c.cur_was, c.cx_was, c.cy_was};
        TextFrame now{c.now.data(), kRows, c.blink_now, c.cur_now, c.cx_now, c.cy_now};
        EXPECT_EQ(spans_text(changed_cells(was, now)), c.want) << c.what;
    }
}

} // namespace

// Spans become rectangles: equal spans of rows one below the other are one, any other
// difference (another span, a row without one between) starts another.
TEST(WindowCells, EqualSpansOfAdjacentRowsMakeOneRectangle) {
    RowSpans spans{};
    spans[1] = {0, 80};
    spans[3] = {2, 5};
    spans[4] = {2, 5};
    spans[5] = {2, 5};
    spans[6] = {2, 6};
    spans[8] = {7, 8};
    spans[9] = {7, 8};
    const std::vector<CellBlock> want = {{1, 2, 0, 80}, {3, 6, 2, 5}, {6, 7, 2, 6}, {8, 10, 7, 8}};
    EXPECT_EQ(blocks(spans, 25), want);
    // Rows past the screen's are not looked at.
    EXPECT_EQ(blocks(spans, 8),
              (std::vector<CellBlock>{{1, 2, 0, 80}, {3, 6, 2, 5}, {6, 7, 2, 6}, {8, 9, 7, 8}}));
    EXPECT_TRUE(blocks(RowSpans{}, 50).empty());
}

// Widening joins two spans into the one over both; an empty span (c1 <= c0, wherever it lies)
// adds nothing, so the window's phases can be merged into what it draws.
TEST(WindowCells, WideningCoversBothSpansAndIgnoresEmptyOnes) {
    struct Case {
        CellSpan a, b, want;
    };
    for (Case c : {Case{{3, 5}, {10, 12}, {3, 12}}, Case{{10, 12}, {3, 5}, {3, 12}},
                   Case{{0, 0}, {7, 9}, {7, 9}}, Case{{7, 9}, {40, 40}, {7, 9}},
                   Case{{2, 20}, {4, 6}, {2, 20}}, Case{{5, 5}, {1, 1}, {5, 5}}}) {
        CellSpan got = widen(c.a, c.b);
        EXPECT_EQ(got.c0, c.want.c0) << c.a.c0 << "-" << c.a.c1 << " " << c.b.c0 << "-" << c.b.c1;
        EXPECT_EQ(got.c1, c.want.c1) << c.a.c0 << "-" << c.a.c1 << " " << c.b.c0 << "-" << c.b.c1;
    }
}
