/*
 * Reads a PSF file through zlib into memory, hands the bytes to parse_psf and puts the path in
 * front of any error. load_fonts does this for a pair of files and joins them with make_fonts, or
 * goes to the built-in fonts when the 8 x 16 name is empty.
 */
#include "platform/render/font_file.hpp"

#include "platform/render/builtin_fonts.hpp"

#include <cerrno>
#include <cstring>
#include <zlib.h>

namespace plat {

namespace {
constexpr std::size_t kMaxFontBytes = 4 << 20;
} // namespace

std::optional<Font> load_psf(const std::string& path, std::string& error) {
    // gzopen can fail without setting errno, so a stale value must not be reported as the reason.
    errno = 0;
    gzFile gz = gzopen(path.c_str(), "rb");
    if (!gz) {
        error = path + ": " + (errno ? std::strerror(errno) : "cannot open");
        return std::nullopt;
    }
    std::string data;
    char buf[16384];
    for (;;) {
        int n = gzread(gz, buf, sizeof buf);
        if (n < 0) {
            int code = 0;
            // The message belongs to gz and is copied before gzclose frees it.
            error = path + ": " + gzerror(gz, &code);
            gzclose(gz);
            return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
        // Checked on the unpacked size after each block, so a small file that unpacks to a huge
        // one is stopped early.
        if (data.size() > kMaxFontBytes) {
            gzclose(gz);
            error = path + ": too large for a font";
            return std::nullopt;
        }
    }
    gzclose(gz);
    auto f = parse_psf(data, error);
    if (!f) error = path + ": " + error;
    return f;
}

std::optional<Fonts> load_fonts(std::string& error, const std::string& f8x16,
                                const std::string& f8x8) {
    if (f8x16.empty()) return builtin_fonts(error);
    auto tall = load_psf(f8x16, error);
    if (!tall) return std::nullopt;
    // A missing or bad 8 x 8 file is no failure: make_fonts gets null and derives those glyphs
    // from the tall font.
    std::string ignored;
    auto small = load_psf(f8x8, ignored);
    return make_fonts(*tall, small ? &*small : nullptr);
}

} // namespace plat
