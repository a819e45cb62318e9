// The PC keyboard's scan codes, named once for every front-end's key table. An extended key
// reaches the keyboard buffer as kExtended | its scan code (platform/pc.hpp), and READKEY
// gives a program 0 and then the code.
#pragma once
#include <cstdint>

namespace plat::scan {

inline constexpr uint8_t kCtrl2 = 3; // Ctrl+2 and Ctrl+Space
inline constexpr uint8_t kShiftTab = 15;
inline constexpr uint8_t kAltLeftBracket = 26;
inline constexpr uint8_t kF1 = 59; // F1..F10 are 59..68
inline constexpr uint8_t kF10 = 68;
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPgUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPgDn = 81;
inline constexpr uint8_t kIns = 82;
inline constexpr uint8_t kDel = 83;
inline constexpr uint8_t kCtrlLeft = 115;
inline constexpr uint8_t kCtrlRight = 116;
inline constexpr uint8_t kAlt1 = 120; // Alt+1..Alt+9 are 120..128
inline constexpr uint8_t kAlt0 = 129;
inline constexpr uint8_t kF11 = 133;
inline constexpr uint8_t kF12 = 134;

// The codes of the letter keys a to z, which Alt+letter delivers after a 0.
inline constexpr uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The code of a letter's key, either case; 0 for any other character.
constexpr uint8_t letter(char c) {
    if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
    if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
    return 0;
}

} // namespace plat::scan
