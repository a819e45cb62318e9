/*
 * Checks the bytes TextOut builds for a series of glyphs, moves and resets, using a made-up
 * terminal whose control strings can be read in the expected text. Each case starts with a fresh
 * TextOut, plays its steps and compares everything gathered, so a move or look that was not needed
 * fails the test as surely as a missing one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/text_out.hpp"

namespace {

using namespace plat::term;

// A terminal whose strings are readable: <y,x> a move, {look} a look, ~ the look before.
TextOut readable(int cols) {
    // The three functions fill Terminal in the order of its members: move, look, rest.
    TextOut out(TextOut::Terminal{
        [](std::string& o, int y, int x) {
            o += "<" + std::to_string(y) + "," + std::to_string(x) + ">";
        },
        [](std::string& o, uint8_t look) { o += "{" + std::to_string(look) + "}"; },
        [](std::string& o) { o += "~"; }});
    out.set_cols(cols);
    return out;
}

// One step of a picture: a glyph put (glyph not empty), the cursor moved, the look set back,
// or what the terminal holds forgotten.
struct Step {
    enum Kind { Put, Move, Rest, Forget } kind;
    // Only Put uses all four values; Move uses y and x, and Rest and Forget use none.
    int y = 0, x = 0;
    const char* glyph = "";
    uint8_t look = 0;
};

TEST(TerminalTextOut, WritesOnlyTheMovesAndLooksThatChange) {
    using K = Step::Kind;
    struct Case {
        const char* what;
        int cols;
        std::vector<Step> steps;
        const char* want;
    };
    // Looks are printed in decimal, so 0x14 shows as {20}. The three-byte glyph in the first case
    // still moves the cursor by one column only. With 4 columns, a glyph in column 3 leaves the
    // place unknown, so the next one needs a move.
    const Case cases[] = {
        {"a run in one look: one move, one look",
         80,
         {{K::Put, 2, 5, "a", 7}, {K::Put, 2, 6, "b", 7}, {K::Put, 2, 7, "\xe2\x98\xba", 7}},
         "<2,5>{7}ab\xe2\x98\xba"},
        {"a gap or another row: a move; the look stays",
         80,
         {{K::Put, 2, 5, "a", 7}, {K::Put, 2, 9, "b", 7}, {K::Put, 3, 10, "c", 7}},
         "<2,5>{7}a<2,9>b<3,10>c"},
        {"another look in a run: the look, no move",
         80,
         {{K::Put, 0, 0, "a", 7}, {K::Put, 0, 1, "b", 0x14}, {K::Put, 0, 2, "c", 0x14}},
         "<0,0>{7}a{20}bc"},
        {"after the last column the terminal's own place: a move again",
         4,
         {{K::Put, 1, 3, "a", 7}, {K::Put, 2, 0, "b", 7}},
         "<1,3>{7}a<2,0>b"},
        {"a move to where the cursor is writes nothing",
         80,
         {{K::Put, 4, 4, "a", 7}, {K::Move, 4, 5}, {K::Move, 6, 1}},
         "<4,4>{7}a<6,1>"},
        {"set back once after a look, and the next look set again in full",
         80,
         {{K::Rest}, {K::Put, 0, 0, "a", 7}, {K::Rest}, {K::Rest}, {K::Put, 0, 1, "b", 7}},
         "<0,0>{7}a~{7}b"},
        {"after another writer, both the place and the look again",
         80,
         {{K::Put, 0, 0, "a", 7}, {K::Forget}, {K::Put, 0, 1, "b", 7}, {K::Rest}},
         "<0,0>{7}a<0,1>{7}b~"},
    };
    for (const Case& c : cases) {
        TextOut out = readable(c.cols);
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case K::Put: out.put(s.y, s.x, s.glyph, s.look); break;
            case K::Move: out.move(s.y, s.x); break;
            case K::Rest: out.rest(); break;
            case K::Forget: out.forget(); break;
            }
        }
        EXPECT_EQ(out.bytes(), c.want) << c.what;
        // Clearing drops the gathered bytes, which the caller does once they are sent.
        out.clear();
        EXPECT_EQ(out.bytes(), "") << c.what;
    }
}

} // namespace
