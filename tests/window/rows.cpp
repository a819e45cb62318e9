// Compares the window's picture with the frame it enlarged, for the X checks: every output
// pixel that lies wholly inside one source pixel must be that pixel's colour; only pixels
// across a border between two source pixels may mix them.
//
//   window_rows SHOT.ppm FRAME.ppm
// prints "wrong=N fewest=M": N such pixels not the colour of their source pixel, M the
// fewest output rows that lie wholly inside a source row. Exit status 2 on unreadable input.
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Image {
    long w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(long x, long y) const {
        return &rgb[static_cast<std::size_t>((y * w + x) * 3)];
    }
};

bool read_ppm(const char* path, Image& im) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    int maxval = 0;
    bool ok = std::fscanf(f, "P6 %ld %ld %d", &im.w, &im.h, &maxval) == 3 && maxval == 255 &&
              im.w > 0 && im.h > 0 && im.w <= 16384 && im.h <= 16384 && std::fgetc(f) != EOF;
    if (ok) {
        im.rgb.resize(static_cast<std::size_t>(im.w * im.h * 3));
        ok = std::fread(im.rgb.data(), 1, im.rgb.size(), f) == im.rgb.size();
    }
    std::fclose(f);
    return ok;
}

// Whether output pixel d of n lies wholly inside one of src source pixels, and which.
bool inside(long d, long n, long src, long& which) {
    which = d * src / n;
    return ((d + 1) * src - 1) / n == which;
}

} // namespace

int main(int argc, char** argv) {
    Image shot, frame;
    if (argc != 3 || !read_ppm(argv[1], shot) || !read_ppm(argv[2], frame)) {
        std::fprintf(stderr, "usage: window_rows SHOT.ppm FRAME.ppm\n");
        return 2;
    }
    // The picture: the largest whole multiple of 640 x 480 that fits, else the largest 4:3
    // area; centred.
    long k = std::min(shot.w / 640, shot.h / 480), pw, ph;
    if (k >= 1)
        pw = 640 * k, ph = 480 * k;
    else if (shot.w * 3 <= shot.h * 4)
        pw = shot.w, ph = shot.w * 3 / 4;
    else
        ph = shot.h, pw = shot.h * 4 / 3;
    long ox = (shot.w - pw) / 2, oy = (shot.h - ph) / 2;
    long wrong = 0;
    std::vector<long> pure_rows(static_cast<std::size_t>(frame.h), 0);
    for (long y = 0; y < ph; ++y) {
        long sy;
        if (!inside(y, ph, frame.h, sy)) continue;
        ++pure_rows[static_cast<std::size_t>(sy)];
        for (long x = 0; x < pw; ++x) {
            long sx;
            if (!inside(x, pw, frame.w, sx)) continue;
            const unsigned char* a = shot.at(ox + x, oy + y);
            const unsigned char* b = frame.at(sx, sy);
            if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++wrong;
        }
    }
    std::printf("wrong=%ld fewest=%ld\n", wrong,
                *std::min_element(pure_rows.begin(), pure_rows.end()));
    return 0;
}
