/*
 * Checks how SDL key and text events become PC keys, from single events up to whole sequences.
 * Single key events go through key_meaning and UTF-8 strings through text_keys; sequences of both
 * go through a KeyMapper, whose queue is read back with next. The events are built by hand, so
 * SDL's own event queue takes no part. In a sequence the text must come right after its key, since
 * the key that went down last decides whether the text counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc.hpp"
#include "platform/window/keys.hpp"

namespace {

using plat::kExtended;
using plat::win::KeyMapper;
using plat::win::KeyMeaning;
using Kind = KeyMeaning::Kind;

// The expected code of an extended key: the flag joined with the scan code, so X(72) is Up. The OR
// yields an int, hence the cast back to 16 bits.
constexpr uint16_t X(int scan) {
    return static_cast<uint16_t>(kExtended | scan);
}

// Builds a key event. The scancode is looked up from the symbol unless one is given, which the
// keypad rows without Num Lock need: there the symbol says Left while the position says keypad 4.
SDL_Keysym sym(SDL_Keycode k, uint16_t mod = KMOD_NONE, SDL_Scancode s = SDL_SCANCODE_UNKNOWN) {
    SDL_Keysym ks{};
    ks.sym = k;
    ks.mod = mod;
    ks.scancode = s != SDL_SCANCODE_UNKNOWN ? s : SDL_GetScancodeFromKey(k);
    return ks;
}

KeyMeaning key(uint16_t k) {
    return {Kind::Key, k};
}
// Comparing two meanings compares their key as well, so these three match only a result whose key
// is 0.
const KeyMeaning kText{Kind::Text, 0};
const KeyMeaning kIgnore{};
const KeyMeaning kFull{Kind::Fullscreen, 0};

// The rows pin down how modifiers combine. Shift changes Tab but not Right or Alt+n; Ctrl changes
// Left and Right, while Alt leaves Left as it is. The right Alt counts as Alt for Enter, yet with
// 2 it types a character. Ctrl+A to Ctrl+Z are expected as 1 to 26, Alt+1 to Alt+0 as extended 120
// to 129.
TEST(WindowKeys, EachKeyAsThePcDeliversIt) {
    struct Case {
        const char* what;
        SDL_Keysym k;
        KeyMeaning want;
    };
    const uint16_t num = KMOD_NUM;
    const Case cases[] = {
        {"Enter", sym(SDLK_RETURN), key(13)},
        {"keypad Enter", sym(SDLK_KP_ENTER), key(13)},
        {"Backspace", sym(SDLK_BACKSPACE), key(8)},
        {"Escape", sym(SDLK_ESCAPE), key(27)},
        {"Tab", sym(SDLK_TAB), key(9)},
        {"Shift+Tab", sym(SDLK_TAB, KMOD_LSHIFT), key(X(15))},
        {"Up", sym(SDLK_UP), key(X(72))},
        {"Down", sym(SDLK_DOWN), key(X(80))},
        {"Left", sym(SDLK_LEFT), key(X(75))},
        {"Right", sym(SDLK_RIGHT), key(X(77))},
        {"Ctrl+Left", sym(SDLK_LEFT, KMOD_LCTRL), key(X(115))},
        {"Ctrl+Right", sym(SDLK_RIGHT, KMOD_RCTRL), key(X(116))},
        {"Shift+Right is Right", sym(SDLK_RIGHT, KMOD_LSHIFT), key(X(77))},
        {"Home End PgUp", sym(SDLK_HOME), key(X(71))},
        {"End", sym(SDLK_END), key(X(79))},
        {"PgUp", sym(SDLK_PAGEUP), key(X(73))},
        {"PgDn", sym(SDLK_PAGEDOWN), key(X(81))},
        {"Ins", sym(SDLK_INSERT), key(X(82))},
        {"Del", sym(SDLK_DELETE), key(X(83))},
        {"F1", sym(SDLK_F1), key(X(59))},
        {"F10", sym(SDLK_F10), key(X(68))},
        {"F12", sym(SDLK_F12), key(X(134))},
        {"F11 toggles full screen", sym(SDLK_F11), kFull},
        {"Alt+Enter toggles full screen", sym(SDLK_RETURN, KMOD_LALT), kFull},
        {"AltGr+Enter too", sym(SDLK_RETURN, KMOD_RALT), kFull},
        {"keypad 4 with Num Lock", sym(SDLK_KP_4, num), key('4')},
        // Without Num Lock the desktop reports the keypad's arrow; its position still says 4.
        {"keypad 4 without Num Lock", sym(SDLK_LEFT, KMOD_NONE, SDL_SCANCODE_KP_4), key('4')},
        {"keypad 5 without Num Lock", sym(SDLK_UNKNOWN, KMOD_NONE, SDL_SCANCODE_KP_5), key('5')},
        {"keypad 8 without Num Lock", sym(SDLK_UP, KMOD_NONE, SDL_SCANCODE_KP_8), key('8')},
        {"keypad 0", sym(SDLK_KP_0, num), key('0')},
        {"keypad 9", sym(SDLK_KP_9, num), key('9')},
        {"keypad operators", sym(SDLK_KP_PLUS), key('+')},
        {"keypad point", sym(SDLK_KP_PERIOD, num), key('.')},
        {"Alt+n", sym(SDLK_n, KMOD_LALT), key(X(49))},
        {"Alt+Shift+N", sym(SDLK_n, KMOD_LALT | KMOD_LSHIFT), key(X(49))},
        {"Alt+q", sym(SDLK_q, KMOD_LALT), key(X(16))},
        {"Alt+1", sym(SDLK_1, KMOD_LALT), key(X(120))},
        {"Alt+0", sym(SDLK_0, KMOD_LALT), key(X(129))},
        {"Alt+comma is no PC key", sym(SDLK_COMMA, KMOD_LALT), kIgnore},
        {"Alt+Left is Left", sym(SDLK_LEFT, KMOD_LALT), key(X(75))},
        {"Ctrl+A", sym(SDLK_a, KMOD_LCTRL), key(1)},
        {"Ctrl+Z", sym(SDLK_z, KMOD_RCTRL), key(26)},
        {"Ctrl+Space", sym(SDLK_SPACE, KMOD_LCTRL), key(X(3))},
        {"Ctrl+1 is no PC key", sym(SDLK_1, KMOD_LCTRL), kIgnore},
        {"a letter is typed text", sym(SDLK_a), kText},
        {"Shift+a is typed text (its case from the text)", sym(SDLK_a, KMOD_LSHIFT), kText},
        {"a digit is typed text", sym(SDLK_6), kText},
        {"space is typed text", sym(SDLK_SPACE), kText},
        {"AltGr+2 types a character", sym(SDLK_2, KMOD_RALT), kText},
        {"a dead key waits for its text", sym(SDLK_UNKNOWN), kText},
        {"n with tilde (a key of its own)", sym(0xF1), kText},
        {"Shift alone", sym(SDLK_LSHIFT, KMOD_LSHIFT), kIgnore},
        {"Num Lock alone", sym(SDLK_NUMLOCKCLEAR), kIgnore},
        {"a media key", sym(SDLK_AUDIOPLAY), kIgnore},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::win::key_meaning(c.k), c.want) << c.what;
}

TEST(WindowKeys, TextToCodePage437) {
    struct Case {
        std::string utf8;
        std::vector<uint16_t> keys;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: \xac
    // followed directly by a would be read as one escape. In the broken row the a after \xc3 must
    // survive, so a byte that cuts a sequence short is still read as a character of its own.
    const Case cases[] = {
        {"aZ6", {'a', 'Z', '6'}},
        {"\xc3\xb1\xc3\x91\xc3\xa1\xc2\xbf\xc2\xa1", {164, 165, 160, 168, 173}},
        {"\xe2\x82\xac"
         "a",
         {'a'}}, // the euro sign is not in code page 437
        {"\xc3"
         "a\x80\xff"
         "b",
         {'a', 'b'}},                                 // broken UTF-8 is dropped
        {"\xc0\x81\xe0\x80\x9b\xf0\x80\x80\x80", {}}, // overlong forms
        {"\x7f\x1b\t", {}},                           // control characters are no text
        {"\xe2\x96\x88", {219}},
    };
    for (const auto& c : cases) {
        // Left uninitialised, as only the first n entries are read back.
        std::array<uint16_t, 32> out;
        int n = plat::win::text_keys(c.utf8, out);
        EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + n), c.keys) << c.utf8;
    }
    std::array<uint16_t, 32> out;
    // Of 100 characters the first 32 fill the array and the rest are dropped, without writing past
    // its end.
    EXPECT_EQ(plat::win::text_keys(std::string(100, 'x'), out), 32) << "bounded by its table";
}

// A key press is a key event and, for characters, the text event that follows it.
struct Press {
    SDL_Keysym k;
    const char* text; // nullptr: the desktop sends no text for this key
};

// Plays the presses through one mapper, so what a key leaves behind can affect the next one. The
// queue is emptied after each press; the burst test below covers keys that pile up.
std::vector<uint16_t> play(const std::vector<Press>& presses) {
    KeyMapper m;
    std::vector<uint16_t> keys;
    uint16_t k;
    for (const auto& p : presses) {
        // The returned meaning can be ignored here, because a PC key is also queued and comes out
        // of next.
        m.key_down(p.k);
        if (p.text) m.text(p.text);
        while (m.next(k)) keys.push_back(k);
    }
    return keys;
}

// Each row lists the keys that must come out of the whole sequence, in order. Alt+comma shows that
// text is dropped even when its key event queued nothing. The dead key sends no text itself, and
// the e after it brings the finished character, 130 in code page 437.
TEST(WindowKeys, KeyAndTextEventsMakeEachKeyOnce) {
    struct Case {
        const char* what;
        std::vector<Press> presses;
        std::vector<uint16_t> keys;
    };
    const uint16_t num = KMOD_NUM;
    const Case cases[] = {
        {"typed letters keep their case",
         {{sym(SDLK_a), "a"}, {sym(SDLK_a, KMOD_LSHIFT), "A"}},
         {'a', 'A'}},
        {"keypad digit with Num Lock: its text is not a second key",
         {{sym(SDLK_KP_6, num), "6"}, {sym(SDLK_KP_4, num), "4"}},
         {'6', '4'}},
        {"keypad digit without Num Lock: no text comes",
         {{sym(SDLK_RIGHT, KMOD_NONE, SDL_SCANCODE_KP_6), nullptr}},
         {'6'}},
        {"Alt+letter: the text some desktops add is dropped",
         {{sym(SDLK_p, KMOD_LALT), "p"}},
         {X(25)}},
        {"Alt+comma types nothing", {{sym(SDLK_COMMA, KMOD_LALT), ","}}, {}},
        {"a dead key and its letter",
         {{sym(SDLK_UNKNOWN), nullptr}, {sym(SDLK_e), "\xc3\xa9"}},
         {130}},
        {"auto-repeat: every repeat is a key",
         {{sym(SDLK_6), "6"}, {sym(SDLK_6), "6"}, {sym(SDLK_6), "6"}},
         {'6', '6', '6'}},
        {"Enter between letters",
         {{sym(SDLK_s), "s"}, {sym(SDLK_RETURN), nullptr}, {sym(SDLK_n), "n"}},
         {'s', 13, 'n'}},
        {"full screen is no key", {{sym(SDLK_RETURN, KMOD_LALT), nullptr}}, {}},
        {"modifiers between keys change nothing",
         {{sym(SDLK_LSHIFT, KMOD_LSHIFT), nullptr}, {sym(SDLK_x, KMOD_LSHIFT), "X"}},
         {'X'}},
    };
    for (const auto& c : cases) EXPECT_EQ(play(c.presses), c.keys) << c.what;
}

TEST(WindowKeys, ManyKeysAtOnceNoneLostNoneDoubled) {
    // A burst as a fast typist or a held key gives it, read in one go before any is taken.
    KeyMapper m;
    std::vector<uint16_t> want, got;
    // Twenty rounds of three keys make 60, which fit the mapper's queue of 64 while none is taken.
    for (int i = 0; i < 60; ++i) {
        if (i % 3 == 0) {
            m.key_down(sym(SDLK_KP_8, KMOD_NUM));
            // This text repeats the keypad key already queued; if it were let through, 80 keys
            // would come out instead of 60.
            m.text("8");
            want.push_back('8');
        } else if (i % 3 == 1) {
            m.key_down(sym(SDLK_LEFT));
            want.push_back(X(75));
        } else {
            // The Left before it was delivered as a key and had no text to drop, so this key going
            // down must clear that state or the j would be lost.
            m.key_down(sym(SDLK_j));
            m.text("j");
            want.push_back('j');
        }
    }
    uint16_t k;
    while (m.next(k)) got.push_back(k);
    // Comparing whole vectors checks the order as well as the number of keys.
    EXPECT_EQ(got, want);
}

} // namespace
