#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/pc.hpp"
#include "platform/terminal/fit.hpp"
#include "platform/terminal/look.hpp"

namespace {

using plat::Cell;
using plat::term::Room;

// A 25-row text screen may lack one row, so 80 x 24 gives LastRowOff, but a 50-row screen in 80 x
// 49 is TooSmall. One missing column is too many in either case. Graphics asks for far less: 20 x
// 5 is Whole.
TEST(TerminalFit, RoomForEachScreen) {
    struct Caso {
        bool graphics;
        int pc_rows, cols, rows;
        Room want;
    } casos[] = {
        {false, 25, 80, 25, Room::Whole},      {false, 25, 120, 40, Room::Whole},
        {false, 25, 80, 24, Room::LastRowOff}, {false, 25, 100, 24, Room::LastRowOff},
        {false, 25, 79, 24, Room::TooSmall},   {false, 25, 80, 23, Room::TooSmall},
        {false, 25, 79, 25, Room::TooSmall},   {false, 50, 80, 49, Room::TooSmall},
        {false, 50, 80, 24, Room::TooSmall},   {false, 50, 80, 50, Room::Whole},
        {true, 25, 20, 5, Room::Whole},        {true, 25, 0, 0, Room::TooSmall},
    };
    for (const auto& c : casos)
        EXPECT_EQ(plat::term::room_for(c.graphics, c.pc_rows, c.cols, c.rows), c.want)
            << c.pc_rows << " rows in " << c.cols << " x " << c.rows;
}

TEST(TerminalFit, WhatCountsAsVisible) {
    struct Caso {
        Cell cell;
        bool visible;
    } casos[] = {
        {{' ', 0x07}, false}, {{0, 0x0F}, false},  {{255, 0x07}, false},
        {{'A', 0x00}, false},                                           // black on black
        {{219, 0x00}, false},                                           // a black block on black
        {{'A', 0x07}, true},  {{219, 0x01}, true}, {{' ', 0x10}, true}, // a blue background
        {{'x', 0x77}, true},                                            // grey on grey: a grey cell
        {{'x', 0x8F}, true},                                            // blinking white
    };
    for (const auto& c : casos) {
        Cell row[plat::kCols];
        // The cell goes in the last column, so a scan that stopped short of the full width would
        // miss it.
        row[plat::kCols - 1] = c.cell;
        EXPECT_EQ(plat::term::cells_visible(row, plat::kCols), c.visible)
            << int(c.cell.ch) << " attr " << int(c.cell.attr);
    }
}

// Rows 1 to 24 hold grey blocks and row 25 is blank. A 24-row terminal loses only the blank row,
// so the picture is whole; 23 rows would also lose row 24. One '?' at column 80 of row 25 then
// makes 24 rows too few.
TEST(TerminalFit, TheLastRowDecidesOnATerminalARowShort) {
    plat::Pc pc;
    pc.rows = 25;
    for (auto& c : pc.cells) c = {219, 0x07};
    for (int x = 1; x <= plat::kCols; ++x) pc.cell(x, 25) = {' ', 0x07};
    EXPECT_TRUE(plat::term::shows_whole_picture(pc, 80, 24));
    EXPECT_TRUE(plat::term::shows_whole_picture(pc, 80, 25));
    EXPECT_FALSE(plat::term::shows_whole_picture(pc, 80, 23));
    pc.cell(80, 25) = {'?', 0x07};
    EXPECT_FALSE(plat::term::shows_whole_picture(pc, 80, 24));
    EXPECT_TRUE(plat::term::shows_whole_picture(pc, 80, 25));
}

// Without UTF-8 each kind of stage cell keeps a character of its own: floor, walls and water
// are all full blocks told apart by colour.
TEST(TerminalLook, EachKindOfCellHasItsOwnStandIn) {
    struct Caso {
        const char* kind;
        uint8_t ch;
        int fg;
        char want;
    } casos[] = {
        {"floor", 219, 0, ' '},   {"wall", 219, 7, '#'},   {"water", 219, 1, '~'},
        {"figure", 1, 14, '@'},   {"cannon", 'o', 7, 'o'}, {"suit", 't', 7, 't'},
        {"mystery", '?', 7, '?'}, {"ball", '*', 7, '*'},
    };
    std::set<char> seen;
    for (const auto& c : casos) {
        EXPECT_EQ(plat::term::ascii_stand_in(c.ch, c.fg), c.want) << c.kind;
        EXPECT_TRUE(seen.insert(plat::term::ascii_stand_in(c.ch, c.fg)).second) << c.kind;
    }
    // Blocks of any two colours differ, and are printable ASCII.
    std::set<char> blocks;
    for (int fg = 0; fg < 16; ++fg) {
        char c = plat::term::ascii_stand_in(219, fg);
        EXPECT_TRUE(c >= 32 && c < 127) << fg;
        blocks.insert(c);
    }
    EXPECT_EQ(blocks.size(), 16u);
    // Any other glyph is its one stand-in whatever its colour.
    for (int ch = 0; ch < 256; ++ch) {
        if (ch == 219) continue;
        for (int fg : {0, 7, 15})
            EXPECT_EQ(plat::term::ascii_stand_in(static_cast<uint8_t>(ch), fg),
                      plat::term::kAsciiFallback[static_cast<std::size_t>(ch)]);
    }
}

} // namespace
