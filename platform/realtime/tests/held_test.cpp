/*
 * Checks HeldKeys against a Pc whose clock the tests set by hand: add gives a key its due
 * millisecond from real and program time, and deliver moves due keys into the Pc's buffer,
 * reporting each to a callback.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/realtime/held.hpp"

namespace plat {
namespace {

constexpr uint64_t kMs = HeldKeys::kMs;

TEST(HeldKeys, TimesAreWholeMillisecondsNeverBeforeTheClockOrTheKeyBefore) {
    HeldKeys h;
    struct Case {
        uint64_t emul_ns, program_ns, due_ms;
    } cases[] = {
        {5 * kMs, 0, 5},                           // on the millisecond
        {6 * kMs - 1, 0, 5},                       // the millisecond it fell in
        {2 * kMs, 0, 5},                           // read late: not before the key before it
        {7 * kMs + 500'000, 7 * kMs + 200'000, 8}, // the program is past that millisecond
        {7 * kMs, 9 * kMs + 1, 10},                // the program is ahead of real time
    };
    // One h takes the cases in order, since a due time depends on the key before: the third, at 2
    // ms, gets 5 because the second did.
    for (const auto& c : cases) ASSERT_TRUE(h.add('a', c.emul_ns, c.program_ns));
    Pc pc;
    std::vector<uint64_t> times;
    pc.now_ns = 100 * kMs;
    EXPECT_EQ(h.deliver(pc, [&](uint64_t ms, uint16_t) { times.push_back(ms); }), 5);
    EXPECT_EQ(times, (std::vector<uint64_t>{5, 5, 5, 8, 10}));
    EXPECT_TRUE(h.empty());
}

TEST(HeldKeys, OnlyDueKeysGoInAndAFullBufferHoldsTheRestInOrder) {
    HeldKeys h;
    for (int i = 0; i < kKeyBuffer + 4; ++i) h.add(static_cast<uint16_t>('a' + i), 0, 0);
    h.add('z', 50 * kMs, 0);
    Pc pc;
    std::vector<uint16_t> got;
    auto take = [&](uint64_t, uint16_t k) { got.push_back(k); };
    EXPECT_EQ(h.deliver(pc, take), kKeyBuffer);
    // The four that found no room, and 'z', due at 50 ms.
    EXPECT_EQ(h.size(), 5);
    while (pc.key_waiting()) pc.READKEY_RAW();
    EXPECT_EQ(h.deliver(pc, take), 4); // 'z' is not due yet
    // The bound is inclusive: true at exactly 50 ms, false a nanosecond earlier.
    EXPECT_TRUE(h.first_due_by(50 * kMs));
    EXPECT_FALSE(h.first_due_by(50 * kMs - 1));
    pc.now_ns = 50 * kMs;
    EXPECT_EQ(h.deliver(pc, take), 1);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kKeyBuffer + 5));
    for (int i = 0; i < kKeyBuffer + 4; ++i) EXPECT_EQ(got[i], 'a' + i);
    EXPECT_EQ(got.back(), 'z');
}

TEST(HeldKeys, FarMoreKeysThanAPlayerTypesAreDropped) {
    HeldKeys h;
    int kept = 0;
    // add returns whether it kept the key, so the sum counts 256 of 1000 and the 744 refused leave
    // the size alone.
    for (int i = 0; i < 1000; ++i) kept += h.add('x', 0, 0);
    EXPECT_EQ(kept, 256);
    EXPECT_EQ(h.size(), 256);
}

} // namespace
} // namespace plat
