// The pixel screen: 640 x 480 in 16 colours, dots, lines and circles, and where it changed.
#include "platform/pc.hpp"

#include <algorithm>
#include <cstdlib>

namespace plat {

// Holds the pixel screen and a short list of rectangles telling where it changed. PUTPIXEL, LINE
// and CIRCLE draw through set_pixel, which clips and reports whether a colour really changed. A
// shape gathers its changed pixels in one box and passes it to gfx_damage at the end; drawing that
// alters nothing leaves both the list and gfx_version alone. The list may cover unchanged pixels
// but must not miss a changed one.
GfxRect united(const GfxRect& a, const GfxRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void GfxDamage::add(const GfxRect& r) {
    if (r.empty()) return;
    auto waste = [](const GfxRect& a, const GfxRect& b) {
        // Rectangles are half-open, so two pixels side by side give 2 - 1 - 1 = 0 and are joined,
        // while two touching at a corner give 4 - 1 - 1 = 2 and stay apart.
        return united(a, b).area() - a.area() - b.area();
    };
    // Held already, or overlapping one so much that their union is no larger than the two.
    for (int i = 0; i < count; ++i) {
        GfxRect& a = rects[static_cast<std::size_t>(i)];
        if (a.contains(r)) return;
        if (waste(a, r) <= 0) {
            a = united(a, r);
            return;
        }
    }
    if (count < kMax) {
        rects[static_cast<std::size_t>(count++)] = r;
        return;
    }
    // One too many: join the two (of the kept ones and r) whose union adds the least area.
    int bi = 0, bj = kMax; // kMax stands for r
    // Matches the starting bi and bj, so this pair stands unless another is strictly cheaper.
    long best = waste(rects[0], r);
    for (int i = 0; i < kMax; ++i)
        for (int j = i + 1; j <= kMax; ++j) {
            long w = waste(rects[static_cast<std::size_t>(i)],
                           j == kMax ? r : rects[static_cast<std::size_t>(j)]);
            if (w < best) best = w, bi = i, bj = j;
        }
    auto& a = rects[static_cast<std::size_t>(bi)];
    if (bj == kMax) {
        a = united(a, r);
    } else {
        a = united(a, rects[static_cast<std::size_t>(bj)]);
        // The join freed slot bj, so r fits and count stays at kMax.
        rects[static_cast<std::size_t>(bj)] = r;
    }
}

void Pc::INITGRAPH() {
    charge(Call::InitGraph);
    graphics = true;
    pixels.fill(0);
    gcolor = 15;
    ++gfx_version;
    gfx_damage.clear();
    // The fill bypasses set_pixel, so the whole screen has to be marked by hand.
    gfx_damage.add({0, 0, kGfxW, kGfxH});
    ++screen_version;
}

void Pc::CLOSEGRAPH() {
    charge(Call::CloseGraph);
    graphics = false;
    cells.fill(Cell{});
    wx1 = 1, wy1 = 1, wx2 = kCols, wy2 = rows;
    cx = 1, cy = 1;
    ++screen_version;
}

void Pc::SETCOLOR(int c) {
    charge(Call::SetColor);
    gcolor = static_cast<uint8_t>(c & 15);
}

namespace {
// Sets a pixel on the screen; true when its colour changed.
inline bool set_pixel(Pc& pc, long x, long y, uint8_t c) {
    // Shapes may run far outside the screen; this test must come before the index is formed.
    if (x < 0 || x >= kGfxW || y < 0 || y >= kGfxH) return false;
    uint8_t& p = pc.pixels[static_cast<std::size_t>(y * kGfxW + x)];
    if (p == c) return false;
    p = c;
    return true;
}

// The box of the pixels a shape changed, grown dot by dot.
struct Changed {
    // Starts inside out, hence empty; the first changed pixel sets all four edges.
    GfxRect box{kGfxW, kGfxH, 0, 0};
    void plot(Pc& pc, long x, long y, uint8_t c) {
        if (!set_pixel(pc, x, y, c)) return;
        auto xi = static_cast<int>(x), yi = static_cast<int>(y);
        box.x0 = std::min(box.x0, xi), box.x1 = std::max(box.x1, xi + 1);
        box.y0 = std::min(box.y0, yi), box.y1 = std::max(box.y1, yi + 1);
    }
    void done(Pc& pc) const {
        if (box.empty()) return;
        pc.gfx_damage.add(box);
        ++pc.gfx_version;
    }
};
} // namespace

void Pc::PUTPIXEL(int x, int y, int c) {
    charge(Call::PutPixel);
    if (!set_pixel(*this, x, y, static_cast<uint8_t>(c & 15))) return;
    gfx_damage.add_pixel(x, y);
    ++gfx_version;
}

void Pc::LINE(int x1, int y1, int x2, int y2) {
    charge(Call::Line);
    long x = x1, y = y1;
    // dy is kept negative so that one error term serves both axes. LINE(0, 0, 4, 2) starts with
    // err = 2 and plots (0,0), (1,1), (2,1), (3,2), (4,2).
    long dx = std::labs(static_cast<long>(x2) - x1), dy = -std::labs(static_cast<long>(y2) - y1);
    long sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    long err = dx + dy;
    Changed changed;
    for (;;) {
        changed.plot(*this, x, y, gcolor);
        if (x == x2 && y == y2) break;
        long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    changed.done(*this);
}

void Pc::CIRCLE(int xc, int yc, int r) {
    charge(Call::Circle);
    if (r < 0) return;
    // Walks one eighth of the circle. For r = 3 it visits (3,0), (3,1), (2,2); for r = 0 just the
    // centre.
    long x = r, y = 0, err = 1 - x;
    Changed changed;
    while (x >= y) {
        // Mirrored points coincide on the axes and diagonals; the repeat changes no colour, so it
        // costs nothing in the box.
        const long pts[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                                {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (auto& p : pts) changed.plot(*this, xc + p[0], yc + p[1], gcolor);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
    changed.done(*this);
}

} // namespace plat
