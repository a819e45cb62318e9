/*
 * Feeds KeyDecoder the byte sequences that different terminals send and checks which PC keys come
 * out. A table lists the spellings, and decode runs each one through a fresh decoder. Other tests
 * look at the decoder's state directly: the wait after an ESC, the terminal's replies, which must
 * be recorded and not queued as keys, and long or random input.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/pc.hpp"
#include "platform/terminal/keys.hpp"

namespace {

using plat::kExtended;
using plat::term::KeyDecoder;

// Sets the kExtended mark on a scan code, so that X(72), the up arrow, stays distinct from the
// character 'H', whose code is also 72.
constexpr uint16_t X(int scan) {
    return static_cast<uint16_t>(kExtended | scan);
}

// Feeds bytes, then lets the escape delay pass, and returns every key decoded.
std::vector<uint16_t> decode(const std::string& bytes, bool utf8 = true) {
    KeyDecoder d(utf8);
    std::vector<uint16_t> keys;
    uint16_t k;
    for (char c : bytes) {
        d.feed(static_cast<uint8_t>(c));
        while (d.next(k)) keys.push_back(k);
    }
    // Settles what is still open when the bytes end: a lone ESC becomes 27, ESC O becomes Alt+O,
    // and a cut sequence such as ESC [1;5 gives nothing.
    d.expire();
    while (d.next(k)) keys.push_back(k);
    return keys;
}

struct Case {
    const char* what;
    std::string bytes;
    std::vector<uint16_t> keys;
};

// Some literals are split because a hex escape takes in every hex digit after it: "\x1b5" would be
// one escape, not ESC and '5'. The NUL case needs the counted constructor, since a string built
// from "\0" would be empty. Modifiers arrive as 1 plus a sum of Shift 1, Alt 2 and Ctrl 4. So the
// 5 in ESC [1;5D is Ctrl, giving X(115), and the 3 in ESC [97;3u is Alt on 'a', giving X(30).
const std::vector<Case> kCases = {
    {"digits and letters, both cases", "6a4Z", {'6', 'a', '4', 'Z'}},
    {"Enter is 13 whether CR or keypad Enter", "\r\x1bOM", {13, 13}},
    {"Backspace as DEL or BS", "\x7f\x08", {8, 8}},
    {"Tab and control letters", "\t\x01\x1a", {9, 1, 26}},
    {"Ctrl+Space is the PC's 0 3", std::string(1, '\0'), {X(3)}},
    {"ESC alone once the delay passes", "\x1b", {27}},
    {"two ESCs", "\x1b\x1b", {27, 27}},
    {"ESC then a digit",
     "\x1b"
     "5",
     {27, '5'}},
    {"arrows in normal mode", "\x1b[A\x1b[B\x1b[D\x1b[C", {X(72), X(80), X(75), X(77)}},
    {"arrows in application mode", "\x1bOA\x1bOB\x1bOD\x1bOC", {X(72), X(80), X(75), X(77)}},
    {"Home and End, all spellings",
     "\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~",
     {X(71), X(71), X(71), X(71), X(79), X(79), X(79), X(79)}},
    {"PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {X(73), X(81), X(82), X(83)}},
    {"F1..F4 as SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {X(59), X(60), X(61), X(62)}},
    {"F1..F10 as CSI numbers",
     "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
     {X(59), X(60), X(61), X(62), X(63), X(64), X(65), X(66), X(67), X(68)}},
    {"F1..F5 of the Linux console",
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {X(59), X(60), X(61), X(62), X(63)}},
    {"modified F1 still F1", "\x1b[1;2P", {X(59)}},
    {"Ctrl+Left and Ctrl+Right (xterm)", "\x1b[1;5D\x1b[1;5C", {X(115), X(116)}},
    {"Ctrl+Left and Ctrl+Right (rxvt)", "\x1bOd\x1bOc", {X(115), X(116)}},
    {"Shift+arrow is the arrow", "\x1b[1;2C", {X(77)}},
    {"keypad digits in application mode",
     "\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
     {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}},
    {"keypad operators in application mode",
     "\x1bOk\x1bOm\x1bOj\x1bOo\x1bOn",
     {'+', '-', '*', '/', '.'}},
    {"keypad 5 without Num Lock", "\x1b[E\x1bOE\x1b[G", {'5', '5', '5'}},
    {"Alt+letter, lower and upper case", "\x1bn\x1bN\x1bq\x1bm", {X(49), X(49), X(16), X(50)}},
    {"ESC O alone is Alt+O", "\x1bO", {X(24)}},
    {"Shift+Tab", "\x1b[Z", {X(15)}},
    {"UTF-8 Spanish letters to code page 437",
     "\xc3\xb1\xc3\xa1\xc2\xbf\xc2\xa1",
     {164, 160, 168, 173}},
    {"UTF-8 box drawing to code page 437", "\xe2\x96\x88", {219}},
    {"UTF-8 outside code page 437 is dropped",
     "\xe2\x82\xac"
     "a",
     {'a'}},
    {"broken UTF-8 is dropped and the next byte kept",
     "\xc3"
     "a\x80\xff"
     "b",
     {'a', 'b'}},
    {"overlong UTF-8 is no key", "\xc0\x81\xe0\x80\x9b", {}},
    {"device attributes reply is no key",
     "\x1b[?62;4;6;22c"
     "6",
     {'6'}},
    {"pixel size reply is no key", "\x1b[4;480;640t", {}},
    {"unknown sequences are swallowed",
     "\x1b[200~\x1b[I\x1b[?1;2$y\x1b[99z"
     "a",
     {'a'}},
    {"a sequence cut by ESC gives way to the next", "\x1b[1;\x1b[A", {X(72)}},
    {"a sequence cut short at the end is dropped", "\x1b[1;5", {}},
    {"rxvt shifted keys", "\x1b[2$\x1b[a", {X(82), X(72)}},
    {"key by code point", "\x1b[97;3u\x1b[13u", {X(30), 13}},
    {"modifyOtherKeys", "\x1b[27;2;65~", {'A'}},
};

TEST(TerminalKeys, DecodesEachTerminalSpelling) {
    for (const auto& c : kCases) EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

// With utf8 false each high byte is a whole character: 0xf1 is ñ and gives 164, although in UTF-8
// it would only open a longer sequence.
TEST(TerminalKeys, Latin1LocaleTakesHighBytesAsLatin1) {
    EXPECT_EQ(decode("\xf1\xe1\xbf", false), (std::vector<uint16_t>{164, 160, 168}));
}

// An ESC may be the Escape key or the start of a sequence, so the decoder reports it as pending
// and yields no key. Here expire is not called; the next two bytes decide, and the three together
// make one key.
TEST(TerminalKeys, EscapeWaitsForTheDelayBeforeItIsAKey) {
    KeyDecoder d;
    uint16_t k;
    d.feed(0x1b);
    EXPECT_TRUE(d.pending());
    EXPECT_FALSE(d.next(k));
    d.feed('[');
    d.feed('A');
    ASSERT_TRUE(d.next(k));
    EXPECT_EQ(k, X(72)); // an arrow, never ESC + "[A"
    EXPECT_FALSE(d.pending());
}

TEST(TerminalKeys, DeviceAttributesTellSixelByAnyFeatureFour) {
    struct DaCase {
        std::string reply;
        bool sixel;
    };
    const DaCase cases[] = {
        {"\x1b[?62;4;6c", true},
        {"\x1b[?63;1;2;3;6;8;9;15;16;18;21;22;28;29;4c", true}, // 4 after many others
        {"\x1b[?62;1;6c", false},
        {"\x1b[?4;6c", false}, // a first 4 is the terminal's class, not a feature
        {"\x1b[?1;2c", false},
        {"\x1b[?64;44c", false}, // 44 is not 4
        {"\x1b[?65;1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24c", true},
    };
    for (const auto& c : cases) {
        KeyDecoder d;
        for (char ch : c.reply) d.feed(static_cast<uint8_t>(ch));
        // substr(1) leaves out the ESC, so a failure message does not send a live control sequence
        // to the terminal showing the test output.
        EXPECT_TRUE(d.replies().attrs) << c.reply.substr(1);
        EXPECT_EQ(d.replies().sixel, c.sixel) << c.reply.substr(1);
        EXPECT_EQ(d.queued(), 0);
    }
}

// The reply gives height before width, so 400;720 must come out as text_w 720 and text_h 400.
TEST(TerminalKeys, TextAreaSizeReply) {
    KeyDecoder d;
    for (char ch : std::string("\x1b[4;400;720t")) d.feed(static_cast<uint8_t>(ch));
    EXPECT_EQ(d.replies().text_w, 720);
    EXPECT_EQ(d.replies().text_h, 400);
}

// Whatever arrives, the decoder keeps to its tables: every key is a PC key, the queue never
// holds more than it can, and after the delay it is back at rest.
TEST(TerminalKeys, HostileBytesNeverBreakIt) {
    // The fixed seed gives the same bytes on every run, so a failure can be reproduced.
    std::mt19937 rng(12345);
    const std::string prefixes[] = {"", "\x1b", "\x1b[", "\x1bO", "\x1b[?", "\x1b[[", "\xe2\x96"};
    for (int round = 0; round < 2000; ++round) {
        // Modes alternate by round while the seven prefixes take turns, so every prefix meets both
        // modes within 14 rounds.
        KeyDecoder d(round % 2 == 0);
        std::string s = prefixes[round % 7];
        int n = static_cast<int>(rng() % 300);
        for (int i = 0; i < n; ++i) {
            // Mostly bytes that keep a sequence going, to reach deep states.
            auto r = static_cast<uint32_t>(rng());
            // About a quarter of the bytes are ';', a quarter digits and half arbitrary. The value
            // is taken from r >> 8, so the two bits that chose the branch do not shape it too.
            s += static_cast<char>(r % 4 == 0 ? ';' : r % 4 == 1 ? '0' + (r >> 8) % 10 : r >> 8);
        }
        for (char c : s) {
            d.feed(static_cast<uint8_t>(c));
            // Nothing is drained in this loop, so the queue is left to fill up and must hold its
            // limit of 16 by itself.
            ASSERT_LE(d.queued(), 16);
        }
        d.expire();
        EXPECT_FALSE(d.pending());
        uint16_t k;
        while (d.next(k)) ASSERT_LT(k, 2 * kExtended);
    }
    // Every byte value after every prefix, and a digit run far longer than any number.
    for (const auto& p : prefixes)
        for (int b = 0; b < 256; ++b) {
            KeyDecoder d;
            // A number of 20000 digits would overflow any built-in integer, so the decoder must
            // bound what it accumulates. The final '~' can end a numbered sequence; whatever is
            // still open after it must be cleared by expire.
            std::string s = p + static_cast<char>(b) + std::string(20000, '9') + "~";
            for (char c : s) d.feed(static_cast<uint8_t>(c));
            d.expire();
            EXPECT_FALSE(d.pending());
        }
}

} // namespace
