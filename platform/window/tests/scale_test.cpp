#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/scale.hpp"

namespace {

using plat::win::Axis;
using plat::win::make_axis;
using plat::win::place_picture;
using plat::win::Placement;

TEST(WindowScale, PictureIsFourThreeWholeNumbersWhereTheyFitCentred) {
    struct Case {
        int w, h;
        Placement want;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},       {1280, 960, {0, 0, 1280, 960}},
        {1920, 1080, {320, 60, 1280, 960}}, // twice fits, three times does not
        {1300, 1000, {10, 20, 1280, 960}},  {2000, 500, {680, 10, 640, 480}},
        {400, 600, {0, 150, 400, 300}}, // smaller than 640 x 480: the largest 4:3 area
        {600, 300, {100, 0, 400, 300}},     {0, 480, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(place_picture(c.w, c.h), c.want) << c.w << "x" << c.h;
}

TEST(WindowScale, WholeNumberFactorsCopyPixels) {
    Axis a = make_axis(640, 1920);
    ASSERT_EQ(a.first.size(), 1920u);
    for (int d = 0; d < 1920; ++d) {
        EXPECT_EQ(a.first[d], d / 3);
        EXPECT_EQ(a.share[d], 256);
    }
}

// 400 text rows in 960 window rows: each source row gets two or three whole rows, and at
// most one softened row where two meet, so every row of a glyph is as thick as the others.
TEST(WindowScale, TextRowsStayEven) {
    Axis a = make_axis(400, 960);
    std::vector<int> whole(400), mixed(400);
    for (int d = 0; d < 960; ++d) {
        ASSERT_GE(a.first[d], 0);
        ASSERT_LT(a.first[d], 400);
        if (d > 0) {
            ASSERT_GE(a.first[d], a.first[d - 1]);
        }
        if (a.share[d] == 256) {
            ++whole[a.first[d]];
        } else {
            ++mixed[a.first[d]];
            ASSERT_LT(a.first[d] + 1, 400);
        }
    }
    for (int r = 0; r < 400; ++r) {
        EXPECT_GE(whole[r], 1) << r;
        EXPECT_LE(whole[r], 3) << r;
        EXPECT_LE(mixed[r], 1) << r;
    }
}

TEST(WindowScale, ScaledPixelsComeFromTheirSourcePixels) {
    // A 4 x 2 source into 8 x 5: columns doubled, rows 2.5 each with one mixed row.
    const std::vector<uint32_t> src = {0xFF000000, 0xFFFFFFFF, 0xFFAA0000, 0xFF00AA00,
                                       0xFFFFFFFF, 0xFF000000, 0xFF0000AA, 0xFF555555};
    Axis cols = make_axis(4, 8), rows = make_axis(2, 5);
    std::vector<uint32_t> out(8 * 5, 0);
    plat::win::scale_rows(src.data(), 4, cols, rows, out.data(), 8, 0, 5);
    for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(out[0 * 8 + x], src[x / 2]);
        EXPECT_EQ(out[1 * 8 + x], src[x / 2]);
        EXPECT_EQ(out[3 * 8 + x], src[4 + x / 2]);
        EXPECT_EQ(out[4 * 8 + x], src[4 + x / 2]);
    }
    EXPECT_EQ(out[2 * 8 + 0], 0xFF7F7F7Fu) << "black over white, half each";
    EXPECT_EQ(out[2 * 8 + 4], 0xFF550055u) << "dark red over dark blue";

    int y0, y1;
    plat::win::rows_reached(rows, 1, 2, y0, y1);
    EXPECT_EQ(y0, 2);
    EXPECT_EQ(y1, 5);
    plat::win::rows_reached(rows, 0, 1, y0, y1);
    EXPECT_EQ(y0, 0);
    EXPECT_EQ(y1, 3);
}

} // namespace

// A changed rectangle of the source, enlarged only where it reaches (rows_reached on both
// axes), leaves the output as enlarging the whole source again would.
TEST(WindowScale, ChangedRectangleEnlargedAloneMatchesTheWhole) {
    struct Case {
        int src_w, src_h, out_w, out_h;
        int x0, y0, x1, y1; // the changed source rectangle
    };
    const Case cases[] = {
        {640, 480, 640, 480, 10, 20, 74, 84},    {640, 480, 1280, 960, 500, 380, 561, 441},
        {640, 400, 800, 600, 0, 0, 9, 7},        {640, 480, 333, 250, 630, 470, 640, 480},
        {640, 480, 1000, 750, 101, 33, 102, 34}, {640, 400, 640, 480, 100, 15, 412, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h));
        Axis cols = make_axis(c.src_w, c.out_w), rows = make_axis(c.src_h, c.out_h);
        std::vector<uint32_t> src(static_cast<std::size_t>(c.src_w) * c.src_h);
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = 0xFF000000u | static_cast<uint32_t>(i % 7) * 0x252525u;
        std::vector<uint32_t> out(static_cast<std::size_t>(c.out_w) * c.out_h), whole(out.size());
        plat::win::scale_rows(src.data(), c.src_w, cols, rows, out.data(), c.out_w, 0, c.out_h);
        for (int y = c.y0; y < c.y1; ++y)
            for (int x = c.x0; x < c.x1; ++x)
                src[static_cast<std::size_t>(y) * c.src_w + x] =
                    0xFF00FF00u | static_cast<uint32_t>(x * 3 + y);
        int ox0, ox1, oy0, oy1;
        plat::win::rows_reached(cols, c.x0, c.x1, ox0, ox1);
        plat::win::rows_reached(rows, c.y0, c.y1, oy0, oy1);
        EXPECT_LT(ox0, ox1);
        EXPECT_LT(oy0, oy1);
        plat::win::scale_rect(src.data(), c.src_w, cols, rows, out.data(), c.out_w, ox0, ox1, oy0,
                              oy1);
        plat::win::scale_rows(src.data(), c.src_w, cols, rows, whole.data(), c.out_w, 0, c.out_h);
        EXPECT_TRUE(out == whole);
    }
}

// The output pixels a source span reaches are exactly those that take in one of its pixels,
// at every size a window takes, the ends included.
TEST(WindowScale, RowsReachedAreThoseThatTakeInTheSpan) {
    const int sizes[][2] = {{400, 480}, {400, 960}, {480, 480}, {640, 333}, {400, 1000}, {3, 7}};
    for (const auto& n : sizes) {
        const Axis a = make_axis(n[0], n[1]);
        for (int y0 = 0; y0 < n[0]; y0 += std::max(1, n[0] / 37))
            for (int y1 : {y0 + 1, y0 + 2, y0 + 16, n[0]}) {
                if (y1 > n[0]) continue;
                int want0 = n[1], want1 = 0;
                for (int y = 0; y < n[1]; ++y) {
                    int first = a.first[static_cast<std::size_t>(y)];
                    int last = a.share[static_cast<std::size_t>(y)] < 256 ? first + 1 : first;
                    if (last >= y0 && first < y1) want0 = std::min(want0, y), want1 = y + 1;
                }
                int got0, got1;
                plat::win::rows_reached(a, y0, y1, got0, got1);
                EXPECT_EQ(got0, want0) << n[0] << " in " << n[1] << ", " << y0 << ".." << y1;
                EXPECT_EQ(got1, want1) << n[0] << " in " << n[1] << ", " << y0 << ".." << y1;
            }
    }
}
