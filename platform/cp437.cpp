/*
 * Converts text between UTF-8 and the single-byte CP437 of the screen. Towards CP437 the
 * conversion is all or nothing: malformed input or a character without a CP437 byte gives nullopt,
 * not a partial string.
 */
#include "platform/cp437.hpp"

namespace plat {

std::optional<std::string> utf8_to_cp437(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        // n is the number of bytes that follow the lead byte; -1 marks a byte that cannot start a
        // character.
        int n = b < 0x80             ? 0
                : (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0 ? 2
                : (b & 0xF8) == 0xF0 ? 3
                                     : -1;
        if (n < 0 || i + static_cast<std::size_t>(n) >= s.size()) return std::nullopt;
        // Keeps the payload bits of the lead byte. For C3 A9, n is 1 and the mask 1F, leaving 3;
        // adding the next 6 bits gives E9, "é".
        char32_t cp = n == 0 ? b : b & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (c & 0x3F);
        }
        i += static_cast<std::size_t>(n) + 1;
        int byte = cp437_byte(cp);
        if (byte < 0) return std::nullopt;
        out.push_back(static_cast<char>(byte));
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp) {
    auto put = [&](unsigned v) { out.push_back(static_cast<char>(v)); };
    if (cp < 0x80)
        put(cp);
    else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

std::string cp437_to_utf8(std::string_view bytes) {
    std::string out;
    // The loop variable is unsigned so that bytes from 128 up index the table correctly.
    for (unsigned char b : bytes) append_utf8(out, kCp437[b]);
    return out;
}

} // namespace plat
