/*
 * Pins letter scan codes, given in either case.
 */
#include <gtest/gtest.h>

#include "platform/scancodes.hpp"

namespace {

TEST(ScanCodes, Letters) {
    EXPECT_EQ(plat::scan::letter('a'), 30);
    EXPECT_EQ(plat::scan::letter('N'), 49);
    EXPECT_EQ(plat::scan::letter('z'), 44);
    // A digit is no letter: 0.
    EXPECT_EQ(plat::scan::letter('1'), 0);
}

} // namespace
