// Parsing numbers.
#include <gtest/gtest.h>

#include "platform/pc/tests/support.hpp"

using namespace plat;
using namespace plat::pc_tests;

TEST(ParseNumber, FirstWordDecidesAndRestIsIgnored) {
    struct Case {
        const char* text;
        double value;
    };
    // Text after a space is ignored, but a first word that is not wholly a number gives 0: "12-3"
    // yields neither 12 nor 9. "nan" must give 0 too, although strtod accepts it.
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
