#include <gtest/gtest.h>

#include "platform/escape.hpp"

using namespace plat;

TEST(EscapedName, ShowsWhatIsSafeAndEscapesTheRest) {
    struct Case {
        std::string in, shown;
    };
    const Case cases[] = {
        {"etapa1.pas", "etapa1.pas"},
        {"", ""},
        {"año ☺.pas", "año ☺.pas"}, // well-formed UTF-8 stays as it is
        {"\xF0\x9F\x98\x80.pas", "\xF0\x9F\x98\x80.pas"},
        {"a\tb\nc\rd", "a\\x09b\\x0Ac\\x0Dd"},
        {std::string("nu\0l", 4), "nu\\x00l"},
        {"\x1B[31mrojo\x1B[0m", "\\x1B[31mrojo\\x1B[0m"}, // a terminal's colour sequence
        {"del\x7F", "del\\x7F"},
        {"c1\xC2\x85", "c1\\xC2\\x85"},               // NEL, a C1 control
        {"etapa\xA4.pas", "etapa\\xA4.pas"},          // a code page byte, not UTF-8
        {"\x80\xBF", "\\x80\\xBF"},                   // stray continuations
        {"\xC3", "\\xC3"},                            // cut short at the end
        {"\xC3(", "\\xC3("},                          // cut short by ASCII
        {"\xC0\xAF", "\\xC0\\xAF"},                   // overlong '/'
        {"\xE0\x80\xAF", "\\xE0\\x80\\xAF"},          // overlong, three bytes
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},          // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // beyond U+10FFFF
        {"\xFF\xFE", "\\xFF\\xFE"},
        {"\xE2\x80\xAEsap.exe", "\\u202Esap.exe"}, // right-to-left override
        {"a\xE2\x80\x8B"
         "b\xEF\xBB\xBF",
         "a\\u200Bb\\uFEFF"},                 // zero width, byte order mark
        {"x\xE2\x80\xA8y", "x\\u2028y"},      // line separator
        {"com\"illas\\", "com\\\"illas\\\\"}, // the escapes' own characters
        {"\\x41", "\\\\x41"},                 // reads back as typed, not as 'A'
    };
    for (const auto& c : cases) EXPECT_EQ(escaped_name(c.in), c.shown) << "input: " << c.shown;
}

TEST(EscapedName, EveryByteAloneComesOutPrintable) {
    for (int b = 0; b < 256; ++b) {
        std::string shown = escaped_name(std::string(1, static_cast<char>(b)));
        for (unsigned char c : shown) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b;
    }
}
