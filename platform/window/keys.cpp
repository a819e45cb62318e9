#include "platform/window/keys.hpp"

#include "platform/cp437.hpp"
#include "platform/pc.hpp"
#include "platform/scancodes.hpp"

namespace plat::win {

namespace {

constexpr uint16_t ext(int scan) {
    return static_cast<uint16_t>(kExtended | scan);
}
constexpr KeyMeaning key(uint16_t k) {
    return {KeyMeaning::Kind::Key, k};
}
constexpr KeyMeaning kIgnore{};
constexpr KeyMeaning kText{KeyMeaning::Kind::Text, 0};
constexpr KeyMeaning kFullscreen{KeyMeaning::Kind::Fullscreen, 0};

// The keypad by position: its digits are digits whether Num Lock is on or off, as the
// terminal's application keypad gives them.
int keypad(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_KP_0: return '0';
    case SDL_SCANCODE_KP_1: return '1';
    case SDL_SCANCODE_KP_2: return '2';
    case SDL_SCANCODE_KP_3: return '3';
    case SDL_SCANCODE_KP_4: return '4';
    case SDL_SCANCODE_KP_5: return '5';
    case SDL_SCANCODE_KP_6: return '6';
    case SDL_SCANCODE_KP_7: return '7';
    case SDL_SCANCODE_KP_8: return '8';
    case SDL_SCANCODE_KP_9: return '9';
    case SDL_SCANCODE_KP_PERIOD: return '.';
    case SDL_SCANCODE_KP_COMMA: return ',';
    case SDL_SCANCODE_KP_PLUS: return '+';
    case SDL_SCANCODE_KP_MINUS: return '-';
    case SDL_SCANCODE_KP_MULTIPLY: return '*';
    case SDL_SCANCODE_KP_DIVIDE: return '/';
    case SDL_SCANCODE_KP_EQUALS: return '=';
    case SDL_SCANCODE_KP_ENTER: return 13;
    default: break;
    }
    return -1;
}

// The same by symbol, for a desktop that reports the keypad's keys without their position.
int keypad(SDL_Keycode k) {
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return '1' + static_cast<int>(k - SDLK_KP_1);
    switch (k) {
    case SDLK_KP_0: return '0';
    case SDLK_KP_PERIOD: return '.';
    case SDLK_KP_PLUS: return '+';
    case SDLK_KP_MINUS: return '-';
    case SDLK_KP_MULTIPLY: return '*';
    case SDLK_KP_DIVIDE: return '/';
    case SDLK_KP_ENTER: return 13;
    default: return -1;
    }
}

// The extended keys (0 and a scan code on the PC), modifiers aside.
int extended(SDL_Keycode k) {
    switch (k) {
    case SDLK_UP: return scan::kUp;
    case SDLK_DOWN: return scan::kDown;
    case SDLK_LEFT: return scan::kLeft;
    case SDLK_RIGHT: return scan::kRight;
    case SDLK_HOME: return scan::kHome;
    case SDLK_END: return scan::kEnd;
    case SDLK_PAGEUP: return scan::kPgUp;
    case SDLK_PAGEDOWN: return scan::kPgDn;
    case SDLK_INSERT: return scan::kIns;
    case SDLK_DELETE: return scan::kDel;
    case SDLK_F12: return scan::kF12;
    default: break;
    }
    if (k >= SDLK_F1 && k <= SDLK_F10) return scan::kF1 + static_cast<int>(k - SDLK_F1);
    return -1;
}

} // namespace

KeyMeaning key_meaning(const SDL_Keysym& k) {
    const uint16_t m = k.mod;
    const bool ctrl = m & KMOD_CTRL;
    const bool shift = m & KMOD_SHIFT;
    // The right Alt is AltGr on many layouts, which types characters; only the left one is
    // the PC's Alt. Both toggle full screen with Enter.
    const bool any_alt = m & KMOD_ALT;
    const bool alt = (m & KMOD_LALT) && !ctrl;
    const SDL_Keycode c = k.sym;

    if (k.scancode == SDL_SCANCODE_KP_ENTER || c == SDLK_KP_ENTER || c == SDLK_RETURN ||
        c == SDLK_RETURN2)
        return any_alt ? kFullscreen : key(13);
    if (c == SDLK_F11) return kFullscreen;
    int pad = keypad(k.scancode);
    if (pad < 0 && k.scancode == SDL_SCANCODE_UNKNOWN) pad = keypad(c);
    if (pad >= 0) return key(static_cast<uint16_t>(pad));
    if (c == SDLK_ESCAPE) return key(27);
    if (c == SDLK_BACKSPACE) return key(8);
    if (c == SDLK_TAB) return key(shift ? ext(scan::kShiftTab) : 9);
    if (int e = extended(c); e >= 0) {
        if (ctrl && c == SDLK_LEFT) return key(ext(scan::kCtrlLeft));
        if (ctrl && c == SDLK_RIGHT) return key(ext(scan::kCtrlRight));
        return key(ext(e));
    }
    const bool letter = c >= 'a' && c <= 'z';
    if (alt) {
        if (letter) return key(ext(scan::letter(static_cast<char>(c))));
        if (c >= '1' && c <= '9') return key(ext(scan::kAlt1 + (c - '1')));
        if (c == '0') return key(ext(scan::kAlt0));
        return kIgnore;
    }
    if (ctrl && !any_alt) {
        if (letter) return key(static_cast<uint16_t>(c - 'a' + 1));
        if (c == SDLK_SPACE) return key(ext(scan::kCtrl2));
        if (c == SDLK_LEFTBRACKET) return key(27);
        return kIgnore;
    }
    // Every other key with a character is typed text; keys without one (modifiers, locks,
    // media keys) are no PC keys.
    if (c == SDLK_UNKNOWN || (c & SDLK_SCANCODE_MASK) == 0) return kText;
    return kIgnore;
}

int text_keys(std::string_view s, std::array<uint16_t, 32>& out) {
    int n = 0;
    std::size_t i = 0;
    while (i < s.size() && n < static_cast<int>(out.size())) {
        auto b = static_cast<unsigned char>(s[i]);
        int need = b < 0x80                 ? 0
                   : b >= 0xC2 && b <= 0xDF ? 1
                   : b >= 0xE0 && b <= 0xEF ? 2
                   : b >= 0xF0 && b <= 0xF4 ? 3
                                            : -1;
        ++i;
        if (need < 0) continue; // a stray continuation or an impossible lead
        char32_t cp = need == 0 ? b : b & (0x3Fu >> need);
        bool ok = true;
        for (int j = 0; j < need; ++j, ++i) {
            if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3Fu);
        }
        if (!ok || cp < 0x20 || cp == 0x7F) continue; // cut short, or a control character
        if ((need == 2 && cp < 0x800) || (need == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            continue; // overlong forms are not characters
        int byte = cp437_byte(cp);
        if (byte > 0) out[static_cast<std::size_t>(n++)] = static_cast<uint16_t>(byte);
    }
    return n;
}

KeyMeaning KeyMapper::key_down(const SDL_Keysym& k) {
    KeyMeaning m = key_meaning(k);
    swallow_text_ = m.kind != KeyMeaning::Kind::Text;
    if (m.kind == KeyMeaning::Kind::Key) put(m.key);
    return m;
}

void KeyMapper::text(std::string_view utf8) {
    if (swallow_text_) return;
    std::array<uint16_t, 32> keys;
    int n = text_keys(utf8, keys);
    for (int i = 0; i < n; ++i) put(keys[static_cast<std::size_t>(i)]);
}

void KeyMapper::put(uint16_t key) {
    if (count_ >= static_cast<int>(out_.size())) return; // far more than one event brings
    out_[static_cast<std::size_t>((head_ + count_) % static_cast<int>(out_.size()))] = key;
    ++count_;
}

bool KeyMapper::next(uint16_t& key) {
    if (count_ == 0) return false;
    key = out_[static_cast<std::size_t>(head_)];
    head_ = (head_ + 1) % static_cast<int>(out_.size());
    --count_;
    return true;
}

} // namespace plat::win
