// SDL's key events turned into the keys a PC keyboard delivers, the same codes the terminal
// front-end produces: characters come from text input (so the desktop's layout, dead keys
// and case apply), every other key from its key event.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include <SDL_keyboard.h>

namespace plat::win {

// What a key going down means.
struct KeyMeaning {
    enum class Kind : uint8_t {
        Ignore,     // no PC key (a modifier, a lock key, a combination the PC lacks)
        Key,        // the PC key in `key`
        Text,       // a character: it comes as the text input that follows
        Fullscreen, // Alt+Enter or F11: the window toggles full screen
    };
    Kind kind = Kind::Ignore;
    uint16_t key = 0; // 0..255 a character; kExtended | scan an extended key
    bool operator==(const KeyMeaning&) const = default;
};

// The pure table: a key event's symbol and modifiers to its meaning.
KeyMeaning key_meaning(const SDL_Keysym& k);

// The PC keys (CP437 bytes) of a text input event; characters outside code page 437 and
// malformed UTF-8 are dropped. At most out.size() keys; returns how many.
int text_keys(std::string_view utf8, std::array<uint16_t, 32>& out);

// Joins key events and the text events that follow them: a text event that only repeats a
// key already delivered by its key event (the keypad's digits, Alt+letters) is dropped.
class KeyMapper {
  public:
    // A key went down, or repeats while held. Returns what it means; for Kind::Key the key
    // is also queued.
    KeyMeaning key_down(const SDL_Keysym& k);
    void text(std::string_view utf8);
    // Takes the next PC key; false when none.
    bool next(uint16_t& key);

  private:
    void put(uint16_t key);
    bool swallow_text_ = false; // the key that went down last was delivered as a key
    std::array<uint16_t, 64> out_{};
    int head_ = 0, count_ = 0;
};

} // namespace plat::win
