/*
 * Drives a Pc through its calls and checks the cells, cursor, pixels, clock and files that result.
 * The basic fixture ties the machine to a scripted front-end: a call that waits for a key takes
 * the next one from a queue, and an empty queue ends the wait by throwing RunEnd. The file tests
 * extend that fixture with a temporary working directory, so the plain names they use stay inside
 * it. A TextFile is opened by reset or rewrite, then handed back to the same Pc for each read or
 * write until close.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

#include "platform/cp437.hpp"
#include "platform/pc.hpp"

using namespace plat;
namespace fs = std::filesystem;

namespace {

// Keys handed over one at a time whenever the program waits for one.
struct ScriptedKeys : Frontend {
    // Keys still to be delivered, front first; a test fills this before the call that reads them.
    std::deque<uint16_t> pending;
    // Puts the next sync at the largest 64-bit time, since these tests have nothing to do when
    // emulated time passes.
    void on_time(Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }
    void on_wait(Pc&, Wait) override {}
    // Hands over one key per request, so a long script never has to fit in the machine's
    // sixteen-key buffer. With no key left it throws, because returning without one would leave
    // the read waiting for good.
    void need_key(Pc& pc) override {
        if (pending.empty()) throw RunEnd{3};
        pc.push_key(pending.front());
        pending.pop_front();
    }
};

struct PcTest : ::testing::Test {
    ScriptedKeys fe;
    // Declared after fe and therefore destroyed before it, so the pointer set in the constructor
    // stays valid for the machine's whole life.
    Pc pc;
    PcTest() { pc.fe = &fe; }
    std::string row(int y) { return row_text(pc, y); }
};

// Binary mode keeps line ends and control bytes exactly as given. The temporary stream is closed
// at the end of the statement, so the contents can be read back at once.
void write_file(const std::string& file_name, const std::string& bytes) {
    std::ofstream(file_name, std::ios::binary) << bytes;
}

} // namespace

// ---------------------------------------------------------------- attributes

TEST_F(PcTest, ColoursMakeVgaAttributes) {
    struct Case {
        int background, text;
        uint8_t attr;
    };
    // The low four bits hold the text colour, the next three the background and the top bit the
    // blink. For background 2 and text 32, 32 mod 16 is 0 and blinks, giving 0x80 + 0x20 = 0xA0.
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

// Colour 20 is blinking 4, or 0x84, and background 3 adds 0x30 to make 0xB4. TEXTCOLOR(2) then
// replaces both the foreground and the blink but leaves the background, hence 0x32.
TEST_F(PcTest, BackgroundChangeKeepsForegroundAndBlink) {
    pc.TEXTCOLOR(20);
    pc.TEXTBACKGROUND(3);
    EXPECT_EQ(pc.attr, 0xB4);
    pc.TEXTCOLOR(2);
    EXPECT_EQ(pc.attr, 0x32);
}

// ---------------------------------------------------------------- writing and the cursor

TEST_F(PcTest, StartsBlankInLightGrey) {
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(pc.cell(x, y), (Cell{' ', 0x07}));
    EXPECT_EQ(pc.cx, 1);
    EXPECT_EQ(pc.cy, 1);
}

// 1840 is 23 rows of 80. The last character lands in column 80 of row 23, and the cursor moves on
// to row 24 at once instead of waiting for another character.
TEST_F(PcTest, StageOf1840CellsLeavesCursorOnRow24) {
    pc.GOTOXY(1, 1);
    for (int i = 0; i < 1840; ++i) pc.WRITE(219);
    EXPECT_EQ(pc.WHEREX(), 1);
    EXPECT_EQ(pc.WHEREY(), 24);
    EXPECT_EQ(pc.cell(80, 23).ch, 219);
    EXPECT_EQ(pc.cell(1, 24).ch, ' ');
}

// The wrap after column 80 of the bottom row scrolls within the same WRITE, so the 'x' is already
// on row 24 when the call returns and row 25 is blank.
TEST_F(PcTest, WritingTheLastCellScrollsAtOnce) {
    pc.GOTOXY(1, 1);
    pc.WRITE("top");
    pc.GOTOXY(80, 25);
    pc.WRITE('x');
    EXPECT_EQ(pc.WHEREY(), 25);
    EXPECT_EQ(pc.WHEREX(), 1);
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
    // Each case gives the text, the start of row 1 and the final cursor. Some literals are split
    // because a hex escape takes in every hex digit after it: "\x07c" would be one character, not
    // a bell and a 'c'.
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
        // A new machine for each case starts at column 1, row 1 of a blank screen, so nothing from
        // the case before can show through.
        Pc p;
        p.fe = &fe;
        p.WRITE(c.text);
        EXPECT_EQ(row_text(p, 1).substr(0, c.row1.size()), c.row1) << c.text;
        EXPECT_EQ(p.cx, c.x) << c.text;
        EXPECT_EQ(p.cy, c.y) << c.text;
    }
}

TEST_F(PcTest, GotoxyIsRelativeToTheWindowAndIgnoresOutside) {
    // The window is 11 columns by 4 rows. Position (3, 2) inside it is screen column 10 + 3 - 1 =
    // 12 and row 5 + 2 - 1 = 6.
    pc.WINDOW(10, 5, 20, 8);
    EXPECT_EQ(pc.cx, 10);
    EXPECT_EQ(pc.cy, 5);
    pc.GOTOXY(3, 2);
    EXPECT_EQ(pc.cx, 12);
    EXPECT_EQ(pc.cy, 6);
    EXPECT_EQ(pc.WHEREX(), 3);
    EXPECT_EQ(pc.WHEREY(), 2);
    // Column 12 and row 5 are each one past the window, and positions count from 1, so 0 is
    // outside too. A refused move leaves the cursor at (3, 2) instead of clamping it to the edge.
    const int outside[][2] = {{0, 1}, {1, 0}, {12, 1}, {1, 5}, {-3, 2}};
    for (auto& f : outside) {
        pc.GOTOXY(f[0], f[1]);
        EXPECT_EQ(pc.WHEREX(), 3);
        EXPECT_EQ(pc.WHEREY(), 2);
    }
}

TEST_F(PcTest, WindowConfinesWrapScrollAndClear) {
    pc.GOTOXY(1, 1);
    // Fills row 1, above the window, to show at the end that neither the scroll nor the clear
    // reached it.
    for (int i = 0; i < 80; ++i) pc.WRITE('#');
    pc.WINDOW(1, 3, 4, 4);
    // Ten characters in a window of 4 by 2: "abcd" and "efgh" fill it, the wrap after 'h' scrolls
    // "efgh" up to row 3, and "ij" follows on row 4.
    pc.WRITE("abcdefghij");
    EXPECT_EQ(row(3).substr(0, 5), "efgh ");
    EXPECT_EQ(row(4).substr(0, 5), "ij   ");
    pc.TEXTBACKGROUND(1);
    pc.CLRSCR();
    // Cleared cells take the current attribute, background 1 with the default text colour 7. The
    // next cell to the right lies outside the window and keeps 0x07.
    EXPECT_EQ(pc.cell(4, 4), (Cell{' ', 0x17}));
    EXPECT_EQ(pc.cell(5, 4), (Cell{' ', 0x07}));
    EXPECT_EQ(row(1), std::string(80, '#'));
}

// A left edge beyond the right, a column past 80 and a row past 25 are each refused as a whole, so
// the full-screen window stays in force.
TEST_F(PcTest, InvalidWindowIsIgnored) {
    pc.WINDOW(5, 5, 4, 6);
    pc.WINDOW(1, 1, 81, 25);
    pc.WINDOW(1, 1, 80, 26);
    EXPECT_EQ(pc.wx2, 80);
    EXPECT_EQ(pc.wy2, 25);
    EXPECT_EQ(pc.wx1, 1);
}

// Numbers are written without padding or separators, so -57 and 100 run together as "-57100".
TEST_F(PcTest, LineEndAndNumbers) {
    pc.WRITELN("uno");
    pc.WRITE_NUM(-57);
    pc.WRITE_NUM(100);
    EXPECT_EQ(row(1).substr(0, 4), "uno ");
    EXPECT_EQ(row(2).substr(0, 7), "-57100 ");
}

TEST_F(PcTest, TextModeSwitchesRows) {
    pc.WRITE("x");
    // Changing the mode also clears the screen, which is why the 'x' is gone from the first cell.
    pc.TEXTMODE(pc.last_mode + kFont8x8);
    EXPECT_EQ(pc.rows, 50);
    EXPECT_EQ(pc.cell(1, 1).ch, ' ');
    pc.GOTOXY(1, 50);
    EXPECT_EQ(pc.WHEREY(), 50);
    pc.TEXTMODE(kStartMode);
    EXPECT_EQ(pc.rows, 25);
}

// ---------------------------------------------------------------- line input

TEST_F(PcTest, LineInputEchoesAndEdits) {
    // 'x' is accepted and then removed by the backspace (8); if it were ignored on entry, the
    // backspace would take the '2' instead. The extended key adds nothing to the line, and 13 ends
    // it.
    fe.pending = {'1', '2', 'x', 8, '3', kExtended | 72, 13};
    pc.GOTOXY(1, 5);
    EXPECT_EQ(pc.READLN(), "123");
    EXPECT_EQ(row(5).substr(0, 4), "123 ");
    EXPECT_EQ(pc.cy, 6);
    EXPECT_EQ(pc.cx, 1);
}

// The echo has nowhere to advance in one cell, so each character replaces the one before and 'c'
// stays visible instead of being scrolled away. No Enter follows, so the read ends when the script
// runs out and throws.
TEST_F(PcTest, LineInputInAOneCellWindowStaysInItsCell) {
    fe.pending = {'a', 'b', 'c'};
    pc.TEXTCOLOR(0);
    pc.WINDOW(1, 3, 1, 3);
    EXPECT_THROW(pc.READLN(), RunEnd);
    EXPECT_EQ(pc.cell(1, 3), (Cell{'c', 0x00}));
    EXPECT_EQ(pc.cx, 1);
    EXPECT_EQ(pc.cy, 3);
    EXPECT_EQ(pc.cell(1, 4).ch, ' ');
}

TEST_F(PcTest, LineInputKeepsAtMostMax) {
    // Characters beyond the limit are dropped without ending the read; it still takes the Enter to
    // finish the line.
    fe.pending = {'1', '2', '3', '4', 13};
    EXPECT_EQ(pc.READLN(2), "12");
}

// ---------------------------------------------------------------- keyboard

TEST_F(PcTest, KeypressedNeverTakesTheKey) {
    EXPECT_FALSE(pc.KEYPRESSED());
    pc.push_key('6');
    EXPECT_TRUE(pc.KEYPRESSED());
    EXPECT_TRUE(pc.KEYPRESSED());
    EXPECT_EQ(pc.READKEY(), '6');
    EXPECT_FALSE(pc.KEYPRESSED());
}

// One extended key needs two reads: a 0 announces it and the next read returns its scan code. Only
// then does the following key come through.
TEST_F(PcTest, ExtendedKeyIsZeroThenScanCode) {
    pc.push_key(kExtended | 77);
    pc.push_key('a');
    EXPECT_EQ(pc.READKEY(), 0);
    EXPECT_TRUE(pc.KEYPRESSED());
    EXPECT_EQ(pc.READKEY(), 77);
    EXPECT_EQ(pc.READKEY(), 'a');
}

// A seventeenth key is refused and leaves the sixteen stored ones alone. Once those are read the
// buffer is empty, so the next READKEY turns to the script, which has no keys, and RunEnd comes
// out.
TEST_F(PcTest, BufferHoldsSixteenKeys) {
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(pc.push_key(static_cast<uint16_t>('a' + i)));
    EXPECT_FALSE(pc.push_key('z'));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pc.READKEY(), 'a' + i);
    EXPECT_THROW(pc.READKEY(), RunEnd);
}

// ---------------------------------------------------------------- clock

TEST_F(PcTest, CallsCostEmulatedTimeAndDelayItsMilliseconds) {
    uint64_t t0 = pc.now_ns;
    pc.KEYPRESSED();
    pc.GOTOXY(1, 1);
    pc.TEXTCOLOR(14);
    pc.WRITE(1);
    uint64_t tick = pc.now_ns - t0;
    // The four calls above together cost between 40 and 60 microseconds of emulated time.
    EXPECT_GE(tick, 40'000u);
    EXPECT_LE(tick, 60'000u);
    t0 = pc.now_ns;
    pc.DELAY(500);
    EXPECT_EQ(pc.now_ns - t0, 500'000'000u);
    // Speed is a percentage: at 200 a call costs half its table value.
    pc.set_speed(200);
    t0 = pc.now_ns;
    pc.KEYPRESSED();
    EXPECT_EQ(pc.now_ns - t0, kCallCostNs[static_cast<int>(Call::KeyPressed)] / 2);
    t0 = pc.now_ns;
    pc.DELAY(5);
    EXPECT_EQ(pc.now_ns - t0, 5'000'000u); // speed leaves DELAY alone
}

// ---------------------------------------------------------------- random numbers

TEST_F(PcTest, RandomStaysInRangeAndCoversIt) {
    pc.RANDOMIZE();
    std::set<int> seen;
    // With 2000 draws over five values, missing one by chance is practically impossible, so a gap
    // means that the range is not covered.
    for (int i = 0; i < 2000; ++i) {
        int r = pc.RANDOM(5);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 5);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(pc.RANDOM(0), 0);
    EXPECT_EQ(pc.RANDOM(-3), 0);
}

TEST_F(PcTest, SessionSeedMakesRunsRepeatable) {
    // Builds a new machine for each run, so the seed is what sets one series apart from another.
    // It is stored before RANDOMIZE is called.
    auto series = [](uint64_t seed) {
        Pc p;
        NullFrontend n;
        p.fe = &n;
        p.session_seed = seed;
        p.RANDOMIZE();
        std::vector<int> v;
        for (int i = 0; i < 20; ++i) v.push_back(p.RANDOM(1000));
        return v;
    };
    EXPECT_EQ(series(7), series(7));
    EXPECT_NE(series(7), series(8));
}

TEST_F(PcTest, ReseedingWithoutTimePassingStillMovesOn) {
    // A loop that reseeds until the draw suits it must end even when no time passes.
    std::set<int> seen;
    for (int i = 0; i < 50; ++i) {
        pc.RANDOMIZE();
        seen.insert(pc.RANDOM(1000000));
    }
    // A seed that did not move would yield a single value. The bound of 40 out of 50 leaves room
    // for chance repeats among a million possible numbers.
    EXPECT_GT(seen.size(), 40u);
}

// ---------------------------------------------------------------- pixel screen

TEST_F(PcTest, PixelsAreClippedAndShapesDrawn) {
    pc.INITGRAPH();
    EXPECT_TRUE(pc.graphics);
    // The first three points lie just off the left, right and bottom edges. Without clipping,
    // (640, 10) would index the first pixel of row 11, so the count of painted pixels below must
    // be exactly 1.
    pc.PUTPIXEL(-1, 0, 4);
    pc.PUTPIXEL(640, 10, 4);
    pc.PUTPIXEL(10, 480, 4);
    // The last pixel of the screen; colour 20 is stored as 20 mod 16 = 4.
    pc.PUTPIXEL(639, 479, 20);
    EXPECT_EQ(pc.pixels[479 * 640 + 639], 4);
    int painted = 0;
    for (auto p : pc.pixels) painted += p != 0;
    EXPECT_EQ(painted, 1);

    pc.SETCOLOR(2);
    pc.LINE(5, 5, 9, 7);
    EXPECT_EQ(pc.pixels[5 * 640 + 5], 2);
    EXPECT_EQ(pc.pixels[7 * 640 + 9], 2);
    pc.SETCOLOR(1);
    // A circle of radius 0 is the single pixel at its centre. The next one, of radius 10, is an
    // outline only: its edge is painted and its centre stays 0.
    pc.CIRCLE(100, 100, 0);
    EXPECT_EQ(pc.pixels[100 * 640 + 100], 1);
    pc.CIRCLE(100, 200, 10);
    EXPECT_EQ(pc.pixels[200 * 640 + 110], 1);
    EXPECT_EQ(pc.pixels[190 * 640 + 100], 1);
    EXPECT_EQ(pc.pixels[200 * 640 + 100], 0);
    pc.CIRCLE(320, 240, 30000); // far larger than the screen: clipped, no harm
    // Both ends are far off the screen, yet the part that crosses it has to be drawn, starting at
    // row 0.
    pc.LINE(321, -32000, 321, 32000);
    EXPECT_EQ(pc.pixels[0 * 640 + 321], 1);
}

TEST_F(PcTest, ClosingGraphicsBringsBackAnEmptyTextScreen) {
    pc.WRITE("hola");
    pc.INITGRAPH();
    pc.CLOSEGRAPH();
    EXPECT_FALSE(pc.graphics);
    EXPECT_EQ(row(1), std::string(80, ' '));
}

// ---------------------------------------------------------------- files

struct FileTest : PcTest {
    fs::path dir, prev;
    FileTest() {
        prev = fs::current_path();
        // The process id and the test's name keep runs in parallel from sharing a folder.
        dir = fs::temp_directory_path() /
              ("pc_test_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    // The working directory belongs to the whole process, so it is restored for later tests, and
    // this is done before the folder is removed.
    ~FileTest() override {
        fs::current_path(prev);
        fs::remove_all(dir);
    }
    std::string read_all(const std::string& file_name) {
        TextFile t;
        std::string s;
        if (!pc.reset(t, file_name)) return "<none>";
        for (int c; (c = pc.read_char(t)) >= 0;) s.push_back(static_cast<char>(c));
        pc.close(t);
        return s;
    }
};

TEST_F(FileTest, CharactersComeThroughAndCtrlZEnds) {
    struct Case {
        std::string contents, read_back;
    };
    const Case cases[] = {
        {"12\r\n34\r\n", "12\r\n34\r\n"},
        {"12\x1a"
         "34",
         "12"},
        {"", ""},
        {std::string("\x00\xff\x1b", 3), std::string("\x00\xff\x1b", 3)},
    };
    for (const auto& c : cases) {
        write_file("f.txt", c.contents);
        EXPECT_EQ(read_all("f.txt"), c.read_back);
    }
}

TEST_F(FileTest, MissingOrDirectoryFilesFailWithoutHarm) {
    fs::create_directory("dir.pas");
    TextFile t;
    // After a failed open the TextFile acts like a file at its end: eof is true and reads give -1.
    // The same variable can then be tried on another name.
    EXPECT_FALSE(pc.reset(t, "nada.pas"));
    EXPECT_TRUE(pc.eof(t));
    EXPECT_EQ(pc.read_char(t), -1);
    EXPECT_FALSE(pc.reset(t, "dir.pas"));
    EXPECT_TRUE(pc.eof(t));
    EXPECT_FALSE(pc.reset(t, ""));
    // exists is true for a directory even though reset refuses to open it.
    EXPECT_TRUE(pc.exists("dir.pas"));
    EXPECT_FALSE(pc.exists("nada.pas"));
    // Nothing carries over to the next file or the screen.
    write_file("bien.txt", "ok");
    EXPECT_EQ(read_all("bien.txt"), "ok");
    pc.WRITE("sigue");
    EXPECT_EQ(row(1).substr(0, 5), "sigue");
}

TEST_F(FileTest, LinesEndAtAnyLineEndAndAreCut) {
    // The pair "\r\n", a lone "\n" and a lone "\r" each end one line. The last line is longer than
    // 30, so its first 30 characters are returned and the rest is skipped, which leaves the file
    // at its end.
    write_file("l.dat",
               "etapa1.pas\r\nsegunda\nterc\rcuarta-muy-larga-de-mas-de-treinta-letras-x\r\n");
    TextFile t;
    ASSERT_TRUE(pc.reset(t, "l.dat"));
    EXPECT_EQ(pc.read_line(t, 30), "etapa1.pas");
    EXPECT_EQ(pc.read_line(t, 30), "segunda");
    EXPECT_EQ(pc.read_line(t, 30), "terc");
    EXPECT_EQ(pc.read_line(t, 30), "cuarta-muy-larga-de-mas-de-tre");
    EXPECT_TRUE(pc.eof(t));
    EXPECT_EQ(pc.read_line(t, 30), "");
}

TEST_F(FileTest, NumbersSkipBlanksAndBadOnesReadZero) {
    struct Case {
        std::string text;
        double value;
    };
    // Leading blanks and line ends are skipped, then the whole word up to the next blank must be a
    // decimal number. "12abc" therefore gives 0, not 12, and so does "1e999", which is too large
    // for a double.
    const Case cases[] = {
        {"14\r\n", 14},
        {"  \r\n  7 x", 7},
        {"2.5", 2.5},
        {"-3", -3},
        {"1e2", 100},
        {"catorce", 0},
        {"", 0},
        {"12abc", 0},
        {".5", 0.5},
        {"5.", 0},
        {"0x10", 0},
        {"inf", 0},
        {"1e999", 0},
        {"+8", 8},
        {"\x1a"
         "9",
         0},
    };
    for (const auto& c : cases) {
        write_file("n.dat", c.text);
        TextFile t;
        ASSERT_TRUE(pc.reset(t, "n.dat"));
        EXPECT_DOUBLE_EQ(pc.read_number(t), c.value) << c.text;
        pc.close(t);
    }
}

TEST(ParseNumber, FirstWordDecidesAndRestIsIgnored) {
    struct Case {
        const char* text;
        double value;
    };
    // "12-3" is one word and not a number, so it yields 0 instead of the 12 it begins with;
    // "123456 otra" is decided by its first word alone.
    const Case cases[] = {
        {"123456", 123456},
        {"   123456 otra", 123456},
        {"123456.0", 123456},
        {"1.23456E5", 123456},
        {"1.23456e+5", 123456},
        {"", 0},
        {"abc", 0},
        {"12-3", 0},
        {"-", 0},
        {"1e", 0},
        {"nan", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(parse_number(c.text), c.value) << c.text;
}

TEST_F(FileTest, AtomicWriteReplacesOnlyWhenComplete) {
    write_file("e.pas", "viejo");
    TextFile t;
    ASSERT_TRUE(pc.rewrite(t, "e.pas", true));
    EXPECT_TRUE(pc.write(t, "nuevo"));
    EXPECT_EQ(read_all("e.pas"), "viejo"); // the old file stays until the close
    EXPECT_TRUE(pc.close(t));
    EXPECT_EQ(read_all("e.pas"), "nuevo");
    int rest = 0;
    // Counts other entries in the folder, since an atomic write must leave no temporary file
    // behind.
    for (auto& e : fs::directory_iterator(".")) rest += e.path().filename() != "e.pas";
    EXPECT_EQ(rest, 0);
    // Under mask 022 a new file is expected to have mode 0644, which is 0666 without write access
    // for group and others. The mask is shared by the process, so it is fixed for this check and
    // then put back.
    mode_t mask = ::umask(022);
    TextFile u;
    ASSERT_TRUE(pc.rewrite(u, "e.pas", true));
    EXPECT_TRUE(pc.close(u));
    ::umask(mask);
    EXPECT_EQ(fs::status("e.pas").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                  fs::perms::others_read);
}

// A failed rewrite leaves the variable closed, and both write and close report that with false, so
// a caller that checks only the close still learns of it.
TEST_F(FileTest, WritesToAFileThatDidNotOpenFail) {
    TextFile t;
    EXPECT_FALSE(pc.rewrite(t, "no/existe/e.pas", true));
    EXPECT_FALSE(pc.write(t, "x"));
    EXPECT_FALSE(pc.close(t));
    TextFile u;
    ASSERT_TRUE(pc.rewrite(u, "bien.pas"));
    EXPECT_TRUE(pc.write(u, "x"));
    EXPECT_TRUE(pc.write_line_end(u));
    EXPECT_TRUE(pc.close(u));
    EXPECT_EQ(read_all("bien.pas"), "x\r\n");
}

// A front-end asked to end the program waits while this count is above 0.
TEST_F(FileTest, OpenWritesAreCountedUntilTheirClose) {
    write_file("l.pas", "x");
    TextFile a, b, r;
    EXPECT_FALSE(pc.rewrite(a, "no/existe/e.pas", true));
    EXPECT_EQ(pc.open_writes, 0) << "a file that did not open is not being written";
    ASSERT_TRUE(pc.rewrite(a, "a.pas", true));
    ASSERT_TRUE(pc.rewrite(b, "b.pas"));
    ASSERT_TRUE(pc.reset(r, "l.pas"));
    EXPECT_EQ(pc.open_writes, 2) << "reading is no write";
    ASSERT_TRUE(pc.rewrite(b, "c.pas")); // the same file again closes the first
    EXPECT_EQ(pc.open_writes, 2);
    // The count goes from 2 to 1 here, and the second close must not lower it again.
    EXPECT_TRUE(pc.close(a));
    EXPECT_FALSE(pc.close(a)) << "closed twice";
    EXPECT_EQ(pc.open_writes, 1);
    ASSERT_TRUE(pc.reset(b, "l.pas")); // reading it now closes the write
    EXPECT_EQ(pc.open_writes, 0);
    pc.close(b);
    pc.close(r);
    EXPECT_EQ(pc.open_writes, 0);
}

TEST_F(FileTest, BuiltInFilesAreReadInsteadOfTheFolder) {
    // The machine keeps a pointer to this list and outlives the test body, so the list is static.
    // The entry "vacio" is empty but present, and must not be taken for a missing file.
    static const std::vector<std::pair<std::string, std::string_view>> built_in = {
        {"etapas.dat", "a.pas\r\n"}, {"vacio", ""}};
    write_file("etapas.dat", "otro");
    pc.overlay = &built_in;
    EXPECT_EQ(read_all("etapas.dat"), "a.pas\r\n");
    EXPECT_EQ(read_all("vacio"), "");
    EXPECT_TRUE(pc.exists("vacio"));
}

// ---------------------------------------------------------------- external programs

TEST_F(FileTest, ExecStartsOnlyAProgramOfThisFolder) {
    write_file("prog.sh", "#!/bin/sh\necho \"$1-$2\" > salida.txt\n");
    fs::permissions("prog.sh", fs::perms::owner_all);
    pc.EXEC("prog.sh", "/set  tolv");
    EXPECT_FALSE(fs::exists("salida.txt")) << "started before the user allowed it";
    pc.exec_allowed = true;
    pc.EXEC("prog.sh", "/set  tolv");
    // The two spaces between the arguments separate them just as one would, giving "/set" and
    // "tolv". The output is read straight after the call, so EXEC has to wait until the program
    // has finished.
    EXPECT_EQ(read_all("salida.txt"), "/set-tolv\n");
    // Removed so that its absence below shows that neither of the next two calls ran the script.
    fs::remove("salida.txt");
    pc.EXEC("../prog.sh", "x");
    pc.EXEC("falta.exe", "/set tolv");
    EXPECT_FALSE(fs::exists("salida.txt"));
}

TEST_F(FileTest, AtomicWriteWorksForTheLongestNames) {
    // The name is 5 + 240 + 4 = 249 bytes, close to the 255 that common file systems allow. A
    // temporary name made by adding more than six bytes to it would not fit.
    const std::string long_name = "etapa" + std::string(240, '7') + ".pas";
    TextFile t;
    ASSERT_TRUE(pc.rewrite(t, long_name, true));
    EXPECT_TRUE(pc.write(t, "x"));
    EXPECT_TRUE(pc.close(t));
    EXPECT_EQ(read_all(long_name), "x");
}

TEST_F(FileTest, NamedPipeInPlaceOfAFileNeitherHangsNorReads) {
    // Opening a pipe normally blocks until the other end is opened too, so a plain open here could
    // stop the test for good; both calls must return false instead.
    ASSERT_EQ(::mkfifo("tubo.pas", 0600), 0);
    TextFile t;
    EXPECT_FALSE(pc.reset(t, "tubo.pas"));
    EXPECT_FALSE(pc.rewrite(t, "tubo.pas"));
    TextFile u;
    ASSERT_TRUE(pc.rewrite(u, "tubo.pas", true)); // the new file takes the pipe's place
    EXPECT_TRUE(pc.write(u, "x"));
    EXPECT_TRUE(pc.close(u));
    EXPECT_EQ(read_all("tubo.pas"), "x");
}
