/*
 * Checks the script language: parse_key_script turns text into keys with times, snapshot times and
 * settings, or gives an error with line, token and reason. Most tests are tables of short scripts
 * run through parse_ok and keys_of, which leave only the key codes to compare. The last two go the
 * other way, writing tokens with key_token and wait_token and parsing them again, so that a
 * recorded script replays exactly.
 */
#include <gtest/gtest.h>

#include "platform/headless/keyscript.hpp"
#include "platform/pc.hpp"

using namespace plat;

namespace {

// The key code of an extended key: its scan code with the kExtended flag, which keeps ext(72)
// apart from the plain character 72.
constexpr uint16_t ext(int scan) {
    return static_cast<uint16_t>(kExtended | scan);
}
constexpr uint64_t kMs = 1000000;

std::vector<uint16_t> keys_of(const KeyScript& s) {
    std::vector<uint16_t> k;
    for (const auto& key : s.keys) k.push_back(key.key);
    return k;
}

KeyScript parse_ok(const std::string& text) {
    KeyScript s;
    auto e = parse_key_script(text, s);
    // The parser returns an error or nothing. EXPECT rather than ASSERT, because ASSERT cannot be
    // used in a function that returns a value.
    EXPECT_FALSE(e) << text << ": " << (e ? e->message() : "");
    return s;
}

} // namespace

TEST(KeyScript, EachTokenIsItsKey) {
    struct Case {
        const char* token;
        uint16_t key;
    };
    // Names stand for keys, a single character for itself, and code: and scan: reach any plain or
    // extended code by number. A digit alone is the character, so 6 is '6' and not code 6.
    const Case cases[] = {
        {"a", 'a'},
        {"A", 'A'},
        {"6", '6'},
        {"/", '/'},
        {"Space", 32},
        {"Enter", 13},
        {"Esc", 27},
        {"Backspace", 8},
        {"Tab", 9},
        {"Up", ext(72)},
        {"Down", ext(80)},
        {"Left", ext(75)},
        {"Right", ext(77)},
        {"Home", ext(71)},
        {"End", ext(79)},
        {"PgUp", ext(73)},
        {"PgDn", ext(81)},
        {"Ins", ext(82)},
        {"Del", ext(83)},
        {"F1", ext(59)},
        {"F5", ext(63)},
        {"F10", ext(68)},
        {"Ctrl-Left", ext(115)},
        {"Ctrl-Right", ext(116)},
        {"Alt-A", ext(30)},
        {"Alt-N", ext(49)},
        {"Alt-Q", ext(16)},
        {"Alt-M", ext(50)},
        {"Alt-Z", ext(44)},
        {"Alt-L", ext(38)},
        {"code:0", 0},
        {"code:35", '#'},
        {"code:255", 255},
        {"scan:133", ext(133)},
        {"ñ", 164}, // one UTF-8 character is its CP437 byte
        {"☺", 1},
        {"█", 219},
    };
    for (const auto& c : cases) {
        auto s = parse_ok(c.token);
        EXPECT_EQ(keys_of(s), std::vector<uint16_t>{c.key}) << c.token;
    }
}

TEST(KeyScript, TextTypesEachCharacterInCodePage437) {
    struct Case {
        const char* text;
        std::vector<uint16_t> keys;
    };
    const Case cases[] = {
        {R"("hola")", {'h', 'o', 'l', 'a'}},
        {R"("a b")", {'a', ' ', 'b'}},
        {R"("")", {}},
        {R"("ñó¿")", {164, 162, 168}},
        {R"("a\"b")", {'a', '"', 'b'}},
        {R"("\\")", {'\\'}},
        {R"("#no comment")", {'#', 'n', 'o', ' ', 'c', 'o', 'm', 'm', 'e', 'n', 't'}},
        {"\"x\"#comment", {'x'}},
    };
    for (const auto& c : cases) EXPECT_EQ(keys_of(parse_ok(c.text)), c.keys) << c.text;
}

TEST(KeyScript, WaitsMoveTheTimeOfTheKeysAfterThem) {
    auto s = parse_ok("a b wait:100 c wait:0.5 d wait:2 wait:3 snap e\n# wait:9 f\nwait:7");
    ASSERT_EQ(s.keys.size(), 5u);
    // c comes at 100 ms and d at 100.5; the two waits before e add 2 + 3, giving 105.5. The snap
    // takes no time, so it shares the time of e.
    const uint64_t want[] = {0, 0, 100 * kMs, 100 * kMs + kMs / 2, 105 * kMs + kMs / 2};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(s.keys[i].t_ns, want[i]) << i;
    EXPECT_EQ(s.snaps, std::vector<uint64_t>{105 * kMs + kMs / 2});
    EXPECT_EQ(s.end_ns, 112 * kMs + kMs / 2); // the trailing wait counts, the comment does not
}

TEST(KeyScript, SeedAndSpeedAreSettingsOfTheRun) {
    // Settings may stand between keys, and they neither type anything nor move time.
    auto s = parse_ok("seed:42 a speed:250");
    EXPECT_EQ(s.seed, 42u);
    EXPECT_EQ(s.speed, 250);
    EXPECT_EQ(keys_of(s), std::vector<uint16_t>{'a'});
    auto none = parse_ok("a");
    // A setting not given stays empty, which a run can tell from a seed of 0.
    EXPECT_FALSE(none.seed);
    EXPECT_FALSE(none.speed);
    // The largest seed that fits in 64 bits; the next number up is among the malformed scripts
    // below.
    EXPECT_EQ(parse_ok("seed:18446744073709551615").seed, UINT64_MAX);
}

TEST(KeyScript, BlanksAndCommentsSeparateTokens) {
    // The # ends the token c and swallows d and e up to the line end; the carriage return counts
    // as a blank.
    auto s = parse_ok("  a\tb\r\nc#d e\n\n# whole line\n  f#");
    EXPECT_EQ(keys_of(s), (std::vector<uint16_t>{'a', 'b', 'c', 'f'}));
    EXPECT_TRUE(parse_ok("").keys.empty());
    EXPECT_TRUE(parse_ok("# nothing\n").keys.empty());
}

TEST(KeyScript, MalformedScriptsNameLineAndToken) {
    struct Case {
        const char* script;
        int line;
        const char* token;
    };
    // Lines count from 1 and include blank and comment lines; an open string is reported at the
    // line where it starts. Numbers fail just past their range, as 256 for code:, and a wait with
    // seven decimals would be finer than a nanosecond. The token shown for a bad escape stops
    // right after it.
    const Case cases[] = {
        {"Foo", 1, "Foo"},
        {"a\nb\n  enter", 3, "enter"}, // names are written as listed
        {"Alt-a", 1, "Alt-a"},
        {"F11", 1, "F11"},
        {"ab", 1, "ab"},
        {"code:256", 1, "code:256"},
        {"code:", 1, "code:"},
        {"code:-1", 1, "code:-1"},
        {"code:1x", 1, "code:1x"},
        {"scan:300", 1, "scan:300"},
        {"wait:x", 1, "wait:x"},
        {"wait:-5", 1, "wait:-5"},
        {"wait:1.2345678", 1, "wait:1.2345678"},
        {"wait:1.", 1, "wait:1."},
        {"wait:1000000001", 1, "wait:1000000001"},
        {"seed:18446744073709551616", 1, "seed:18446744073709551616"},
        {"speed:0", 1, "speed:0"},
        {"speed:100001", 1, "speed:100001"},
        {"\n\"open text", 2, "\"open text"},
        {"\"line\nbreak\"", 1, "\"line"},
        {R"("bad \n escape")", 1, R"("bad \n)"},
        {R"("glued"x)", 1, R"("glued"x)"},
        {"\"€\"", 1, "\"€\""},
        {"€", 1, "€"},
        {"\xC3", 1, "\xC3"},
        {"a # ok\n\n\n snap Snap", 4, "Snap"},
    };
    for (const auto& c : cases) {
        KeyScript s;
        auto e = parse_key_script(c.script, s);
        ASSERT_TRUE(e) << c.script;
        EXPECT_EQ(e->line, c.line) << c.script;
        EXPECT_EQ(e->token, c.token) << c.script;
        EXPECT_FALSE(e->reason.empty());
    }
}

TEST(KeyScript, TooLongAScriptIsRefused) {
    std::string s;
    // Each of these waits is accepted alone, so it is the sum that is refused, well before it
    // would overflow 64 bits.
    for (int i = 0; i < 1100; ++i) s += "wait:1000000000 "; // 1.1e18 ns in all
    KeyScript out;
    auto e = parse_key_script(s, out);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->token, "wait:1000000000");
}

TEST(KeyScript, ErrorMessagesShowTheTokenPrintably) {
    struct Case {
        ScriptError e;
        std::string shown;
    };
    // The text with \x01 is written in two pieces because the b would otherwise be read as part of
    // the hex number. Control bytes and broken UTF-8 are shown as escapes, a valid ñ stays as it
    // is, and a long token is cut to 60 characters.
    const Case cases[] = {
        {{1, "Foo", "unknown key"}, "unknown key 'Foo'"},
        {{1,
          "a\x01"
          "b",
          "x"},
         "x 'a\\x01b'"},
        {{1, "\xFF", "x"}, "x '\\xFF'"},
        {{1, "ñ", "x"}, "x 'ñ'"},
        {{1, std::string(100, 'z'), "x"}, "x '" + std::string(60, 'z') + "...'"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.e.message(), c.shown);
}

TEST(KeyScript, KeyTokensReadBackAsTheirKeys) {
    // Every key a recorder may write, plain or extended, must come back the same.
    for (int k = 0; k < 256; ++k) {
        for (uint16_t key : {static_cast<uint16_t>(k), ext(k)}) {
            std::string token = key_token(key);
            KeyScript s;
            auto e = parse_key_script(token, s);
            ASSERT_FALSE(e) << key << " as " << token << ": " << e->message();
            EXPECT_EQ(keys_of(s), std::vector<uint16_t>{key}) << token;
        }
    }
    EXPECT_EQ(key_token(ext(72)), "Up");
    EXPECT_EQ(key_token(ext(49)), "Alt-N");
    EXPECT_EQ(key_token(13), "Enter");
    // A bare # would open a comment, so it has to be written by number.
    EXPECT_EQ(key_token('#'), "code:35");
}

TEST(KeyScript, WaitTokensReadBackAsTheirTime) {
    // 1234567891 ns needs all six decimals of a millisecond. The last value is beyond the longest
    // single wait, 1000000000 ms, so it must come back as several waits that add up to it, the 7
    // ns included.
    const uint64_t times[] = {
        0, 1, 999999, kMs, 1234567891, 1000000000 * kMs, 2500000000 * kMs + 7};
    for (uint64_t ns : times) {
        KeyScript s;
        auto e = parse_key_script(wait_token(ns) + " a", s);
        ASSERT_FALSE(e) << wait_token(ns);
        ASSERT_EQ(s.keys.size(), 1u);
        EXPECT_EQ(s.keys[0].t_ns, ns) << wait_token(ns);
    }
    // No time needs no token, which also lets keys of the same time stay together.
    EXPECT_EQ(wait_token(0), "");
    EXPECT_EQ(wait_token(1500000), "wait:1.5");
}
