#include "platform/web/keymap.hpp"

#include "platform/cp437.hpp"
#include "platform/pc.hpp"
#include "platform/scancodes.hpp"

namespace plat::web {

namespace {

struct Named {
    std::string_view name;
    int key;
};

constexpr int ext(int scan) {
    return kExtended | scan;
}

// Keys by their `key` name, whatever the layout.
constexpr Named kByKey[] = {
    {"Enter", 13},
    {"Backspace", 8},
    {"Escape", 27},
    {"Esc", 27},
    {"Tab", 9},
    {"ArrowUp", ext(scan::kUp)},
    {"ArrowDown", ext(scan::kDown)},
    {"ArrowLeft", ext(scan::kLeft)},
    {"ArrowRight", ext(scan::kRight)},
    {"Up", ext(scan::kUp)},
    {"Down", ext(scan::kDown)},
    {"Left", ext(scan::kLeft)},
    {"Right", ext(scan::kRight)},
    {"Home", ext(scan::kHome)},
    {"End", ext(scan::kEnd)},
    {"PageUp", ext(scan::kPgUp)},
    {"PageDown", ext(scan::kPgDn)},
    {"Insert", ext(scan::kIns)},
    {"Delete", ext(scan::kDel)},
};

// The keypad by its `code`: its digits stay digits with Num Lock off too, as in the
// terminal's application keypad, since the game's commands are the keypad's digits.
constexpr Named kKeypad[] = {
    {"Numpad0", '0'},   {"Numpad1", '1'},        {"Numpad2", '2'},        {"Numpad3", '3'},
    {"Numpad4", '4'},   {"Numpad5", '5'},        {"Numpad6", '6'},        {"Numpad7", '7'},
    {"Numpad8", '8'},   {"Numpad9", '9'},        {"NumpadDecimal", '.'},  {"NumpadEnter", 13},
    {"NumpadAdd", '+'}, {"NumpadSubtract", '-'}, {"NumpadMultiply", '*'}, {"NumpadDivide", '/'},
};

// The one code point of a UTF-8 string, or -1 when it holds none or several.
long single_code_point(std::string_view s) {
    if (s.empty()) return -1;
    auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t n = b0 < 0x80         ? 1
                    : (b0 >> 5) == 6  ? 2
                    : (b0 >> 4) == 14 ? 3
                    : (b0 >> 3) == 30 ? 4
                                      : 0;
    if (n == 0 || s.size() != n) return -1;
    if (n == 1) return b0;
    long cp = b0 & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms and surrogates are not characters.
    static constexpr long kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

} // namespace

int pc_key(std::string_view code, std::string_view key, EventMods mods) {
    // AltGr arrives as Ctrl+Alt with the character it makes; any other Ctrl, Alt or Meta
    // combination is the browser's.
    bool altgr = mods.ctrl && mods.alt && single_code_point(key) > 32;
    if ((mods.ctrl || mods.alt || mods.meta) && !altgr) return -1;
    for (const auto& k : kKeypad)
        if (code == k.name) return k.key;
    if (code == "Space" || key == " ") return ' ';
    for (const auto& k : kByKey)
        if (key == k.name) return k.key;
    long cp = single_code_point(key);
    if (cp < 32 || cp == 0x7F) return -1;
    return cp437_byte(static_cast<char32_t>(cp));
}

} // namespace plat::web
