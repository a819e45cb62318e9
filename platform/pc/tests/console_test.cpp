// The text screen: attributes, writing, the cursor and its window, line input.
#include <gtest/gtest.h>

#include "platform/pc/tests/support.hpp"

using namespace plat;
using namespace plat::pc_tests;

// ---------------------------------------------------------------- attributes

TEST_F(PcTest, ColoursMakeVgaAttributes) {
    struct Case {
        int background, text;
        uint8_t attr;
    };
    // The low four bits hold the text colour, the next three the background and the top bit the
    // blink. For {2, 32}: 2 gives 0x20, 32 mod 16 gives 0, and blink adds 0x80, making 0xA0.
    const Case cases[] = {
        {0, 7, 0x07},  {1, 14, 0x1E}, {7, 15, 0x7F}, {8, 1, 0x01}, // the background keeps c mod 8
        {15, 4, 0x74}, {0, 16, 0x80}, // 16 and up blink in colour c mod 16
        {0, 20, 0x84}, {2, 32, 0xA0}, {0, 31, 0x8F},
    };
    for (const auto& c : cases) {
        pc.TEXTBACKGROUND(c.background);
        pc.TEXTCOLOR(c.text);
        EXPECT_EQ(pc.attr, c.attr) << c.background << "/" << c.text;
    }
}

TEST_F(PcTest, BackgroundChangeKeepsForegroundAndBlink) {
    pc.TEXTCOLOR(20);
    pc.TEXTBACKGROUND(3);
    // Colour 20 is 4 with blink, 0x84; background 3 adds 0x30.
    EXPECT_EQ(pc.attr, 0xB4);
    pc.TEXTCOLOR(2);
    // A text colour below 16 also clears the blink bit, while the background stays.
    EXPECT_EQ(pc.attr, 0x32);
}

// ---------------------------------------------------------------- writing and the cursor

TEST_F(PcTest, StartsBlankInLightGrey) {
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(pc.cell(x, y), (Cell{' ', 0x07}));
    EXPECT_EQ(pc.cx, 1);
    EXPECT_EQ(pc.cy, 1);
}

TEST_F(PcTest, StageOf1840CellsLeavesCursorOnRow24) {
    pc.GOTOXY(1, 1);
    // 1840 is 23 rows of 80, so the last write wraps to row 24 without scrolling.
    for (int i = 0; i < 1840; ++i) pc.WRITE(219);
    EXPECT_EQ(pc.WHEREX(), 1);
    EXPECT_EQ(pc.WHEREY(), 24);
    EXPECT_EQ(pc.cell(80, 23).ch, 219);
    EXPECT_EQ(pc.cell(1, 24).ch, ' ');
}

TEST_F(PcTest, WritingTheLastCellScrollsAtOnce) {
    pc.GOTOXY(1, 1);
    pc.WRITE("top");
    pc.GOTOXY(80, 25);
    pc.WRITE('x');
    EXPECT_EQ(pc.WHEREY(), 25);
    EXPECT_EQ(pc.WHEREX(), 1);
    // The cursor wraps as soon as column 80 is filled, and on the bottom row that wrap scrolls, so
    // the x is already one row up.
    EXPECT_EQ(pc.cell(80, 24).ch, 'x');
    EXPECT_EQ(row(25), std::string(80, ' '));
    EXPECT_EQ(row(1), std::string(80, ' ')); // "top" scrolled off
}

TEST_F(PcTest, ControlCharactersAndGlyphs) {
    struct Case {
        std::string text;
        std::string row1;
        int x, y;
    };
    // The literals are split because a hex escape swallows every hex digit after it: \x07c would
    // be a single character.
    const Case cases[] = {
        {"ab\x07"
         "c",
         "abc", 4, 1}, // bell: nothing shown
        {"abc\x08"
         "d",
         "abd", 4, 1}, // backspace moves back
        {"\x08"
         "a",
         "a", 2, 1}, // not past the left edge
        {"abc\r"
         "X",
         "Xbc", 2, 1}, // carriage return
        {"ab\n"
         "c",
         "ab", 4, 2},                                           // line feed keeps the column
        {std::string("\x01\x02\x1b", 3), "\x01\x02\x1b", 4, 1}, // other bytes are glyphs
    };
    for (const auto& c : cases) {
        // A fresh screen for each case, so the cursor starts at 1, 1 and no text is left over.
        Pc p;
        p.fe = &fe;
        p.WRITE(c.text);
        EXPECT_EQ(row_text(p, 1).substr(0, c.row1.size()), c.row1) << c.text;
        EXPECT_EQ(p.cx, c.x) << c.text;
        EXPECT_EQ(p.cy, c.y) << c.text;
    }
}

TEST_F(PcTest, GotoxyIsRelativeToTheWindowAndIgnoresOutside) {
    pc.WINDOW(10, 5, 20, 8);
    EXPECT_EQ(pc.cx, 10);
    EXPECT_EQ(pc.cy, 5);
    pc.GOTOXY(3, 2);
    EXPECT_EQ(pc.cx, 12);
    EXPECT_EQ(pc.cy, 6);
    EXPECT_EQ(pc.WHEREX(), 3);
    EXPECT_EQ(pc.WHEREY(), 2);
    // The window is 11 columns by 4 rows, so 12 and 5 are the first values past its edges.
    const int outside[][2] = {{0, 1}, {1, 0}, {12, 1}, {1, 5}, {-3, 2}};
    for (auto& f : outside) {
        pc.GOTOXY(f[0], f[1]);
        EXPECT_EQ(pc.WHEREX(), 3);
        EXPECT_EQ(pc.WHEREY(), 2);
    }
}

TEST_F(PcTest, WindowConfinesWrapScrollAndClear) {
    pc.GOTOXY(1, 1);
    // A full row outside the window, which would show a scroll or clear that reached too far.
    for (int i = 0; i < 80; ++i) pc.WRITE('#');
    pc.WINDOW(1, 3, 4, 4);
    // In 4 columns by 2 rows, the h fills the last cell and scrolls abcd away; ij then lands on
    // the emptied lower row.
    pc.WRITE("abcdefghij");
    EXPECT_EQ(row(3).substr(0, 5), "efgh ");
    EXPECT_EQ(row(4).substr(0, 5), "ij   ");
    pc.TEXTBACKGROUND(1);
    pc.CLRSCR();
    // Cleared cells take the current attribute, background 1 with text 7, and the cell just right
    // of the window keeps its old one.
    EXPECT_EQ(pc.cell(4, 4), (Cell{' ', 0x17}));
    EXPECT_EQ(pc.cell(5, 4), (Cell{' ', 0x07}));
    EXPECT_EQ(row(1), std::string(80, '#'));
}

TEST_F(PcTest, InvalidWindowIsIgnored) {
    // One window with its right edge before its left, then one a column too wide and one a row too
    // tall.
    pc.WINDOW(5, 5, 4, 6);
    pc.WINDOW(1, 1, 81, 25);
    pc.WINDOW(1, 1, 80, 26);
    EXPECT_EQ(pc.wx2, 80);
    EXPECT_EQ(pc.wy2, 25);
    EXPECT_EQ(pc.wx1, 1);
}

TEST_F(PcTest, LineEndAndNumbers) {
    pc.WRITELN("uno");
    pc.WRITE_NUM(-57);
    pc.WRITE_NUM(100);
    EXPECT_EQ(row(1).substr(0, 4), "uno ");
    EXPECT_EQ(row(2).substr(0, 7), "-57100 ");
}

TEST_F(PcTest, TextModeSwitchesRows) {
    pc.WRITE("x");
    pc.TEXTMODE(pc.last_mode + kFont8x8);
    EXPECT_EQ(pc.rows, 50);
    EXPECT_EQ(pc.cell(1, 1).ch, ' ');
    // Row 50 can be reached only if the window grew along with the screen.
    pc.GOTOXY(1, 50);
    EXPECT_EQ(pc.WHEREY(), 50);
    pc.TEXTMODE(kStartMode);
    EXPECT_EQ(pc.rows, 25);
}

// ---------------------------------------------------------------- line input

TEST_F(PcTest, LineInputEchoesAndEdits) {
    // The 8 removes the x and the 13 ends the line. 72 is also the code of the letter H, so an
    // extended key whose second half was taken as text would give 123H.
    fe.add({'1', '2', 'x', 8, '3', kExtended | 72, 13});
    pc.GOTOXY(1, 5);
    EXPECT_EQ(pc.READLN(), "123");
    EXPECT_EQ(row(5).substr(0, 4), "123 ");
    EXPECT_EQ(pc.cy, 6);
    EXPECT_EQ(pc.cx, 1);
}

TEST_F(PcTest, LineInputInAOneCellWindowStaysInItsCell) {
    fe.add({'a', 'b', 'c'});
    pc.TEXTCOLOR(0);
    pc.WINDOW(1, 3, 1, 3);
    // No 13 is queued, so the line never completes and the call ends by exception; what was echoed
    // up to then is checked below.
    EXPECT_THROW(pc.READLN(), RunEnd);
    // Each echo replaces the one before it, and the last stays visible instead of being scrolled
    // away as after a plain WRITE to the last cell.
    EXPECT_EQ(pc.cell(1, 3), (Cell{'c', 0x00}));
    EXPECT_EQ(pc.cx, 1);
    EXPECT_EQ(pc.cy, 3);
    EXPECT_EQ(pc.cell(1, 4).ch, ' ');
}

TEST_F(PcTest, LineInputKeepsAtMostMax) {
    fe.add({'1', '2', '3', '4', 13});
    // Keys past the limit are dropped, and the line still waits for its 13.
    EXPECT_EQ(pc.READLN(2), "12");
}
