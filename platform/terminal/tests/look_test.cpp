#include <gtest/gtest.h>

#include "platform/terminal/look.hpp"

namespace {

using namespace plat::term;

TEST(TerminalLook, PaletteOnEachKindOfTerminal) {
    struct ColourCase {
        int pc, colours;
        TermColour want;
    };
    using E = TermColour::Emph;
    const ColourCase cases[] = {
        {6, 256, {130}}, // brown from the cube, as the PC shows it
        {7, 256, {248}},      {8, 256, {240}},     {14, 256, {227}},      {1, 16, {4}},
        {6, 16, {3}},         {9, 16, {12}},       {15, 16, {15}},        {1, 8, {4}},
        {9, 8, {4, E::Bold}}, {8, 8, {7, E::Dim}}, {15, 8, {7, E::Bold}}, {0, 8, {0}},
        {16 + 4, 256, {124}}, // only the low four bits count
    };
    for (const auto& c : cases)
        EXPECT_EQ(pc_colour(c.pc, c.colours), c.want) << c.pc << " on " << c.colours;
    // Bright and dark always differ, on every kind of terminal.
    for (int colours : {8, 16, 256})
        for (int c = 0; c < 8; ++c) EXPECT_NE(pc_colour(c, colours), pc_colour(c + 8, colours));
}

TEST(TerminalLook, AsciiStandInsArePrintable) {
    for (int b = 0; b < 256; ++b) {
        char c = kAsciiFallback[static_cast<std::size_t>(b)];
        EXPECT_TRUE(c >= 32 && c < 127) << b;
        if (b >= 32 && b < 127) {
            EXPECT_EQ(c, b);
        }
    }
    EXPECT_EQ(kAsciiFallback[164], 'n'); // ñ
    EXPECT_EQ(kAsciiFallback[219], '#'); // the full block
    EXPECT_EQ(kAsciiFallback[168], '?'); // ¿
    EXPECT_EQ(kAsciiFallback[1], '@');   // the figure
}

} // namespace
