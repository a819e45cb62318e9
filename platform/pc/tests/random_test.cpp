// Random numbers.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/pc/tests/support.hpp"

using namespace plat;
using namespace plat::pc_tests;

// ---------------------------------------------------------------- random numbers

TEST_F(PcTest, RandomStaysInRangeAndCoversIt) {
    pc.RANDOMIZE();
    std::set<int> seen;
    // With 2000 even draws over five values, missing one by chance is practically impossible.
    for (int i = 0; i < 2000; ++i) {
        int r = pc.RANDOM(5);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 5);
        seen.insert(r);
    }
    EXPECT_EQ(seen.size(), 5u);
    // An empty or negative range gives 0.
    EXPECT_EQ(pc.RANDOM(0), 0);
    EXPECT_EQ(pc.RANDOM(-3), 0);
}

TEST_F(PcTest, SessionSeedMakesRunsRepeatable) {
    // Each series runs on its own Pc, so the seed is the only thing that differs between calls; it
    // is set before RANDOMIZE, which starts the sequence.
    auto series = [](uint64_t seed) {
        Pc p;
        NullFrontend n;
        p.fe = &n;
        p.session_seed = seed;
        p.RANDOMIZE();
        std::vector<int> v;
        for (int i = 0; i < 20; ++i) v.push_back(p.RANDOM(1000));
        return v;
    };
    EXPECT_EQ(series(7), series(7));
    EXPECT_NE(series(7), series(8));
}

TEST_F(PcTest, ReseedingWithoutTimePassingStillMovesOn) {
    // A loop that reseeds until the draw suits it must end even when no time passes.
    std::set<int> seen;
    for (int i = 0; i < 50; ++i) {
        pc.RANDOMIZE();
        seen.insert(pc.RANDOM(1000000));
    }
    // Reseeding to the same state would leave one distinct value; 50 draws from a million seldom
    // repeat, and the bound still tolerates nine repeats.
    EXPECT_GT(seen.size(), 40u);
}
