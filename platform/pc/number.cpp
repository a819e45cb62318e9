// Numbers as the file and keyboard readers parse them.
#include "platform/pc.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace plat {

double parse_number(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n') ++i;
    std::string_view w = s.substr(start, i - start); // no copy: a password tick allocates nothing
    std::size_t k = 0;
    if (k < w.size() && (w[k] == '+' || w[k] == '-')) ++k;
    std::size_t digits = 0;
    while (k < w.size() && std::isdigit(static_cast<unsigned char>(w[k]))) ++k, ++digits;
    if (k < w.size() && w[k] == '.') {
        ++k;
        std::size_t frac = 0;
        while (k < w.size() && std::isdigit(static_cast<unsigned char>(w[k]))) ++k, ++frac;
        if (frac == 0) return 0;
        digits += frac;
    }
    if (digits == 0) return 0;
    if (k < w.size() && (w[k] == 'e' || w[k] == 'E')) {
        ++k;
        if (k < w.size() && (w[k] == '+' || w[k] == '-')) ++k;
        std::size_t exp = 0;
        while (k < w.size() && std::isdigit(static_cast<unsigned char>(w[k]))) ++k, ++exp;
        if (exp == 0) return 0;
    }
    if (k != w.size()) return 0;
    const char* from = w.data() + (w[0] == '+' ? 1 : 0);
    double v = 0;
#if defined(__cpp_lib_to_chars)
    auto [end, ec] = std::from_chars(from, w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size()) return 0;
#else
    // This standard library (the browser build's) has no from_chars for doubles: strtod on a
    // copy, in the C locale, the only one that build has. Longer words than any real number
    // read as 0.
    char buf[512];
    auto n = static_cast<std::size_t>(w.data() + w.size() - from);
    if (n >= sizeof buf) return 0;
    std::memcpy(buf, from, n);
    buf[n] = 0;
    char* end = nullptr;
    v = std::strtod(buf, &end);
    if (end != buf + n) return 0;
#endif
    return std::isfinite(v) ? v : 0;
}

} // namespace plat
