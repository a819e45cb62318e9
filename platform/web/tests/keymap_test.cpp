#include "platform/web/keymap.hpp"

#include <gtest/gtest.h>

#include "platform/pc.hpp"

namespace {

using plat::kExtended;
using plat::web::EventMods;
using plat::web::pc_key;

struct Case {
    const char* code;
    const char* key;
    EventMods mods;
    int want;
};

constexpr EventMods kNone{};
constexpr EventMods kShift{true, false, false, false};
constexpr EventMods kCtrl{false, true, false, false};
constexpr EventMods kAlt{false, false, true, false};
constexpr EventMods kMeta{false, false, false, true};
constexpr EventMods kAltGr{false, true, true, false};

// Each row: the event a browser sends, and the key the PC's buffer gets (-1: none, the
// browser keeps the event).
constexpr Case kCases[] = {
    // The keypad's digits, with Num Lock on (key is the digit) and off (key names the move).
    {"Numpad6", "6", kNone, '6'},
    {"Numpad6", "ArrowRight", kNone, '6'},
    {"Numpad7", "Home", kNone, '7'},
    {"Numpad9", "PageUp", kNone, '9'},
    {"Numpad2", "ArrowDown", kNone, '2'},
    {"Numpad5", "Clear", kNone, '5'},
    {"Numpad0", "Insert", kNone, '0'},
    {"NumpadEnter", "Enter", kNone, 13},
    {"NumpadDecimal", "Delete", kNone, '.'},
    // The row of digits above the letters.
    {"Digit4", "4", kNone, '4'},
    // Arrows and the other extended keys: 0 and the scan code, one key in the buffer.
    {"ArrowUp", "ArrowUp", kNone, kExtended | 72},
    {"ArrowDown", "ArrowDown", kNone, kExtended | 80},
    {"ArrowLeft", "ArrowLeft", kNone, kExtended | 75},
    {"ArrowRight", "ArrowRight", kNone, kExtended | 77},
    {"Home", "Home", kNone, kExtended | 71},
    {"Delete", "Delete", kNone, kExtended | 83},
    {"ArrowUp", "ArrowUp", kShift, kExtended | 72},
    // Enter, Backspace, ESC, Tab, Space.
    {"Enter", "Enter", kNone, 13},
    {"Backspace", "Backspace", kNone, 8},
    {"Escape", "Escape", kNone, 27},
    {"Tab", "Tab", kNone, 9},
    {"Space", " ", kNone, ' '},
    // Letters in both cases: only the lower case is a command, so the case must come through.
    {"KeyP", "p", kNone, 'p'},
    {"KeyP", "P", kShift, 'P'},
    {"KeyS", "s", kNone, 's'},
    // Characters of other layouts, in code page 437; AltGr's characters too.
    {"Semicolon", "ñ", kNone, 0xA4},
    {"KeyQ", "@", kAltGr, '@'},
    {"Digit2", "²", kNone, 0xFD},
    // The browser's own: shortcuts, function keys, lone modifiers, dead keys, what CP437
    // cannot show, and strings that are not one character.
    {"KeyR", "r", kCtrl, -1},
    {"KeyW", "w", kMeta, -1},
    {"KeyF", "f", kAlt, -1},
    {"ArrowLeft", "ArrowLeft", kAlt, -1},
    {"F5", "F5", kNone, -1},
    {"F12", "F12", kNone, -1},
    {"ShiftLeft", "Shift", kShift, -1},
    {"BracketLeft", "Dead", kNone, -1},
    {"KeyA", "€", kNone, -1},
    {"KeyA", "ab", kNone, -1},
    {"KeyA", "", kNone, -1},
    {"Unidentified", "Unidentified", kNone, -1},
    // Malformed UTF-8 from the page: a lone continuation byte, a cut sequence, an overlong
    // form, a surrogate.
    {"KeyA", "\x80", kNone, -1},
    {"KeyA", "\xC3", kNone, -1},
    {"KeyA", "\xC0\xA1", kNone, -1},
    {"KeyA", "\xED\xA0\x80", kNone, -1},
    {"KeyA", "\x7F", kNone, -1},
};

TEST(WebKeys, EventsBecomeThePcKeysOfTheTerminal) {
    for (const auto& c : kCases)
        EXPECT_EQ(pc_key(c.code, c.key, c.mods), c.want)
            << "code=" << c.code << " key=" << c.key << " mods=" << c.mods.shift << c.mods.ctrl
            << c.mods.alt << c.mods.meta;
}

} // namespace
