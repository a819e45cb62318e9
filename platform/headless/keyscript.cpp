/*
 * Turns key script text into timed keys, snapshot times and run settings, and turns keys and waits
 * back into script tokens. Parser walks the text once, keeping a running time that waits move on
 * and that every key and snap is stamped with; the first bad token ends the parse with its line
 * and reason. key_by_name and key_token share one table, so names read and written agree.
 */
#include "platform/headless/keyscript.hpp"

#include <array>
#include <cstdio>

#include "platform/cp437.hpp"
#include "platform/pc.hpp"
#include "platform/scancodes.hpp"

namespace plat {

namespace {

struct NamedKey {
    std::string_view name;
    uint16_t key;
};

// The kExtended mark keeps scan codes apart from character keys with the same low byte.
constexpr uint16_t ext(int scan) {
    return static_cast<uint16_t>(kExtended | scan);
}

// The size must match the entries: a spare slot would be an empty name with key 0, which key_token
// would then return for key 0. F2 to F9 count on their scan codes following kF1 without a gap.
constexpr std::array<NamedKey, 27> kNamedKeys = {{
    {"Space", 32},
    {"Enter", 13},
    {"Esc", 27},
    {"Backspace", 8},
    {"Tab", 9},
    {"Up", ext(scan::kUp)},
    {"Down", ext(scan::kDown)},
    {"Left", ext(scan::kLeft)},
    {"Right", ext(scan::kRight)},
    {"Home", ext(scan::kHome)},
    {"End", ext(scan::kEnd)},
    {"PgUp", ext(scan::kPgUp)},
    {"PgDn", ext(scan::kPgDn)},
    {"Ins", ext(scan::kIns)},
    {"Del", ext(scan::kDel)},
    {"F1", ext(scan::kF1)},
    {"F2", ext(scan::kF1 + 1)},
    {"F3", ext(scan::kF1 + 2)},
    {"F4", ext(scan::kF1 + 3)},
    {"F5", ext(scan::kF1 + 4)},
    {"F6", ext(scan::kF1 + 5)},
    {"F7", ext(scan::kF1 + 6)},
    {"F8", ext(scan::kF1 + 7)},
    {"F9", ext(scan::kF1 + 8)},
    {"F10", ext(scan::kF10)},
    {"Ctrl-Left", ext(scan::kCtrlLeft)},
    {"Ctrl-Right", ext(scan::kCtrlRight)},
}};

bool is_blank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t utf8_length(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80             ? 1
                    : (b & 0xE0) == 0xC0 ? 2
                    : (b & 0xF0) == 0xE0 ? 3
                    : (b & 0xF8) == 0xF0 ? 4
                                         : 0;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
    return n;
}

// Single use: run works through the text from pos_. No token spans a line break, so line_ is the
// line of the token at fault whenever fail is called.
class Parser {
  public:
    Parser(std::string_view text, KeyScript& out) : s_(text), out_(out) {}

    std::optional<ScriptError> run() {
        // Clears whatever an earlier parse left in out.
        out_ = KeyScript{};
        while (pos_ < s_.size()) {
            auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (is_blank(c)) {
                ++pos_;
            } else if (c == '#') {
                while (pos_ < s_.size() && s_[pos_] != '\n') ++pos_;
            } else if (c == '"') {
                if (!text_token()) return error_;
            } else {
                // A word runs to the next blank or '#', so a comment may follow it directly. It
                // holds at least one character, which word relies on when it reads the first byte.
                std::size_t start = pos_;
                while (pos_ < s_.size() && !is_blank(static_cast<unsigned char>(s_[pos_])) &&
                       s_[pos_] != '#')
                    ++pos_;
                if (!word(s_.substr(start, pos_ - start))) return error_;
            }
        }
        // Waits after the last key count too: "Enter wait:500" puts the key at 0 and the end at
        // 500000000 ns.
        out_.end_ns = t_ns_;
        return std::nullopt;
    }

  private:
    std::string_view s_;
    KeyScript& out_;
    std::size_t pos_ = 0;
    int line_ = 1;
    uint64_t t_ns_ = 0;
    std::optional<ScriptError> error_;

    // Returns false so that a caller can record the error and give up in one statement.
    bool fail(std::string_view token, std::string reason) {
        error_ = ScriptError{line_, std::string(token), std::move(reason)};
        return false;
    }

    void key(uint16_t k) { out_.keys.push_back({t_ns_, k}); }

    // "text": each character a key; \" and \\ stand for themselves; the text ends on its line.
    bool text_token() {
        // start keeps the opening quote, so an error shows the token as written.
        std::size_t start = pos_++;
        std::string utf8;
        for (;;) {
            // The line break is left unread, and the text without its closing quote is reported on
            // the line it began.
            if (pos_ >= s_.size() || s_[pos_] == '\n')
                return fail(s_.substr(start, pos_ - start), "unterminated text");
            char c = s_[pos_++];
            if (c == '"') break;
            if (c == '\\') {
                if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\\')) {
                    utf8.push_back(s_[pos_++]);
                    continue;
                }
                // The reported token includes the character after the backslash, unless the text
                // ends there.
                return fail(s_.substr(start, pos_ - start + (pos_ < s_.size() ? 1 : 0)),
                            "unknown escape in text (only \\\" and \\\\)");
            }
            utf8.push_back(c);
        }
        // "ab"c is an error and not two tokens; the message shows everything up to the next blank.
        // A '#' may follow directly.
        if (pos_ < s_.size() && !is_blank(static_cast<unsigned char>(s_[pos_])) &&
            s_[pos_] != '#') {
            std::size_t end = pos_;
            while (end < s_.size() && !is_blank(static_cast<unsigned char>(s_[end]))) ++end;
            return fail(s_.substr(start, end - start), "text must be followed by a blank");
        }
        // Converted as a whole, because one character may span several UTF-8 bytes.
        auto bytes = utf8_to_cp437(utf8);
        if (!bytes)
            return fail(s_.substr(start, pos_ - start),
                        "text holds a character outside code page 437 or bad UTF-8");
        // The cast keeps bytes from 128 up from turning negative where char is signed, which would
        // set the high bits of the key. All keys of the text share one time.
        for (char b : *bytes) key(static_cast<uint8_t>(b));
        return true;
    }

    // Tries snap and the key names, then the prefixed forms, then a single character. A prefix
    // that matches settles the case: a bad number after it is an error and is not tried as
    // anything else.
    bool word(std::string_view w) {
        if (w == "snap") {
            out_.snaps.push_back(t_ns_);
            return true;
        }
        if (auto k = key_by_name(w)) {
            key(*k);
            return true;
        }
        auto arg = [&](std::string_view prefix) -> std::optional<std::string_view> {
            if (w.substr(0, prefix.size()) != prefix) return std::nullopt;
            return w.substr(prefix.size());
        };
        if (auto a = arg("wait:")) {
            auto ns = parse_wait_ns(*a);
            if (!ns) return fail(w, "wait needs milliseconds 0..1000000000, at most 6 decimals");
            // t_ns_ never exceeds kMaxScriptNs, so the subtraction cannot wrap, and testing before
            // adding keeps it that way.
            if (*ns > kMaxScriptNs - t_ns_) return fail(w, "the script's waits add up to too long");
            t_ns_ += *ns;
            return true;
        }
        if (auto a = arg("code:")) {
            auto n = parse_decimal(*a, 255);
            if (!n) return fail(w, "code needs a character number 0..255");
            key(static_cast<uint16_t>(*n));
            return true;
        }
        if (auto a = arg("scan:")) {
            auto n = parse_decimal(*a, 255);
            if (!n) return fail(w, "scan needs a scan code 0..255");
            key(ext(static_cast<int>(*n)));
            return true;
        }
        if (auto a = arg("seed:")) {
            auto n = parse_decimal(*a, UINT64_MAX);
            if (!n) return fail(w, "seed needs a whole number 0..18446744073709551615");
            out_.seed = *n;
            return true;
        }
        if (auto a = arg("speed:")) {
            // parse_decimal checks just the upper limit, so 0 is turned away here.
            auto n = parse_decimal(*a, kMaxSpeed);
            if (!n || *n < kMinSpeed) return fail(w, "speed needs a percentage 1..100000");
            out_.speed = static_cast<int>(*n);
            return true;
        }
        // One character, written in UTF-8, is its CP437 key.
        if (utf8_length(w, 0) == w.size()) {
            // The word is one well-formed sequence but may have no CP437 equivalent, as with many
            // letters of other scripts.
            auto b = utf8_to_cp437(w);
            if (!b) return fail(w, "character outside code page 437");
            key(static_cast<uint8_t>((*b)[0]));
            return true;
        }
        return fail(w, "unknown key");
    }
};

} // namespace

// Takes no sign, blank or empty string. max must be at least 9, or max - d below could wrap.
std::optional<uint64_t> parse_decimal(std::string_view s, uint64_t max) {
    // The largest 64-bit number has 20 digits; longer input is refused even when it is padded with
    // zeros.
    if (s.empty() || s.size() > 20) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        auto d = static_cast<uint64_t>(c - '0');
        // Tests before multiplying, so v cannot overflow. With max 255 and v 25, a 5 gives (255 -
        // 5) / 10 = 25 and passes, while a 6 gives 24 and is refused.
        if (v > (max - d) / 10) return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

// Works in whole numbers, so no rounding creeps in. Digits are needed on both sides of a dot: "5."
// and ".5" are refused.
std::optional<uint64_t> parse_wait_ns(std::string_view s) {
    auto dot = s.find('.');
    auto ms = parse_decimal(s.substr(0, dot), kMaxWaitMs);
    if (!ms) return std::nullopt;
    uint64_t ns = *ms * 1000000;
    if (dot == std::string_view::npos) return ns;
    std::string_view frac = s.substr(dot + 1);
    if (frac.size() > 6) return std::nullopt;
    auto f = parse_decimal(frac, 999999);
    if (!f) return std::nullopt;
    // Scales the decimals to nanoseconds: in "1.5" the 5 is multiplied by ten five times to
    // 500000, giving 1500000 ns in all.
    for (std::size_t k = frac.size(); k < 6; ++k) *f *= 10;
    // Both parts can pass alone and still exceed the limit together, as 1000000000.000001 does.
    if (ns + *f > kMaxWaitMs * 1000000) return std::nullopt;
    return ns + *f;
}

// Names are case-sensitive, and Alt- takes a capital letter A to Z.
std::optional<uint16_t> key_by_name(std::string_view name) {
    for (const auto& k : kNamedKeys)
        if (k.name == name) return k.key;
    if (name.size() == 5 && name.substr(0, 4) == "Alt-" && name[4] >= 'A' && name[4] <= 'Z')
        return ext(scan::letter(name[4]));
    return std::nullopt;
}

// Names come first, so 32 is written as Space, which as a bare blank would vanish between tokens.
std::string key_token(uint16_t key) {
    for (const auto& k : kNamedKeys)
        if (k.key == key) return std::string(k.name);
    if (key & kExtended) {
        for (char l = 'A'; l <= 'Z'; ++l)
            if (ext(scan::letter(l)) == key) return std::string("Alt-") + l;
        return "scan:" + std::to_string(key & 0xFF);
    }
    // '#' and '"' would start a comment or a text, so they fall through to code:35 and code:34.
    if (key > 32 && key < 127 && key != '#' && key != '"')
        return std::string(1, static_cast<char>(key));
    if (key >= 128 && key < 255) {
        std::string s;
        append_utf8(s, kCp437[key]);
        return s;
    }
    return "code:" + std::to_string(key & 0xFF);
}

// Splits a time above the limit of one wait into several: 2500000000000000 ns becomes two of
// wait:1000000000 and one wait:500000000.
std::string wait_token(uint64_t ns) {
    std::string out;
    constexpr uint64_t kMaxNs = kMaxWaitMs * 1000000;
    while (ns > 0) {
        uint64_t step = ns > kMaxNs ? kMaxNs : ns;
        ns -= step;
        if (!out.empty()) out.push_back(' ');
        out += "wait:" + std::to_string(step / 1000000);
        if (uint64_t frac = step % 1000000) {
            char digits[8];
            // Leading zeros must stay, as they hold the decimal places: 50 ns over becomes 000050
            // and, with its trailing zero cut, .00005. The fraction is not 0 here, so the trimming
            // stops at a digit.
            std::snprintf(digits, sizeof digits, "%06llu", static_cast<unsigned long long>(frac));
            std::string f = digits;
            while (f.back() == '0') f.pop_back();
            out += "." + f;
        }
    }
    return out;
}

std::string ScriptError::message() const {
    // The token came from outside: controls and broken UTF-8 are shown as \xNN, long ones cut.
    std::string shown;
    // Measured on the escaped text and tested before each character, so the result may run
    // slightly over but no escape or character is cut in half.
    constexpr std::size_t kShown = 60;
    std::size_t i = 0;
    for (; i < token.size() && shown.size() < kShown;) {
        std::size_t n = utf8_length(token, i);
        auto b = static_cast<unsigned char>(token[i]);
        if (n == 0 || b < 0x20 || b == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            shown += hex;
            // Moves on by one byte, so a valid character right after a broken one is still shown.
            ++i;
        } else {
            shown.append(token, i, n);
            i += n;
        }
    }
    if (i < token.size()) shown += "...";
    return reason + " '" + shown + "'";
}

std::optional<ScriptError> parse_key_script(std::string_view text, KeyScript& out) {
    return Parser(text, out).run();
}

} // namespace plat
