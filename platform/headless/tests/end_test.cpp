/*
 * Checks how a headless run ends: which exit code it gives, when the idle limit strikes and what
 * the last snapshot holds. A body that returns gives 0, while one that still wants keys after the
 * script is ended by RunEnd, whose code goes through finish. The idle tests count polls and
 * compare them with the limit divided by the cost of a poll, so they follow changes of that cost.
 */
#include "platform/headless/tests/support.hpp"

using namespace plat;
using namespace plat::test;

namespace {

struct EndTest : HeadlessTest {
    long polls = 0;

    // Polls without reading, like a screen that waits for any key.
    void poll_forever(Pc& p) {
        for (;;) {
            // Counted before the call, because the poll that ends the run throws and never comes
            // back.
            ++polls;
            if (p.KEYPRESSED()) p.READKEY();
        }
    }
};

} // namespace

TEST_F(EndTest, ExitCodeSaysWhetherTheProgramEndedItself) {
    struct Case {
        const char* name;
        const char* script;
        std::function<void(Pc&)> body;
        int code;
    };
    const Case cases[] = {
        {"ends by itself", "", [](Pc& p) { p.WRITE('x'); }, 0},
        {"ends by itself before its script", "wait:10 a snap", [](Pc& p) { p.KEYPRESSED(); }, 0},
        {"reads a key after the script", "a",
         [](Pc& p) {
             p.READKEY();
             p.READKEY();
         },
         3},
        {"line input after the script", "\"ab\"", [](Pc& p) { p.READLN(); }, 3},
        {"polls after the script", "a",
         [](Pc& p) {
             for (;;)
                 if (p.KEYPRESSED()) p.READKEY();
         },
         3},
    };
    for (const auto& c : cases) {
        Pc p;
        HeadlessConfig cfg = config;
        // Keeps the polling case short; the cases that read end without any idle time.
        cfg.idle_ms = 5;
        KeyScript s;
        ASSERT_FALSE(parse_key_script(c.script, s));
        std::string error;
        auto f = make_headless(std::move(s), cfg, p, error);
        ASSERT_TRUE(f) << error;
        int code;
        try {
            // Does by hand what a run needs, since each case has its own Pc and front-end. finish
            // is called on both ways out, so the closing snapshot is written even after RunEnd.
            c.body(p);
            code = f->finish(p, 0);
        } catch (const RunEnd& e) {
            code = f->finish(p, e.code);
        }
        EXPECT_EQ(code, c.code) << c.name;
        f.reset(); // closes the output
        auto snaps = split_snapshots(read_file(cfg.out_file));
        ASSERT_FALSE(snaps.empty()) << c.name;
        EXPECT_EQ(snaps.back().lines.size(), 25u) << c.name; // the last snapshot is whole
    }
}

TEST_F(EndTest, ReadkeyWithNoKeyLeftEndsAtOnce) {
    start("a");
    EXPECT_EQ(run([](Pc& p) {
                  p.READKEY();
                  p.READKEY();
              }),
              3);
    // Only the two calls are charged: the second read ends the run without waiting out an idle
    // limit.
    EXPECT_EQ(pc.now_ns, 2 * cost(Call::ReadKey));
}

TEST_F(EndTest, IdleCountsOnlyPollsThatFindNoKey) {
    config.idle_ms = 5;
    start("a b c");
    EXPECT_EQ(run([&](Pc& p) { poll_forever(p); }), 3);
    // Three polls find a, b and c; then 5 ms of keyless polls.
    EXPECT_EQ(polls, 3 + static_cast<long>(5 * kMs / cost(Call::KeyPressed)));
}

TEST_F(EndTest, IdleDoesNotCountTimeInDelay) {
    config.idle_ms = 5;
    start("");
    long loops = 0;
    EXPECT_EQ(run([&](Pc& p) {
                  for (;; ++loops) {
                      p.DELAY(10);
                      p.KEYPRESSED();
                  }
              }),
              3);
    long want = static_cast<long>(5 * kMs / cost(Call::KeyPressed));
    // The last poll throws before the loop counts it, hence the + 1.
    EXPECT_EQ(loops + 1, want);
    EXPECT_GE(pc.now_ns, static_cast<uint64_t>(want) * 10 * kMs);
}

TEST_F(EndTest, IdleStartsWhenTheScriptsWaitsHavePassed) {
    config.idle_ms = 1;
    start("a wait:50 snap wait:30");
    EXPECT_EQ(run([&](Pc& p) { poll_forever(p); }), 3);
    // The script ends at 50 + 30 ms and the idle limit adds 1. The slack of one poll either way is
    // there because polls need not fall exactly on 80 ms.
    EXPECT_GE(pc.now_ns, 81 * kMs - cost(Call::KeyPressed));
    EXPECT_LT(pc.now_ns, 81 * kMs + cost(Call::KeyPressed));
    EXPECT_EQ(snapshots().size(), 2u);
}

TEST_F(EndTest, IdleFollowsTheEmulatedSpeed) {
    // At twice the pace a poll costs half as much, so twice as many polls make the same idle.
    config.idle_ms = 2;
    config.speed = 200;
    start("");
    run([&](Pc& p) { poll_forever(p); });
    EXPECT_EQ(polls, static_cast<long>(2 * kMs / (kCallCostNs[0] / 2)));
    // With an empty script the idle count starts at the first poll, so it equals the whole run.
    EXPECT_EQ(pc.now_ns, 2 * kMs);
}

TEST_F(EndTest, FinishWritesTheLastSnapshotOnce) {
    start("");
    pc.WRITE('q');
    EXPECT_EQ(fe->finish(pc, 0), 0);
    // The second call still hands back its code but adds no snapshot.
    EXPECT_EQ(fe->finish(pc, 3), 3);
    auto snaps = snapshots();
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0].lines[0].substr(0, 1), "q");
}
