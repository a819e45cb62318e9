// The pixel screen.
#include <gtest/gtest.h>

#include "platform/pc/tests/support.hpp"

using namespace plat;
using namespace plat::pc_tests;

// ---------------------------------------------------------------- pixel screen

TEST_F(PcTest, PixelsAreClippedAndShapesDrawn) {
    pc.INITGRAPH();
    EXPECT_TRUE(pc.graphics);
    pc.PUTPIXEL(-1, 0, 4);
    pc.PUTPIXEL(640, 10, 4);
    pc.PUTPIXEL(10, 480, 4);
    // Colour 20 is expected back as 4, its value modulo 16.
    pc.PUTPIXEL(639, 479, 20);
    EXPECT_EQ(pc.pixels[479 * 640 + 639], 4);
    // The count catches a point that wrapped instead of being clipped: (640, 10) would land on
    // index 10 * 640 + 640 = 7040, the first pixel of row 11.
    int painted = 0;
    for (auto p : pc.pixels) painted += p != 0;
    EXPECT_EQ(painted, 1);

    pc.SETCOLOR(2);
    pc.LINE(5, 5, 9, 7);
    EXPECT_EQ(pc.pixels[5 * 640 + 5], 2);
    EXPECT_EQ(pc.pixels[7 * 640 + 9], 2);
    pc.SETCOLOR(1);
    // Radius 0 still paints one pixel, the centre itself.
    pc.CIRCLE(100, 100, 0);
    EXPECT_EQ(pc.pixels[100 * 640 + 100], 1);
    pc.CIRCLE(100, 200, 10);
    EXPECT_EQ(pc.pixels[200 * 640 + 110], 1);
    EXPECT_EQ(pc.pixels[190 * 640 + 100], 1);
    // The centre keeps colour 0, so a circle is an outline and is not filled.
    EXPECT_EQ(pc.pixels[200 * 640 + 100], 0);
    pc.CIRCLE(320, 240, 30000); // far larger than the screen: clipped, no harm
    pc.LINE(321, -32000, 321, 32000);
    EXPECT_EQ(pc.pixels[0 * 640 + 321], 1);
}

TEST_F(PcTest, ClosingGraphicsBringsBackAnEmptyTextScreen) {
    pc.WRITE("hola");
    pc.INITGRAPH();
    pc.CLOSEGRAPH();
    EXPECT_FALSE(pc.graphics);
    EXPECT_EQ(row(1), std::string(80, ' '));
}
