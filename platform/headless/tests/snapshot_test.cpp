/*
 * Checks the snapshots that the headless front-end writes: their headers, rows and attribute rows,
 * the moment each is taken and where the text goes. A fixture test adjusts config if needed, calls
 * start() with a key script, lets run() drive the Pc through a small body, then splits the written
 * text back into snapshots. Changes to config must come before start(), which hands it to
 * make_headless. When the body ends, the front-end adds one last snapshot, so the expected count
 * is one more than the script asks for. Times are emulated and follow from the call costs, so
 * exact values can be expected.
 */
#include "platform/headless/snapshot.hpp"
#include "platform/headless/tests/support.hpp"

using namespace plat;
using namespace plat::test;

namespace {

struct SnapshotTest : HeadlessTest {
    // A screen with glyphs whose UTF-8 forms differ in length, in several attributes.
    void paint() {
        // Cells are stored directly instead of through WRITE, so painting costs no emulated time,
        // the cursor does not move and control codes such as 0 reach the screen unchanged.
        pc.cell(1, 1) = {1, 0x1E};   // ☺ yellow on blue
        pc.cell(2, 1) = {219, 0x07}; // █
        pc.cell(3, 1) = {160, 0x8F}; // á, blinking white
        pc.cell(4, 1) = {0, 0x70};   // NUL shows as a blank
        pc.cell(80, 1) = {'Z', 0x4A};
        pc.cell(1, 25) = {'#', 0xFF};
        pc.cx = 5, pc.cy = 3;
    }
};

} // namespace

// The script's snapshot is due at time 0 and is taken at the poll. That poll costs 10 us, which
// the header rounds down to t=0.
TEST_F(SnapshotTest, TextSnapshotHasHeaderAndEightyCharacterRows) {
    start("snap");
    paint();
    run([](Pc& p) { p.KEYPRESSED(); });
    auto snaps = snapshots();
    ASSERT_EQ(snaps.size(), 2u); // the script's and the last one
    for (const auto& s : snaps) {
        EXPECT_EQ(s.header, "--- snap t=0 mode=text 80x25 cursor=5,3");
        ASSERT_EQ(s.lines.size(), 25u);
        for (const auto& row : s.lines) EXPECT_EQ(code_points(row), 80u) << row;
        // Four painted cells, 75 blanks and the Z in column 80 make 80 characters, though the
        // string holds more bytes than that.
        EXPECT_EQ(s.lines[0], "☺█á " + std::string(75, ' ') + "Z");
        EXPECT_EQ(s.lines[24], "#" + std::string(79, ' '));
        EXPECT_EQ(s.lines[1], std::string(80, ' '));
    }
}

TEST_F(SnapshotTest, AttrsAddEachRowsAttributeBytesInHex) {
    config.attrs = true;
    start("");
    paint();
    run([](Pc&) {});
    auto snaps = snapshots();
    ASSERT_EQ(snaps.size(), 1u);
    ASSERT_EQ(snaps[0].lines.size(), 50u);
    // Text rows and attribute rows alternate, so the odd indexes hold attributes: two hex digits
    // for each of 80 cells, 160 in all.
    for (std::size_t i = 1; i < 50; i += 2) {
        const std::string& a = snaps[0].lines[i];
        EXPECT_EQ(a.size(), 160u);
        EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
    }
    std::string top = snaps[0].lines[1];
    EXPECT_EQ(top.substr(0, 8), "1e078f70");
    EXPECT_EQ(top.substr(8, 2), "07");
    // Column 80 starts at digit 2 * 79 = 158.
    EXPECT_EQ(top.substr(158), "4a");
    EXPECT_EQ(snaps[0].lines[49].substr(0, 4), "ff07");
}

TEST_F(SnapshotTest, FiftyRowModeShowsFiftyRows) {
    start("");
    run([](Pc& p) {
        p.TEXTMODE(kStartMode + kFont8x8);
        p.GOTOXY(1, 50);
        p.WRITE('x');
    });
    auto snaps = snapshots();
    ASSERT_EQ(snaps.size(), 1u);
    // TEXTMODE costs 10 ms, GOTOXY 10 us and WRITE 25 us, so 10.035 ms shows as t=10. The 35
    // characters compared stop just before the cursor's position, which has its own check below.
    EXPECT_EQ(snaps[0].header.substr(0, 35), "--- snap t=10 mode=text 80x50 curso");
    ASSERT_EQ(snaps[0].lines.size(), 50u);
    EXPECT_EQ(snaps[0].lines[49], "x" + std::string(79, ' '));
    EXPECT_NE(snaps[0].header.find("cursor=2,50"), std::string::npos);
}

TEST_F(SnapshotTest, ASnapshotIsTakenAtAKeyboardOrDelayCallNeverMidTick) {
    // Each tick writes a whole row of its digit (about 2 ms), then polls or waits. Snapshots
    // fall due in the middle of ticks 0, 1 and 3.
    start("wait:1 snap wait:2.5 snap wait:3 snap");
    // A tick's writing takes 10 us + 80 * 25 us = 2.01 ms. The snapshots due at 1, 3.5 and 6.5 ms
    // are therefore taken at the calls ending ticks 0, 1 and 3, at 2.02, 4.03 and 8.06 ms.
    std::vector<uint64_t> tick_end;
    run([&](Pc& p) {
        for (int tick = 0; tick < 5; ++tick) {
            p.GOTOXY(1, 1);
            for (int x = 0; x < 80; ++x) p.WRITE(static_cast<uint8_t>('0' + tick));
            tick_end.push_back(p.now_ns);
            // DELAY(0) adds no time but still gives the front-end its turn, so both kinds of wait
            // are covered.
            if (tick % 2)
                p.DELAY(0);
            else
                p.KEYPRESSED();
        }
    });
    auto snaps = snapshots();
    ASSERT_EQ(snaps.size(), 4u);
    // The digit each snapshot must show; the 4 belongs to the one taken when the run ends.
    const int shown[] = {0, 1, 3, 4};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(snaps[i].lines[0], std::string(80, static_cast<char>('0' + shown[i]))) << i;
        // Taken at the call that ends its tick: the time shown is that call's.
        auto t = static_cast<std::size_t>(shown[i]);
        // tick_end is noted before the closing call, so a poll's cost is added for even ticks,
        // while DELAY(0) adds nothing.
        uint64_t call_ns = tick_end[t] + (t % 2 ? 0 : cost(Call::KeyPressed));
        const std::string& h = snaps[i].header;
        EXPECT_EQ(h.substr(0, h.find(" mode=")), "--- snap t=" + std::to_string(call_ns / kMs))
            << i;
    }
}

TEST_F(SnapshotTest, SnapshotsWaitingInReadkeyAreTakenWhenTimeJumps) {
    // Due times add up: a snapshot at 100 ms, the key at 200 ms and a snapshot at 250 ms.
    start("wait:100 snap wait:100 a wait:50 snap");
    std::vector<uint64_t> seen;
    run([&](Pc& p) {
        p.WRITE('1');
        p.READKEY();
        p.WRITE('2');
        p.READKEY(); // no key left: the last snapshot's time passes, then the run ends
    });
    auto snaps = snapshots();
    ASSERT_EQ(snaps.size(), 3u);
    EXPECT_EQ(snaps[0].header, "--- snap t=100 mode=text 80x25 cursor=2,1");
    EXPECT_EQ(snaps[0].lines[0].substr(0, 2), "1 ");
    EXPECT_EQ(snaps[1].header, "--- snap t=250 mode=text 80x25 cursor=3,1");
    EXPECT_EQ(snaps[1].lines[0].substr(0, 2), "12");
    // Ending the run takes no further time and changes nothing on the screen, so the last two
    // headers agree.
    EXPECT_EQ(snaps[2].header, snaps[1].header);
}

TEST_F(SnapshotTest, SnapshotsDoNotWaitForKeysHeldBackByAFullBuffer) {
    // Twenty keys at once: four wait for room all through both snapshots.
    start("\"abcdefghijklmnopqrst\" snap wait:3 snap");
    std::string read;
    // Running out of keys ends the body with RunEnd, whose code run() passes to finish(); the test
    // expects 3.
    EXPECT_EQ(run([&](Pc& p) {
                  p.WRITE('1');
                  p.DELAY(1);
                  p.WRITE('2');
                  p.DELAY(5);
                  while (p.KEYPRESSED()) read.push_back(static_cast<char>(p.READKEY()));
                  p.WRITE('3');
                  p.READKEY(); // none left: the run ends
              }),
              3);
    // The keys held back must follow in order as reading makes room.
    EXPECT_EQ(read, "abcdefghijklmnopqrst");
    auto snaps = snapshots();
    ASSERT_EQ(snaps.size(), 3u);
    // Each at the first wait at or after its time; the last is the run's end.
    const char* times[] = {"--- snap t=1", "--- snap t=6"};
    // The first wait ends at 1.025 ms and the second at 6.05 ms, so the snapshot due at 0 sees
    // only the 1 and the one due at 3 ms sees 12.
    const char* rows[] = {"1  ", "12 ", "123"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string& h = snaps[i].header;
        if (i < 2) {
            EXPECT_EQ(h.substr(0, h.find(" mode=")), times[i]) << i;
        }
        EXPECT_EQ(snaps[i].lines[0].substr(0, 3), rows[i]) << i;
    }
}

TEST_F(SnapshotTest, SnapshotsGoToStandardOutputWithoutOut) {
    config.out_file.clear();
    start("snap");
    ::testing::internal::CaptureStdout();
    run([](Pc& p) {
        p.WRITE('k');
        p.KEYPRESSED();
    });
    // split_snapshots also fails the test if anything else was printed before the first snapshot.
    auto snaps = split_snapshots(::testing::internal::GetCapturedStdout());
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(snaps[1].lines[0], "k" + std::string(79, ' '));
}

TEST_F(SnapshotTest, AnOutputFileThatCannotBeOpenedIsRefused) {
    config.out_file = dir / "no/such/folder/out.txt";
    KeyScript s;
    // make_headless is called directly because start() asserts that it succeeds.
    std::string error;
    EXPECT_FALSE(make_headless(s, config, pc, error));
    EXPECT_NE(error.find("no/such/folder/out.txt"), std::string::npos) << error;
    // A refused front-end must not stay attached to the Pc.
    EXPECT_EQ(pc.fe, nullptr);
}

TEST(SnapshotHeader, GraphicsModeNamesItsPicture) {
    Pc pc;
    pc.graphics = true;
    // The clock is in nanoseconds and the header in whole milliseconds, rounded down: 1234567890
    // gives 1234, and 999999 gives 0.
    EXPECT_EQ(snapshot_header(pc, 1234567890, "out-3.png"),
              "--- snap t=1234 mode=graphics 640x480 png=out-3.png");
    pc.graphics = false;
    EXPECT_EQ(snapshot_header(pc, 999999, ""), "--- snap t=0 mode=text 80x25 cursor=1,1");
    EXPECT_EQ(snapshot_header(pc, 2000000, "s-1.png"),
              "--- snap t=2 mode=text 80x25 cursor=1,1 png=s-1.png");
}
