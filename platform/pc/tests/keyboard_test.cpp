// The keyboard buffer.
#include <gtest/gtest.h>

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
