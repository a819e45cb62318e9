#include "platform/escape.hpp"

#include <cstdint>
#include <cstdio>

namespace plat {

namespace {

// The length of the well-formed UTF-8 sequence at s[i] and its code point, or 0 when the
// byte there starts none (stray continuation, overlong form, surrogate, beyond U+10FFFF,
// cut short).
std::size_t utf8_at(std::string_view s, std::size_t i, char32_t& cp) {
    auto b = [&](std::size_t k) { return static_cast<uint8_t>(s[i + k]); };
    uint8_t c = b(0);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || i + n > s.size()) return 0;
    cp = c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (b(k) & 0x3F);
    }
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool control(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
}

// Marks that show nothing yet reorder, join or hide what follows them.
bool invisible(char32_t cp) {
    return cp == 0x00AD || cp == 0x061C || (cp >= 0x200B && cp <= 0x200F) ||
           (cp >= 0x2028 && cp <= 0x202E) || (cp >= 0x2060 && cp <= 0x2069) || cp == 0xFEFF ||
           cp == 0xFFFE || cp == 0xFFFF;
}

} // namespace

std::string escaped_name(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    char buf[16];
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp = 0;
        std::size_t n = utf8_at(s, i, cp);
        if (n == 0 || control(cp)) {
            for (std::size_t k = 0; k < (n ? n : 1); ++k) {
                std::snprintf(buf, sizeof buf, "\\x%02X",
                              static_cast<unsigned>(static_cast<uint8_t>(s[i + k])));
                out += buf;
            }
            i += n ? n : 1;
            continue;
        }
        if (invisible(cp)) {
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
            out += buf;
        } else if (cp == '\\' || cp == '"') {
            out += '\\';
            out += static_cast<char>(cp);
        } else {
            out.append(s.substr(i, n));
        }
        i += n;
    }
    return out;
}

} // namespace plat
