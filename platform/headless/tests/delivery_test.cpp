/*
 * Checks when scripted keys enter the emulated keyboard buffer, in what order, and what the
 * program then reads. A test calls start with a script, then run with a body that plays the
 * program; a body may loop for ever, since the end of the script ends the run. Times are compared
 * in emulated nanoseconds, with call costs as the only slack. The last two tests leave the keys
 * aside: one checks where seed and speed come from, the other what a started program gets as input
 * and output.
 */
#include "platform/headless/tests/support.hpp"

using namespace plat;
using namespace plat::test;

namespace {

struct Arrival {
    uint8_t ch;
    uint64_t t_ns;
};

struct DeliveryTest : HeadlessTest {
    // Polls as a game tick does and reads every key found, until `last` arrives.
    std::vector<Arrival> poll_until(uint8_t last) {
        std::vector<Arrival> got;
        run([&](Pc& p) {
            for (;;) {
                if (!p.KEYPRESSED()) continue;
                // Taken before the read, so the cost of READKEY does not count as lateness of the
                // key.
                uint64_t t = p.now_ns;
                uint8_t c = p.READKEY();
                got.push_back({c, t});
                if (c == last) return;
            }
        });
        return got;
    }
};

} // namespace

TEST_F(DeliveryTest, KeysArriveAtTheFirstPollAtOrAfterTheirTime) {
    start("a wait:100 b wait:0.5 c wait:2000 d");
    auto got = poll_until('d');
    // The waits add up: 100, then 100 + 0.5, then 100.5 + 2000 ms.
    const uint64_t due[] = {0, 100 * kMs, 100 * kMs + kMs / 2, 2100 * kMs + kMs / 2};
    ASSERT_EQ(got.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].ch, "abcd"[i]);
        EXPECT_GE(got[i].t_ns, due[i]) << i;
        // Found by the first poll at or after its time: no later than one poll and one read on.
        EXPECT_LT(got[i].t_ns, due[i] + cost(Call::KeyPressed) + cost(Call::ReadKey)) << i;
    }
}

TEST_F(DeliveryTest, KeysWithoutAWaitArriveTogether) {
    start("a b \"cd\" wait:5 e");
    int waiting = -1;
    run([&](Pc& p) {
        // One poll is enough for the four keys due at 0; e is due at 5 ms and must not be among
        // them.
        p.KEYPRESSED();
        waiting = p.key_count;
    });
    EXPECT_EQ(waiting, 4);
}

TEST_F(DeliveryTest, AFullBufferHoldsLaterKeysBackInOrder) {
    // Twenty keys for a buffer of 16: q to t have to wait outside until reads make room.
    start("\"abcdefghijklmnopqrst\"");
    std::string read;
    int after_first_delay = -1;
    run([&](Pc& p) {
        // A delay is a wait too, so the buffer is filled here and can be counted before the first
        // read.
        p.DELAY(1);
        after_first_delay = p.key_count;
        while (p.KEYPRESSED()) read.push_back(static_cast<char>(p.READKEY()));
    });
    EXPECT_EQ(after_first_delay, kKeyBuffer);
    EXPECT_EQ(read, "abcdefghijklmnopqrst");
}

TEST_F(DeliveryTest, AWaitCountsFromTheScriptTimeOfTheKeyBefore) {
    // q finds the buffer full until 10 ms; r still comes 50 ms after q's script time.
    start("\"abcdefghijklmnopq\" wait:50 r");
    std::vector<Arrival> got;
    run([&](Pc& p) {
        // The first 16 keys go in and q stays out, although its time is 0.
        p.DELAY(10);
        for (int i = 0; i < kKeyBuffer; ++i) p.READKEY_RAW(); // empties it without a wait
        // Takes no time but is still a wait, which lets q in at 10 ms. Counting from there, r
        // would come at 60 ms instead of 50.
        p.DELAY(0);
        got.push_back({p.READKEY_RAW(), p.now_ns});
        while (!p.KEYPRESSED()) {
        }
        got.push_back({p.READKEY(), p.now_ns});
    });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].ch, 'q');
    EXPECT_EQ(got[1].ch, 'r');
    EXPECT_GE(got[1].t_ns, 50 * kMs);
    EXPECT_LT(got[1].t_ns, 50 * kMs + cost(Call::KeyPressed) + cost(Call::ReadKey));
}

TEST_F(DeliveryTest, ExtendedKeysAreOneKeyThatGivesZeroThenTheScanCode) {
    start("Up x F10 Alt-N code:0");
    std::vector<int> chars;
    run([&](Pc& p) {
        for (;;) chars.push_back(p.READKEY());
    });
    // code:0 is a plain key whose character is 0, so its zero at the end has no scan code after
    // it. The read after that finds no key and ends the run.
    EXPECT_EQ(chars, (std::vector<int>{0, 72, 'x', 0, 68, 0, 49, 0}));
}

TEST_F(DeliveryTest, TheBufferCountsAnExtendedKeyOnce) {
    std::string script;
    for (int i = 0; i < kKeyBuffer; ++i) script += "Left ";
    start(script + "a");
    int waiting = -1, reads = 0;
    run([&](Pc& p) {
        p.DELAY(1);
        waiting = p.key_count;
        while (p.READKEY() != 'a') ++reads;
    });
    EXPECT_EQ(waiting, kKeyBuffer);
    // The 16 arrows fill the buffer and give two bytes each, 32 reads before the a that was held
    // back.
    EXPECT_EQ(reads, 2 * kKeyBuffer);
}

TEST_F(DeliveryTest, ReadkeyJumpsTimeToTheNextKey) {
    start("wait:5000 a wait:1 b");
    std::vector<Arrival> got;
    run([&](Pc& p) {
        for (;;) {
            uint8_t c = p.READKEY();
            got.push_back({c, p.now_ns});
        }
    });
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].ch, 'a');
    // Equality and not a range: the wait moves time to the very moment of the key.
    EXPECT_EQ(got[0].t_ns, 5000 * kMs);
    EXPECT_EQ(got[1].ch, 'b');
    EXPECT_EQ(got[1].t_ns, 5001 * kMs);
}

TEST_F(DeliveryTest, LineInputTakesKeysAsTheyCome) {
    start("\"ho\" wait:300 \"la\" Up Enter x");
    std::string line;
    run([&](Pc& p) { line = p.READLN(); });
    // Up leaves no character in the line, and Enter ends the input without being part of it.
    EXPECT_EQ(line, "hola");
    EXPECT_GE(pc.now_ns, 300 * kMs);
    EXPECT_TRUE(pc.key_waiting()); // x stays for the next reader
}

TEST_F(DeliveryTest, KeysEnterAtDelaysToo) {
    start("wait:20 a");
    bool before = true, after = false;
    run([&](Pc& p) {
        // One millisecond short of the key; the next delay reaches 20 ms exactly, and no poll is
        // needed.
        p.DELAY(19);
        before = p.key_waiting();
        p.DELAY(1);
        after = p.key_waiting();
    });
    EXPECT_FALSE(before);
    EXPECT_TRUE(after);
}

TEST_F(DeliveryTest, ScriptSettingsAndOptionsSetSeedAndSpeed) {
    struct Case {
        std::optional<uint64_t> option_seed;
        std::optional<int> option_speed;
        const char* script;
        uint64_t seed;
        int speed;
    };
    // An option wins over the script's setting, and that over the defaults, seed 0 and speed 100.
    // Seed and speed are settled separately: in the last case one comes from the option, the other
    // from the script.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "a", 0, 100},
        {std::nullopt, std::nullopt, "seed:9 speed:50", 9, 50},
        {7, 200, "seed:9 speed:50", 7, 200},
        {7, std::nullopt, "speed:50", 7, 50},
    };
    for (const auto& c : cases) {
        Pc p;
        HeadlessConfig cfg = config;
        cfg.seed = c.option_seed;
        cfg.speed = c.option_speed;
        KeyScript s;
        ASSERT_FALSE(parse_key_script(c.script, s));
        std::string error;
        auto f = make_headless(std::move(s), cfg, p, error);
        ASSERT_TRUE(f) << error;
        EXPECT_EQ(p.fe, f.get());
        EXPECT_EQ(p.session_seed, c.seed) << c.script;
        EXPECT_EQ(p.speed_percent, c.speed) << c.script;
    }
}

TEST_F(DeliveryTest, StartedProgramsGetNothingForInputAndOutput) {
    // A program that notes what its standard input and output are, and its arguments.
    fs::path old = fs::current_path();
    fs::current_path(dir.path);
    // The script copies its input and output to descriptors 3 and 4 first, because each readlink
    // has its own output sent to a file and would otherwise report that file.
    write_file("util", "#!/bin/sh\nexec 3<&0 4>&1\nreadlink /proc/self/fd/3 > fd0.txt\n"
                       "readlink /proc/self/fd/4 > fd1.txt\necho \"$@\" > args.txt\n");
    fs::permissions("util", fs::perms::owner_all);
    start("");
    run([](Pc& p) {
        p.exec_allowed = true;
        p.EXEC("util", "/set  tolv");
    });
    // The names are relative, so the files must be read before the old folder is restored.
    std::string in = read_file("fd0.txt"), out = read_file("fd1.txt"), args = read_file("args.txt");
    fs::current_path(old);
    EXPECT_EQ(in, "/dev/null\n");
    EXPECT_EQ(out, "/dev/null\n");
    // The two blanks come back as one: the arguments were split into words, which echo joins
    // again.
    EXPECT_EQ(args, "/set tolv\n");
}
