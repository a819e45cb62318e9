// What calls and DELAY cost in emulated time, and the speed that scales them.
#include <gtest/gtest.h>

#include "platform/pc/tests/support.hpp"

using namespace plat;
using namespace plat::pc_tests;

// ---------------------------------------------------------------- clock

TEST_F(PcTest, CallsCostEmulatedTimeAndDelayItsMilliseconds) {
    uint64_t t0 = pc.now_ns;
    pc.KEYPRESSED();
    pc.GOTOXY(1, 1);
    pc.TEXTCOLOR(14);
    pc.WRITE(1);
    uint64_t tick = pc.now_ns - t0;
    EXPECT_GE(tick, 40'000u);
    EXPECT_LE(tick, 60'000u);
    t0 = pc.now_ns;
    pc.DELAY(500);
    EXPECT_EQ(pc.now_ns - t0, 500'000'000u);
    pc.set_speed(200);
    t0 = pc.now_ns;
    pc.KEYPRESSED();
    EXPECT_EQ(pc.now_ns - t0, kCallCostNs[static_cast<int>(Call::KeyPressed)] / 2);
    t0 = pc.now_ns;
    pc.DELAY(5);
    EXPECT_EQ(pc.now_ns - t0, 5'000'000u); // speed leaves DELAY alone
}
