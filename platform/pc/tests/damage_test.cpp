// The pixel screen's changed region: what a presenter takes must hold every pixel that changed
// colour, and stay tight around them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/pc.hpp"

using namespace plat;

namespace {

struct Changes {
    std::vector<std::pair<int, int>> pixels_changed; // (x, y) of every pixel whose colour changed
    GfxRect box;                                     // their bounding box
};

Changes changes_since(const std::array<uint8_t, kGfxW * kGfxH>& before, const Pc& pc) {
    Changes c;
    for (int y = 0; y < kGfxH; ++y)
        for (int x = 0; x < kGfxW; ++x) {
            auto i = static_cast<std::size_t>(y * kGfxW + x);
            if (before[i] == pc.pixels[i]) continue;
            c.pixels_changed.emplace_back(x, y);
            c.box = united(c.box, {x, y, x + 1, y + 1});
        }
    return c;
}

bool covers(const GfxDamage& d, int x, int y) {
    for (int i = 0; i < d.count; ++i)
        if (d.rects[static_cast<std::size_t>(i)].contains({x, y, x + 1, y + 1})) return true;
    return false;
}

long area(const GfxDamage& d) {
    long a = 0;
    for (int i = 0; i < d.count; ++i) a += d.rects[static_cast<std::size_t>(i)].area();
    return a;
}

struct PcGraphics : ::testing::Test {
    NullFrontend fe;
    Pc pc;
    PcGraphics() {
        pc.fe = &fe;
        pc.INITGRAPH();
        pc.take_gfx_damage();
    }
};

} // namespace

// One shape at a time: its changed pixels come back as exactly their bounding box, and what
// changes nothing (the same colour again, off the screen) comes back as nothing.
TEST_F(PcGraphics, OneShapeGivesTheBoxOfThePixelsItChanged) {
    using Drawing = std::function<void(Pc&)>;
    struct Case {
        const char* name;
        Drawing before, draw;
    };
    auto nothing = [](Pc&) {};
    const Case cases[] = {
        {"a pixel", nothing, [](Pc& p) { p.PUTPIXEL(100, 50, 4); }},
        {"the last corner", nothing, [](Pc& p) { p.PUTPIXEL(639, 479, 9); }},
        {"off the screen", nothing,
         [](Pc& p) {
             p.PUTPIXEL(-1, 0, 4);
             p.PUTPIXEL(640, 10, 4);
             p.PUTPIXEL(10, 480, 4);
         }},
        {"the same colour", [](Pc& p) { p.PUTPIXEL(5, 5, 4); },
         [](Pc& p) {
             p.PUTPIXEL(5, 5, 4);
             p.PUTPIXEL(5, 5, 20); // colours are taken modulo 16
         }},
        {"black on black", nothing,
         [](Pc& p) {
             p.SETCOLOR(0);
             p.LINE(0, 0, 639, 479);
             p.CIRCLE(320, 240, 100);
             p.PUTPIXEL(7, 7, 0);
         }},
        {"a slanting line", nothing,
         [](Pc& p) {
             p.SETCOLOR(2);
             p.LINE(9, 7, 5, 5);
         }},
        {"a line past the left edge", nothing,
         [](Pc& p) {
             p.SETCOLOR(3);
             p.LINE(-50, 10, 20, 10);
         }},
        {"a line through the whole screen", nothing,
         [](Pc& p) {
             p.SETCOLOR(3);
             p.LINE(321, -32000, 321, 32000);
         }},
        {"a line half over its own colour",
         [](Pc& p) {
             p.SETCOLOR(2);
             p.LINE(0, 100, 100, 100);
         },
         [](Pc& p) { p.LINE(50, 100, 200, 100); }},
        {"a line erasing another",
         [](Pc& p) {
             p.SETCOLOR(5);
             p.LINE(10, 300, 10, 360);
         },
         [](Pc& p) {
             p.SETCOLOR(0);
             p.LINE(10, 250, 10, 330);
         }},
        {"a circle", nothing,
         [](Pc& p) {
             p.SETCOLOR(1);
             p.CIRCLE(100, 200, 10);
         }},
        {"a circle over the top left corner", nothing,
         [](Pc& p) {
             p.SETCOLOR(1);
             p.CIRCLE(0, 0, 30);
         }},
        {"a circle larger than the screen", nothing,
         [](Pc& p) {
             p.SETCOLOR(1);
             p.CIRCLE(320, 240, 30000);
         }},
        {"a circle drawn again",
         [](Pc& p) {
             p.SETCOLOR(1);
             p.CIRCLE(300, 240, 40);
         },
         [](Pc& p) { p.CIRCLE(300, 240, 40); }},
        {"a circle moved one pixel",
         [](Pc& p) {
             p.SETCOLOR(1);
             p.CIRCLE(300, 240, 40);
         },
         [](Pc& p) {
             p.SETCOLOR(0);
             p.CIRCLE(300, 240, 40);
             p.SETCOLOR(1);
             p.CIRCLE(301, 240, 40);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pc.INITGRAPH();
        c.before(pc);
        pc.take_gfx_damage();
        auto before = pc.pixels;
        uint64_t version = pc.gfx_version;
        c.draw(pc);
        Changes changed = changes_since(before, pc);
        GfxDamage d = pc.take_gfx_damage();
        EXPECT_TRUE(pc.gfx_damage.empty()) << "taking clears";
        if (changed.pixels_changed.empty()) {
            EXPECT_TRUE(d.empty());
            EXPECT_EQ(pc.gfx_version, version) << "nothing to show";
            continue;
        }
        EXPECT_GT(pc.gfx_version, version);
        ASSERT_EQ(d.count, 1);
        EXPECT_EQ(d.rects[0], changed.box);
    }
}

TEST_F(PcGraphics, InitgraphChangesTheWholeScreen) {
    pc.SETCOLOR(4);
    pc.LINE(0, 0, 10, 0);
    uint64_t version = pc.gfx_version;
    pc.INITGRAPH();
    GfxDamage d = pc.take_gfx_damage();
    ASSERT_EQ(d.count, 1);
    EXPECT_EQ(d.rects[0], (GfxRect{0, 0, kGfxW, kGfxH}));
    EXPECT_GT(pc.gfx_version, version);
    EXPECT_EQ(pc.pixels[5], 0);
}

// The screensaver's pattern: two squares far apart, each painting its leading column and row
// dot by dot and blanking its trailing ones, several steps between two pictures. The region
// holds every change and stays about the two squares' boxes, not the screen between them.
TEST_F(PcGraphics, TwoMovingSquaresStayTwoSmallBoxes) {
    constexpr int kSide = 61, kSteps = 8;
    struct Square {
        int x, y, dx, dy;
    } squares[] = {{20, 20, 1, 1}, {500, 380, -1, -1}};
    // The squares drawn once, as they stand before the steps.
    for (auto& q : squares)
        for (int y = q.y; y < q.y + kSide; ++y)
            for (int x = q.x; x < q.x + kSide; ++x) pc.PUTPIXEL(x, y, 1 + (x * 7 + y) % 15);
    pc.take_gfx_damage();
    auto before = pc.pixels;
    for (int step = 0; step < kSteps; ++step)
        for (auto& q : squares) {
            const int col = q.dx > 0 ? q.x + kSide : q.x - 1, y0 = q.dy > 0 ? q.y : q.y - 1;
            for (int i = 0; i <= kSide; ++i) pc.PUTPIXEL(col, y0 + i, 1 + (i + step) % 15);
            const int row = q.dy > 0 ? q.y + kSide : q.y - 1, x0 = q.dx > 0 ? q.x : q.x - 1;
            for (int i = 0; i <= kSide; ++i) pc.PUTPIXEL(x0 + i, row, 1 + (i * 3) % 15);
            pc.SETCOLOR(0);
            const int tail_x = q.dx > 0 ? q.x - 1 : q.x + kSide;
            const int tail_y = q.dy > 0 ? q.y - 1 : q.y + kSide;
            pc.LINE(tail_x, q.y - 1, tail_x, q.y + kSide);
            pc.LINE(q.x - 1, tail_y, q.x + kSide, tail_y);
            q.x += q.dx, q.y += q.dy;
        }
    Changes changed = changes_since(before, pc);
    GfxDamage d = pc.take_gfx_damage();
    ASSERT_FALSE(changed.pixels_changed.empty());
    for (auto [x, y] : changed.pixels_changed) ASSERT_TRUE(covers(d, x, y)) << x << "," << y;
    // Each square's changes lie in its box grown by the steps and the edges around it.
    const long box = (kSide + kSteps + 2) * (kSide + kSteps + 2);
    EXPECT_LE(area(d), 2 * box) << [&] {
        std::string s;
        for (int i = 0; i < d.count; ++i) {
            const GfxRect& r = d.rects[static_cast<std::size_t>(i)];
            s += std::to_string(r.x0) + "," + std::to_string(r.y0) + " " + std::to_string(r.x1) +
                 "," + std::to_string(r.y1) + "  ";
        }
        return s;
    }();
}

// More separate changes than rectangles: they are joined, and every change is still held.
TEST_F(PcGraphics, ScatteredPixelsAreJoinedWithoutLosingAny) {
    const std::pair<int, int> points[] = {{0, 0},     {639, 0},   {0, 479}, {639, 479}, {320, 240},
                                          {321, 241}, {100, 400}, {5, 250}, {600, 10}};
    auto before = pc.pixels;
    for (auto [x, y] : points) pc.PUTPIXEL(x, y, 12);
    pc.SETCOLOR(6);
    pc.CIRCLE(200, 100, 20);
    Changes changed = changes_since(before, pc);
    GfxDamage d = pc.take_gfx_damage();
    EXPECT_EQ(d.count, GfxDamage::kMax);
    for (auto [x, y] : changed.pixels_changed) EXPECT_TRUE(covers(d, x, y)) << x << "," << y;
    // The two neighbours at the centre grew one box, not two.
    int centre = 0;
    for (int i = 0; i < d.count; ++i) {
        const GfxRect& r = d.rects[static_cast<std::size_t>(i)];
        centre += r.contains({320, 240, 321, 241}) || r.contains({321, 241, 322, 242});
    }
    EXPECT_EQ(centre, 1);
}
