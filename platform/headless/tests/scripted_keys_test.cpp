#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "platform/headless/scripted_keys.hpp"

using namespace plat;

namespace {

constexpr uint64_t kMs = 1000000;

struct Arrival {
    uint8_t key;
    uint64_t t_ns;
};

// Polls as a game tick does until a key is found or emulated time passes limit_ns.
std::optional<Arrival> poll_for_key(Pc& pc, uint64_t limit_ns) {
    while (pc.now_ns <= limit_ns)
        if (pc.KEYPRESSED()) {
            const uint64_t t = pc.now_ns;
            return Arrival{pc.READKEY(), t};
        }
    return std::nullopt;
}

} // namespace

// The keyboard remembers when it next has anything to do; keys given to it later, once every
// key was in or after the clock was set back (as the checker does), must still come at
// their time, at the first poll at or after it.
TEST(ScriptedKeys, KeysGivenLaterComeAtTheirTime) {
    struct Case {
        const char* name;
        std::vector<ScriptKey> first;                       // 'a' and any after it
        std::function<uint64_t(ScriptedKeys&, Pc&)> give_b; // after 'a' was read; b's time
    };
    const Case cases[] = {
        {"added once all were in",
         {{5 * kMs, 'a'}},
         [](ScriptedKeys& fe, Pc& pc) {
             EXPECT_FALSE(poll_for_key(pc, pc.now_ns + 3 * kMs)); // the script spent
             fe.add('b', pc.now_ns + 2 * kMs);
             return pc.now_ns + 2 * kMs;
         }},
        {"loaded after the clock went back, a later key waiting",
         {{5 * kMs, 'a'}, {50 * kMs, 'z'}},
         [](ScriptedKeys& fe, Pc& pc) {
             pc.now_ns = 0;
             fe.load(pc, {{2 * kMs, 'b'}});
             return 2 * kMs;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedKeys fe;
        Pc pc;
        pc.fe = &fe;
        fe.load(pc, c.first);
        auto a = poll_for_key(pc, 10 * kMs);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->key, 'a');
        const uint64_t due = c.give_b(fe, pc);
        auto b = poll_for_key(pc, due + 10 * kMs);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->key, 'b');
        EXPECT_GE(b->t_ns, due);
        EXPECT_LT(b->t_ns, due + pc.cost_ns[static_cast<int>(Call::KeyPressed)]);
    }
}
