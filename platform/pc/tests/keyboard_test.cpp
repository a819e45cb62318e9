// The keyboard buffer.
#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/pc/tests/support.hpp"

using namespace plat;
using namespace plat::pc_tests;

// ---------------------------------------------------------------- keyboard

TEST_F(PcTest, KeypressedNeverTakesTheKey) {
    EXPECT_FALSE(pc.KEYPRESSED());
    pc.push_key('6');
    EXPECT_TRUE(pc.KEYPRESSED());
    EXPECT_TRUE(pc.KEYPRESSED());
    EXPECT_EQ(pc.READKEY(), '6');
    EXPECT_FALSE(pc.KEYPRESSED());
}

TEST_F(PcTest, ExtendedKeyIsZeroThenScanCode) {
    pc.push_key(kExtended | 77);
    pc.push_key('a');
    EXPECT_EQ(pc.READKEY(), 0);
    EXPECT_TRUE(pc.KEYPRESSED());
    EXPECT_EQ(pc.READKEY(), 77);
    EXPECT_EQ(pc.READKEY(), 'a');
}

TEST_F(PcTest, BufferHoldsSixteenKeys) {
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(pc.push_key(static_cast<uint16_t>('a' + i)));
    EXPECT_FALSE(pc.push_key('z'));
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pc.READKEY(), 'a' + i);
    EXPECT_THROW(pc.READKEY(), RunEnd);
}

// A front-end that sets poll_due_ns is called at the polls from that moment on, and at every
// other wait whatever it says; lowering it takes effect at the next poll.
TEST(PcPollDue, OnWaitFromTheMomentItAsks) {
    struct Counting : Frontend {
        std::vector<std::pair<uint64_t, Wait>> calls;
        void on_time(Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }
        void on_wait(Pc& pc, Wait w) override { calls.push_back({pc.now_ns, w}); }
        void need_key(Pc& pc) override { pc.push_key('x'); }
    };
    const uint64_t poll = kCallCostNs[static_cast<int>(Call::KeyPressed)];
    struct Case {
        uint64_t due;      // poll_due_ns before the ten polls
        std::size_t first; // the first of them (1-based) that reaches on_wait; 11: none
    };
    for (Case c : {Case{0, 1}, Case{poll, 1}, Case{poll + 1, 2}, Case{5 * poll, 5},
                   Case{10 * poll, 10}, Case{UINT64_MAX, 11}}) {
        Counting fe;
        Pc pc;
        pc.fe = &fe;
        fe.poll_due_ns = c.due;
        for (int i = 0; i < 10; ++i) pc.KEYPRESSED();
        ASSERT_EQ(fe.calls.size(), 11 - c.first) << c.due;
        for (std::size_t i = 0; i < fe.calls.size(); ++i)
            EXPECT_EQ(fe.calls[i].first, (c.first + i) * poll) << c.due;
        // The other waits are not held back; a lowered poll_due_ns holds at the next poll.
        fe.calls.clear();
        pc.DELAY(1);
        pc.READKEY();
        fe.poll_due_ns = 0;
        pc.KEYPRESSED();
        ASSERT_EQ(fe.calls.size(), 3u) << c.due;
        EXPECT_EQ(fe.calls[0].second, Wait::Delay);
        EXPECT_EQ(fe.calls[1].second, Wait::ReadKey);
        EXPECT_EQ(fe.calls[2].second, Wait::KeyPoll);
    }
}

// poll_turns(n) is n KEYPRESSED calls cut short at the first key: the same count, the same
// emulated time, and the front-end called at the same moments, however its clock checks,
// its poll moments and the key fall.
TEST(PcPollTurns, SameAsPollingOneByOne) {
    struct Clocked : Frontend {
        uint64_t sync_every, due_every, key_at;
        bool in_wait; // the key comes at a poll's on_wait (else at a clock check)
        std::vector<std::pair<char, uint64_t>> calls;
        std::vector<uint64_t> ends; // Pc::poll_end_ns at each call
        Clocked(uint64_t s, uint64_t d, uint64_t k, bool w)
            : sync_every(s), due_every(d), key_at(k), in_wait(w) {}
        void give(Pc& pc) {
            if (pc.now_ns >= key_at && !pc.key_waiting()) pc.push_key('k');
        }
        void on_time(Pc& pc) override {
            calls.push_back({'t', pc.now_ns});
            ends.push_back(pc.poll_end_ns);
            pc.next_sync_ns = pc.now_ns + sync_every;
            if (!in_wait) give(pc);
        }
        void on_wait(Pc& pc, Wait) override {
            calls.push_back({'w', pc.now_ns});
            ends.push_back(pc.poll_end_ns);
            poll_due_ns = due_every == UINT64_MAX ? key_at : pc.now_ns + due_every;
            if (in_wait) give(pc);
        }
        void need_key(Pc& pc) override { pc.push_key('x'); }
    };
    const uint64_t poll = kCallCostNs[static_cast<int>(Call::KeyPressed)];
    const uint64_t never = UINT64_MAX;
    struct Case {
        uint64_t sync_every, due_every, key_at;
        bool in_wait;
        int n;
        uint64_t start; // emulated time at the first poll
    };
    for (Case c : {
             Case{1000000, never, 7300000, false, 1 << 30, 0}, // keys at clock checks
             Case{never, never, 5000000, true, 1 << 30, 3},    // asked for at the key's moment
             Case{never, never, 5 * poll, true, 1 << 30, 0},   // the key on a poll's moment
             Case{1000000, 0, 2000000, true, 1 << 30, 0},      // every poll reaches on_wait
             Case{333333, 7 * poll, 3100000, true, 1 << 30, 1},
             Case{1000000, never, 50000000, false, 1000, 0}, // n runs out first
             Case{never, never, 0, true, 1 << 30, 0},        // a key waiting already
             Case{2 * poll, never, 90 * poll + 1, false, 1 << 30, 0},
         }) {
        auto run = [&](bool together) {
            auto fe = std::make_unique<Clocked>(c.sync_every, c.due_every, c.key_at, c.in_wait);
            Pc pc;
            pc.fe = fe.get();
            pc.now_ns = c.start;
            pc.next_sync_ns = c.sync_every == never ? never : c.start + c.sync_every;
            fe->poll_due_ns = c.due_every == never ? c.key_at : c.start;
            if (c.key_at == 0) pc.push_key('k');
            int made = 0;
            if (together) {
                made = pc.poll_turns(c.n);
                // While they run, the front-end knows the moment the polls end at the latest;
                // once they return, there is none.
                for (uint64_t e : fe->ends) EXPECT_EQ(e, c.start + c.n * poll) << c.key_at;
                EXPECT_EQ(pc.poll_end_ns, 0u) << c.key_at;
            } else {
                while (made < c.n) {
                    ++made;
                    if (pc.KEYPRESSED()) break;
                }
            }
            return std::make_tuple(made, pc.now_ns, pc.key_waiting(), fe->calls);
        };
        auto one_by_one = run(false), together = run(true);
        EXPECT_EQ(together, one_by_one) << c.key_at << " " << c.n;
        EXPECT_GT(std::get<0>(one_by_one), 0);
    }
}
