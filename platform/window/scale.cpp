#include "platform/window/scale.hpp"

#include <algorithm>

#include "platform/pc.hpp"

namespace plat::win {

Placement place_picture(int out_w, int out_h) {
    Placement p;
    if (out_w <= 0 || out_h <= 0) return p;
    int s = std::min(out_w / kGfxW, out_h / kGfxH);
    if (s >= 1) {
        p.w = kGfxW * s, p.h = kGfxH * s;
    } else if (static_cast<long>(out_w) * 3 <= static_cast<long>(out_h) * 4) {
        p.w = out_w, p.h = std::max(1, out_w * 3 / 4);
    } else {
        p.h = out_h, p.w = std::max(1, out_h * 4 / 3);
    }
    p.x = (out_w - p.w) / 2, p.y = (out_h - p.h) / 2;
    return p;
}

Axis make_axis(int src_n, int out_n) {
    Axis a;
    if (src_n <= 0 || out_n <= 0) return a;
    a.first.resize(static_cast<std::size_t>(out_n));
    a.share.resize(static_cast<std::size_t>(out_n));
    // Output pixel d covers [d * src_n, (d + 1) * src_n) in units of 1 / out_n source pixel.
    for (int d = 0; d < out_n; ++d) {
        long start = static_cast<long>(d) * src_n, end = start + src_n;
        int i = static_cast<int>(start / out_n);
        long border = static_cast<long>(i + 1) * out_n;
        int share = end <= border ? 256 : static_cast<int>((border - start) * 256 / src_n);
        if (i >= src_n - 1) i = src_n - 1, share = 256; // nothing beyond the last pixel
        a.first[static_cast<std::size_t>(d)] = i;
        a.share[static_cast<std::size_t>(d)] = static_cast<uint16_t>(share);
    }
    return a;
}

namespace {
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t wa) {
    if (wa >= 256 || a == b) return a;
    uint32_t wb = 256 - wa;
    uint32_t rb = (((a & 0xFF00FF) * wa + (b & 0xFF00FF) * wb) >> 8) & 0xFF00FF;
    uint32_t g = (((a & 0x00FF00) * wa + (b & 0x00FF00) * wb) >> 8) & 0x00FF00;
    return 0xFF000000u | rb | g;
}
} // namespace

void scale_rows(const uint32_t* src, int src_w, const Axis& cols, const Axis& rows, uint32_t* out,
                int out_pitch, int out_y0, int out_y1) {
    scale_rect(src, src_w, cols, rows, out, out_pitch, 0, static_cast<int>(cols.first.size()),
               out_y0, out_y1);
}

void scale_rect(const uint32_t* src, int src_w, const Axis& cols, const Axis& rows, uint32_t* out,
                int out_pitch, int out_x0, int out_x1, int out_y0, int out_y1) {
    out_x0 = std::max(out_x0, 0);
    out_x1 = std::min(out_x1, static_cast<int>(cols.first.size()));
    out_y0 = std::max(out_y0, 0);
    out_y1 = std::min(out_y1, static_cast<int>(rows.first.size()));
    if (out_x1 <= out_x0) return;
    // Columns one for one (a window as wide as the picture): rows are copies or one mix.
    const bool same_cols = static_cast<int>(cols.first.size()) == src_w;
    for (int y = out_y0; y < out_y1; ++y) {
        const int sy = rows.first[static_cast<std::size_t>(y)];
        const uint32_t wy = rows.share[static_cast<std::size_t>(y)];
        const uint32_t* r0 = src + static_cast<std::size_t>(sy) * src_w;
        const uint32_t* r1 = wy < 256 ? r0 + src_w : r0;
        uint32_t* o = out + static_cast<std::size_t>(y) * out_pitch;
        if (same_cols) {
            if (wy >= 256)
                std::copy(r0 + out_x0, r0 + out_x1, o + out_x0);
            else
                for (int x = out_x0; x < out_x1; ++x) o[x] = mix(r0[x], r1[x], wy);
            continue;
        }
        for (int x = out_x0; x < out_x1; ++x) {
            const int sx = cols.first[static_cast<std::size_t>(x)];
            const uint32_t wx = cols.share[static_cast<std::size_t>(x)];
            const int sx1 = wx < 256 ? sx + 1 : sx;
            if (wy >= 256)
                o[x] = mix(r0[sx], r0[sx1], wx);
            else
                o[x] = mix(mix(r0[sx], r0[sx1], wx), mix(r1[sx], r1[sx1], wx), wy);
        }
    }
}

// An axis's first pixels never go down, nor do the last pixels each output pixel takes in:
// the output pixels that reach a source span are found by two searches.
void rows_reached(const Axis& rows, int y0, int y1, int& out_y0, int& out_y1) {
    const auto& f = rows.first;
    const auto last = [&](std::size_t y) { return f[y] + (rows.share[y] < 256 ? 1 : 0); };
    std::size_t lo = 0, hi = f.size();
    // The first output pixel whose last source pixel is y0 or beyond.
    while (lo < hi) {
        std::size_t mid = lo + (hi - lo) / 2;
        if (last(mid) >= y0)
            hi = mid;
        else
            lo = mid + 1;
    }
    // The first from there that starts at y1 or beyond.
    const auto end = std::lower_bound(f.begin() + static_cast<std::ptrdiff_t>(lo), f.end(), y1);
    out_y0 = static_cast<int>(lo);
    out_y1 = static_cast<int>(end - f.begin());
    if (out_y0 >= out_y1) out_y0 = out_y1 = 0;
}

} // namespace plat::win
