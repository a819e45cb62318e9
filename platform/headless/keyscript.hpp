// Key scripts of the headless front-end: keys at emulated times, snapshot moments, and the
// run's seed and speed, read from outside text that is never trusted.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct ScriptKey {
    uint64_t t_ns; // emulated time at which the key may enter the buffer
    uint16_t key;  // 0..255, or kExtended | scan
};

struct KeyScript {
    std::vector<ScriptKey> keys;  // in script order, times never decreasing
    std::vector<uint64_t> snaps;  // snapshot times in ns, in script order
    uint64_t end_ns = 0;          // the script's time after its last token, waits included
    std::optional<uint64_t> seed; // seed:N
    std::optional<int> speed;     // speed:PERCENT
};

struct ScriptError {
    int line = 0;      // 1-based
    std::string token; // the offending token as written
    std::string reason;
    // "<reason> '<token>'", the token made printable.
    std::string message() const;
};

// Limits of the numbers a script may hold.
inline constexpr uint64_t kMaxWaitMs = 1000000000;            // one wait:N
inline constexpr uint64_t kMaxScriptNs = 1000000000000000000; // the whole script's time
inline constexpr int kMinSpeed = 1;
inline constexpr int kMaxSpeed = 100000;

// Parses a key script. Returns the first error (out is then not to be used), or nullopt.
std::optional<ScriptError> parse_key_script(std::string_view text, KeyScript& out);

// The key code of a key name (Enter, F1, Alt-N, ...), or nullopt.
std::optional<uint16_t> key_by_name(std::string_view name);

// A decimal number of digits only, at most max; nullopt otherwise.
std::optional<uint64_t> parse_decimal(std::string_view s, uint64_t max);

// The argument of wait:N in ns: whole milliseconds with up to six decimals, so that a
// recorded session replays at the exact emulated moments.
std::optional<uint64_t> parse_wait_ns(std::string_view s);

// The script token that stands for a key code (a name, the character, code:N or scan:N).
std::string key_token(uint16_t key);

// The tokens that make the script's time move on by ns ("" for 0).
std::string wait_token(uint64_t ns);

} // namespace plat
