/*
 * Checks conversion between UTF-8 and code page 437 in both directions, from compile-time literals
 * to malformed input.
 */
#include <gtest/gtest.h>

#include "platform/cp437.hpp"

using namespace plat;

TEST(Cp437, LiteralsConvertAtCompileTime) {
    constexpr auto s = "Versión ¿¡ñ█☺"_cp;
    // 13 counts characters, one code page byte each, although the accented letters and symbols
    // take two or three bytes in UTF-8.
    static_assert(s.size() == 13);
    EXPECT_EQ(std::string(s), std::string("Versi\xA2n \xA8\xAD\xA4\xDB\x01"));
    EXPECT_EQ(std::string("∩¬ºªα"_cp), std::string("\xEF\xAA\xA7\xA6\xE0"));
}

TEST(Cp437, RoundTripsEveryByteThroughUtf8) {
    for (int b = 1; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        auto back = utf8_to_cp437(cp437_to_utf8(one));
        ASSERT_TRUE(back.has_value()) << b;
        EXPECT_EQ(*back, one) << b;
    }
}

TEST(Cp437, RefusesWhatItCannotShow) {
    EXPECT_FALSE(utf8_to_cp437("€").has_value());
    EXPECT_FALSE(utf8_to_cp437("\xC3").has_value()); // cut short
    EXPECT_FALSE(utf8_to_cp437("\xC3\x41").has_value());
}
