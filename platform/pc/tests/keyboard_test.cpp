// The keyboard buffer.
#include <gtest/gtest.h>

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
