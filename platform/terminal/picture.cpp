/*
 * Carries a picture of colour indexes from the PC's screen size to what a terminal can draw.
 * fit_4_3 gives the target size, the caller sizes a Picture to it, and scale_rect fills all or
 * part of it; touched tells which target pixels a changed source range affects. The result can
 * then go out through append_sixel, while braille maps a block of dots to its character. The
 * functions share no state, so the Picture passed in is all that links them.
 */
#include "platform/terminal/picture.hpp"

#include <algorithm>
#include <array>

#include "platform/terminal/look.hpp"

namespace plat::term {

void scale_rows(const uint8_t* src, int sw, int sh, Picture& out, int row0, int row1) {
    scale_rect(src, sw, sh, out, row0, row1, 0, out.w);
}

Span touched(int s0, int s1, int src_len, int out_len) {
    if (s1 <= s0 || src_len <= 0 || out_len <= 0) return {0, 0};
    // A target pixel t takes the source from t * src / out: one on either side more than the
    // division tells covers the rounding, whether the picture shrinks or grows.
    long t0 = static_cast<long>(s0) * out_len / src_len - 1;
    // Rounded up, then widened by one. Source pixel 10 of 640 on a target of 320 gives [4, 7),
    // around the pixel 5 that really takes it.
    long t1 = (static_cast<long>(s1) * out_len + src_len - 1) / src_len + 1;
    return {static_cast<int>(std::max(t0, 0L)), static_cast<int>(std::min<long>(t1, out_len))};
}

void scale_rect(const uint8_t* src, int sw, int sh, Picture& out, int row0, int row1, int col0,
                int col1) {
    if (out.w <= 0 || out.h <= 0) return;
    row0 = std::max(row0, 0);
    row1 = std::min(row1, out.h);
    col0 = std::max(col0, 0);
    col1 = std::min(col1, out.w);
    for (int ty = row0; ty < row1; ++ty) {
        int y0 = static_cast<int>(static_cast<long>(ty) * sh / out.h);
        // At least one source row, as enlarging can make both ends equal: from 480 to 960 rows,
        // target row 4 would run from 2 to 2.
        int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long>(ty + 1) * sh / out.h));
        for (int tx = col0; tx < col1; ++tx) {
            int x0 = static_cast<int>(static_cast<long>(tx) * sw / out.w);
            int x1 = std::max(x0 + 1, static_cast<int>(static_cast<long>(tx + 1) * sw / out.w));
            std::array<int, 16> n{};
            for (int y = y0; y < y1; ++y) {
                const uint8_t* row = src + static_cast<std::size_t>(y) * sw;
                for (int x = x0; x < x1; ++x) ++n[row[x] & 15];
            }
            // The strict comparison gives a tie to the lower index, so black wins ties here and
            // may yield just below.
            int best = 0;
            for (int c = 1; c < 16; ++c)
                if (n[c] > n[best]) best = c;
            if (best == 0) {
                int area = (x1 - x0) * (y1 - y0), other = 1;
                for (int c = 2; c < 16; ++c)
                    if (n[c] > n[other]) other = c;
                // In a 4 x 4 rectangle one lit pixel is enough (16 >= 16); in 5 x 4 it takes two.
                if (n[other] > 0 && n[other] * 16 >= area) best = other;
            }
            out.px[static_cast<std::size_t>(ty) * out.w + tx] = static_cast<uint8_t>(best);
        }
    }
}

Fit fit_4_3(int cols, int rows, int cell_w, int cell_h, int sub_x, int sub_y) {
    long wphys = static_cast<long>(cols) * cell_w, hphys = static_cast<long>(rows) * cell_h;
    Fit f{};
    // Compares the shapes by cross-multiplying, without fractions. 80 x 25 cells of 8 x 16 are 640
    // x 400, wider than 4:3, so the height is the limit: with 2 x 4 sub-pixels that gives 133 x
    // 100. Half the divisor is added to round to the nearest.
    if (wphys * 3 <= hphys * 4) {
        f.w = cols * sub_x;
        // Height in sub-pixels of cell_h / sub_y units each.
        f.h = static_cast<int>((wphys * 3 * sub_y + 2L * cell_h) / (4L * cell_h));
    } else {
        f.h = rows * sub_y;
        f.w = static_cast<int>((hphys * 4 * sub_x + 3L * cell_w / 2) / (3L * cell_w));
    }
    f.w = std::clamp(f.w, 1, std::max(1, cols * sub_x));
    f.h = std::clamp(f.h, 1, std::max(1, rows * sub_y));
    return f;
}

namespace {
void put_run(std::string& out, char c, int n) {
    // A repeat count takes at least three bytes, so it saves only from four on. A count of 0
    // writes nothing, which flush relies on.
    if (n >= 4) {
        out += '!';
        out += std::to_string(n);
        out += c;
    } else {
        out.append(static_cast<std::size_t>(n), c);
    }
}
} // namespace

void append_sixel(std::string& out, const Picture& pic, int x, int y, int w, int h) {
    x = std::max(x, 0), y = std::max(y, 0);
    // Clipped to the picture, so that the reads through at() stay inside px.
    w = std::min(w, pic.w - x), h = std::min(h, pic.h - y);
    if (w <= 0 || h <= 0) return;
    // 1:1 pixels; zero bits leave the screen alone (every pixel is painted in its colour).
    out += "\x1bP9;1;0q\"1;1;" + std::to_string(w) + ";" + std::to_string(h);
    for (int c = 0; c < 16; ++c) {
        // Sixel registers take percentages, rounded here: 170 becomes 67.
        auto pct = [](uint8_t v) { return std::to_string((v * 100 + 127) / 255); };
        out += "#" + std::to_string(c) + ";2;" + pct(kPcRgb[c].r) + ";" + pct(kPcRgb[c].g) + ";" +
               pct(kPcRgb[c].b);
    }
    // A sixel character covers six rows, so the image goes out in bands of six; the last may be
    // shorter.
    for (int by = y; by < y + h; by += 6) {
        int rows = std::min(6, y + h - by);
        std::array<bool, 16> used{};
        for (int r = 0; r < rows; ++r)
            for (int px = x; px < x + w; ++px) used[pic.at(px, by + r) & 15] = true;
        bool first = true;
        for (int c = 0; c < 16; ++c) {
            if (!used[c]) continue;
            // '$' goes back to the start of the band, so each colour is laid over the ones before
            // it.
            if (!first) out += '$';
            first = false;
            out += '#' + std::to_string(c);
            char run = 0;
            int n = 0, blank = 0; // blank: empty sixels not yet written (dropped at the end)
            // Empty runs are held back until something painted follows. Six empty columns and two
            // full ones give "!6?~~"; empties at the end of the band are never written.
            auto flush = [&] {
                if (n == 0) return;
                if (run == '?') {
                    blank += n;
                } else {
                    put_run(out, '?', blank);
                    blank = 0;
                    put_run(out, run, n);
                }
            };
            for (int px = x; px < x + w; ++px) {
                unsigned bits = 0;
                for (int r = 0; r < rows; ++r)
                    if (pic.at(px, by + r) == c) bits |= 1u << r;
                // The top row is bit 0, so an empty column is '?' (63) and a full one '~' (126).
                // Neither equals the initial run of 0, so the first column always starts a run.
                char s = static_cast<char>(63 + bits);
                if (s == run) {
                    ++n;
                    continue;
                }
                flush();
                run = s, n = 1;
            }
            flush();
        }
        // '-' moves down to the next band, so none follows the last.
        if (by + 6 < y + h) out += '-';
    }
    out += "\x1b\\";
}

char32_t braille(unsigned dots) {
    // Unicode numbers the dots 1-2-3-7 down the left column and 4-5-6-8 down the right.
    static constexpr unsigned kBit[8] = {0x01, 0x02, 0x04, 0x40, 0x08, 0x10, 0x20, 0x80};
    unsigned v = 0;
    // Bits 0 and 3 (left column, top and bottom) become 0x01 and 0x40, giving U+2841; bits above 7
    // are ignored.
    for (int k = 0; k < 8; ++k)
        if (dots & (1u << k)) v |= kBit[k];
    return static_cast<char32_t>(0x2800 + v);
}

} // namespace plat::term
