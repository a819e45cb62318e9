// The pacing loop on a fake host whose time moves only when the loop sleeps (or a key
// arrives): what it sleeps until, how often it wakes, where it puts a key.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/realtime/pacer.hpp"

namespace plat {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kStart = 1000 * kMs; // the fake real time when the loop starts

struct FakeHost : PacedFrontend {
    explicit FakeHost(PaceConfig c = {}) : PacedFrontend(c) {}

    struct Arrival {
        uint64_t at;
        uint16_t key;
    };
    struct Shown {
        uint64_t at;
        Damage d;
        uint8_t first; // the character in the top left corner
    };
    struct Slept {
        uint64_t at, deadline, emul; // when, until when, the program's clock then
    };
    uint64_t now = kStart;
    std::vector<Arrival> arrivals;
    std::size_t next = 0;
    std::vector<Shown> shown;
    std::vector<Slept> slept;
    int spins = 0;                      // waits that could not sleep at all with nothing arrived
    std::vector<uint64_t> delivered_ms; // the emulated moments keys went into the buffer

    // A loop that never sleeps never moves this clock: it fails here instead of hanging.
    uint64_t reads = 0; // readings of the clock since the last wait
    uint64_t real_ns() override {
        if (++reads > 1'000'000) {
            ADD_FAILURE() << "the loop reads the clock a million times without a wait";
            reads = 0;
            throw RunEnd{9};
        }
        return now;
    }
    void wait(Pc& pc, uint64_t deadline) override {
        reads = 0;
        slept.push_back({now, deadline, pc.now_ns});
        if (next < arrivals.size() && arrivals[next].at <= deadline) {
            now = std::max(now, arrivals[next].at);
            key(arrivals[next++].key);
            return;
        }
        if (deadline == kForever) throw RunEnd{0};
        if (deadline <= now) ++spins;
        now = std::max(now, deadline);
    }
    void present(Pc& pc, const Damage& d) override { shown.push_back({now, d, pc.cell(1, 1).ch}); }
    void delivered(uint64_t ms, uint16_t) override { delivered_ms.push_back(ms); }
    uint64_t origin() const { return origin_ns(); }
    void shows_phases(Pc& pc, bool host) { host_shows_phases(pc, host); }

    // A host with a timer of its own every tick_ns from the origin, onto which it moves the
    // idle wakes; one that answers later than asked (late) is not to be followed.
    uint64_t tick_ns = 0;
    bool late = false;
    uint64_t idle_wake_ns(uint64_t now_ns, uint64_t deadline_ns) override {
        if (late) return deadline_ns + 500 * kMs;
        if (!tick_ns) return deadline_ns;
        uint64_t tick = deadline_ns - (deadline_ns - origin()) % tick_ns;
        return tick > now_ns ? tick : deadline_ns;
    }
};

struct Rig {
    Pc pc;
    FakeHost fe;
    explicit Rig(PaceConfig c = {}) : fe(c) {
        pc.fe = &fe;
        fe.attach(pc);
    }
    // The emulated moment that matches real time t (the loop starts in step).
    static uint64_t emul(uint64_t t) { return t - kStart; }
    void run(const std::function<void(Pc&)>& program) {
        try {
            program(pc);
        } catch (const RunEnd&) {
        }
    }
};

// One tick of a polling program that shows nothing new: the same glyph where it was.
void tick(Pc& pc) {
    pc.KEYPRESSED();
    pc.GOTOXY(1, 1);
    pc.WRITE('@');
}

// The wait of each DELAY ends at its deadline, neither before nor after, without a spin.
TEST(Pacer, SleepsUntilEachDelaysDeadline) {
    const std::vector<unsigned> delays = {500, 30, 2, 250, 1000};
    Rig r;
    std::vector<uint64_t> ends; // the emulated moments the DELAYs end
    r.run([&](Pc& pc) {
        for (std::size_t i = 0; i < delays.size(); ++i) {
            pc.GOTOXY(1, 1);
            pc.WRITE(static_cast<uint8_t>('a' + i));
            pc.DELAY(delays[i]);
            ends.push_back(pc.now_ns);
        }
        pc.GOTOXY(1, 1);
        pc.WRITE('z');
        pc.READKEY();
    });
    ASSERT_EQ(ends.size(), delays.size());
    for (std::size_t i = 0; i < delays.size(); ++i) {
        uint64_t due = kStart + ends[i];
        // What was written after the DELAY is shown when that DELAY ended.
        uint8_t after = i + 1 < delays.size() ? static_cast<uint8_t>('a' + i + 1) : 'z';
        auto it = std::find_if(r.fe.shown.begin(), r.fe.shown.end(),
                               [&](const FakeHost::Shown& s) { return s.first == after; });
        ASSERT_NE(it, r.fe.shown.end()) << "delay " << i;
        EXPECT_GE(it->at, due) << "delay " << i;
        EXPECT_LE(it->at, due + kMs / 10) << "delay " << i;
    }
    EXPECT_EQ(r.fe.spins, 0);
    EXPECT_LE(r.fe.slept.size(), delays.size() + 1); // one sleep a DELAY, then READKEY's
}

// A polling loop that shows nothing new: the loop sleeps longer and longer, never past the
// bound, the program catches up before each sleep, and real time keeps the emulated pace.
// A change after the long stillness shows within a bounded sleep.
TEST(Pacer, PollingLoopSleepsBoundedAndCatchesUp) {
    Rig r;
    const uint64_t still = 20'000 * kMs, change_at = still;
    r.run([&](Pc& pc) {
        while (pc.now_ns < still) tick(pc);
        pc.GOTOXY(1, 1);
        pc.WRITE('X');
        while (pc.now_ns < still + 1000 * kMs) pc.KEYPRESSED();
        throw RunEnd{0};
    });
    const PaceConfig c;
    ASSERT_FALSE(r.fe.slept.empty());
    EXPECT_EQ(r.fe.spins, 0);
    uint64_t longest = 0;
    for (std::size_t i = 0; i < r.fe.slept.size(); ++i) {
        const auto& s = r.fe.slept[i];
        ASSERT_NE(s.deadline, kForever);
        longest = std::max(longest, s.deadline - s.at);
        EXPECT_LE(s.deadline - s.at, c.max_sleep_ns) << "sleep " << i;
        // Caught up: the program's clock is at real time when it sleeps.
        EXPECT_GE(s.emul + kMs, Rig::emul(s.at)) << "sleep " << i;
        EXPECT_LE(s.emul, Rig::emul(s.at) + 2 * kMs) << "sleep " << i;
    }
    EXPECT_EQ(longest, c.max_sleep_ns);
    // A second of stillness costs a few wakes, not a hundred.
    EXPECT_LE(r.fe.slept.size(), 21u * 1000 * kMs / c.max_sleep_ns + 12);
    EXPECT_GE(r.fe.now, kStart + still + 1000 * kMs - c.max_sleep_ns);
    auto x = std::find_if(r.fe.shown.begin(), r.fe.shown.end(),
                          [](const FakeHost::Shown& s) { return s.first == 'X'; });
    ASSERT_NE(x, r.fe.shown.end());
    EXPECT_GE(x->at, kStart + change_at);
    EXPECT_LE(x->at, kStart + change_at + c.max_sleep_ns + 2 * kMs);
}

// A loop that only polls up to a known moment (poll_turns: the pause before its screensaver)
// sleeps past the bound of other polling loops, up to the quiet bound and never past that
// moment, where what follows shows on time with the time slept kept; a key still ends it at
// its arrival. A host that leaves the quiet bound at the other's sleeps no longer.
TEST(Pacer, QuietPollsSleepUpToTheirEnd) {
    struct Case {
        uint64_t quiet_ns;
        uint64_t key_at; // 0: none
    };
    for (const Case& k :
         {Case{2000 * kMs, 0}, Case{2000 * kMs, kStart + 6'543 * kMs}, Case{250 * kMs, 0}}) {
        PaceConfig c;
        c.quiet_sleep_ns = k.quiet_ns;
        Rig r(c);
        if (k.key_at) r.fe.arrivals = {{k.key_at, 'k'}};
        const int turns = static_cast<int>(
            10'000 * kMs / r.pc.cost_ns[static_cast<int>(Call::KeyPressed)]); // 10 s
        uint64_t start = 0, end = 0;
        r.run([&](Pc& pc) {
            pc.GOTOXY(1, 1);
            pc.WRITE('a');
            start = pc.now_ns;
            pc.poll_turns(turns);
            end = pc.now_ns;
            pc.GOTOXY(1, 1);
            pc.WRITE('X');
            pc.READKEY();
        });
        const std::string what = std::to_string(k.quiet_ns) + " " + std::to_string(k.key_at);
        EXPECT_EQ(r.fe.spins, 0) << what;
        uint64_t longest = 0;
        for (const auto& s : r.fe.slept)
            if (s.deadline != kForever) longest = std::max(longest, s.deadline - s.at);
        EXPECT_EQ(longest, k.quiet_ns) << what;
        auto x = std::find_if(r.fe.shown.begin(), r.fe.shown.end(),
                              [](const FakeHost::Shown& s) { return s.first == 'X'; });
        ASSERT_NE(x, r.fe.shown.end()) << what;
        if (k.key_at) {
            ASSERT_EQ(r.fe.delivered_ms.size(), 1u) << what;
            EXPECT_EQ(r.fe.delivered_ms[0], Rig::emul(k.key_at) / kMs) << what;
            EXPECT_LE(x->at, k.key_at + kMs) << what;
            continue;
        }
        // The polls' end is where real time has come, neither dropped as a stall nor late.
        EXPECT_EQ(end - start,
                  static_cast<uint64_t>(turns) * r.pc.cost_ns[static_cast<int>(Call::KeyPressed)])
            << what;
        EXPECT_GE(x->at, kStart + end) << what;
        EXPECT_LE(x->at, kStart + end + 2 * kMs) << what;
        // Ten seconds of such polls cost a few wakes a quiet bound.
        EXPECT_LE(r.fe.slept.size(), 10'000 * kMs / k.quiet_ns + 12) << what;
    }
}

// A change shown while the program runs ahead of real time (a slow call right after long
// quiet polls, as the screensaver's start) brings the polling loop back to its short slice:
// the animation after it is not left for one of the quiet loop's long sleeps.
TEST(Pacer, AChangeShownAheadOfTimeEndsTheLongSleeps) {
    Rig r;
    const uint64_t poll = r.pc.cost_ns[static_cast<int>(Call::KeyPressed)];
    uint64_t moving_from = 0;
    r.run([&](Pc& pc) {
        pc.GOTOXY(1, 1);
        pc.WRITE('a');
        pc.poll_turns(static_cast<int>(5'000 * kMs / poll));
        pc.GOTOXY(1, 1);
        pc.WRITE('X');
        pc.advance(30 * kMs); // a slow call: the program runs ahead of real time
        moving_from = pc.now_ns;
        // Then a new glyph every emulated millisecond, polling between them, for a second.
        for (int i = 0; pc.now_ns < moving_from + 1'000 * kMs; ++i) {
            for (int k = 0; k < 100; ++k) pc.KEYPRESSED();
            pc.GOTOXY(1, 1);
            pc.WRITE(static_cast<char>('b' + i % 20));
        }
        pc.READKEY();
    });
    EXPECT_EQ(r.fe.spins, 0);
    auto x = std::find_if(r.fe.shown.begin(), r.fe.shown.end(),
                          [](const FakeHost::Shown& s) { return s.first == 'X'; });
    ASSERT_NE(x, r.fe.shown.end());
    // Once the slow call is over, a picture at least every two frames.
    uint64_t last = kStart + moving_from, longest = 0;
    for (auto s = x + 1; s != r.fe.shown.end() && s->at < kStart + moving_from + 900 * kMs; ++s)
        if (s->at > last) longest = std::max(longest, s->at - last), last = s->at;
    EXPECT_LE(longest, 2 * PaceConfig{}.frame_ns);
    EXPECT_GT(r.fe.shown.end() - x, 30);
}

// A host with a timer of its own gets the polling loop's idle wakes on its ticks, never later
// than the loop's bound and about as seldom; a DELAY still ends at its deadline, and a host
// that answers later than asked is held to the bound.
TEST(Pacer, IdleWakesMeetTheHostsTicks) {
    for (bool late : {false, true}) {
        Rig r;
        r.fe.tick_ns = 114'285'714;
        r.fe.late = late;
        uint64_t delay_end = 0;
        r.run([&](Pc& pc) {
            while (pc.now_ns < 5'000 * kMs) tick(pc);
            pc.DELAY(333);
            delay_end = pc.now_ns;
            while (pc.now_ns < 8'000 * kMs) tick(pc);
            throw RunEnd{0};
        });
        const PaceConfig c;
        EXPECT_EQ(r.fe.spins, 0) << late;
        int idle = 0, on_tick = 0;
        for (const auto& s : r.fe.slept) {
            ASSERT_NE(s.deadline, kForever) << late;
            if (kStart + s.emul + kMs >= s.deadline) continue; // the DELAY's wait
            EXPECT_LE(s.deadline - s.at, c.max_sleep_ns) << late;
            ++idle;
            on_tick += (s.deadline - r.fe.origin()) % r.fe.tick_ns == 0;
        }
        ASSERT_GT(idle, 10) << late;
        if (!late) {
            // Every sleep longer than a tick ends on one: all but the first few short ones.
            EXPECT_GE(on_tick, idle - 5);
            EXPECT_LE(r.fe.slept.size(), 8u * 1000 * kMs / (2 * r.fe.tick_ns) + 16);
        }
        // The DELAY's own wait ends at its deadline, not on a tick.
        auto d = std::find_if(r.fe.slept.begin(), r.fe.slept.end(), [&](const FakeHost::Slept& s) {
            return s.deadline == kStart + delay_end;
        });
        EXPECT_NE(d, r.fe.slept.end()) << late;
    }
}

// On the pixel screen, writes of the colours already there are nothing new: the loop sleeps
// as long as on a still text screen. A change shows with the pixel rows it touched, and the
// picture takes the changes, so the next look finds none.
TEST(Pacer, PixelScreenShowsTheRowsThatChanged) {
    Rig r;
    const uint64_t still = 5'000 * kMs;
    std::size_t shown_before = 0, slept_before = 0;
    bool taken = false;
    r.run([&](Pc& pc) {
        pc.INITGRAPH();
        pc.PUTPIXEL(3, 3, 9);
        while (pc.now_ns < still) {
            pc.KEYPRESSED();
            pc.PUTPIXEL(3, 3, 9);
            pc.SETCOLOR(0);
            pc.LINE(0, 200, 639, 200);
        }
        shown_before = r.fe.shown.size(), slept_before = r.fe.slept.size();
        pc.SETCOLOR(4);
        pc.LINE(10, 100, 20, 110);
        pc.PUTPIXEL(600, 120, 2);
        while (r.fe.shown.size() == shown_before && pc.now_ns < still + 1000 * kMs) pc.KEYPRESSED();
        taken = pc.gfx_damage.empty();
        throw RunEnd{0};
    });
    const PaceConfig c;
    EXPECT_LE(slept_before, 5u * 1000 * kMs / c.max_sleep_ns + 12) << "woke for rewrites";
    ASSERT_GT(r.fe.shown.size(), shown_before) << "the change never showed";
    const Damage& d = r.fe.shown[shown_before].d;
    EXPECT_FALSE(d.all);
    EXPECT_EQ(d.y0, 100);
    EXPECT_EQ(d.y1, 121);
    EXPECT_TRUE(taken);
}

// A key acts at the emulated moment it arrived, wherever the loop was in its sleeps, and what
// it changed shows at once.
TEST(Pacer, KeyIsStampedWithItsArrival) {
    for (uint64_t at : {kStart + 3'300'000, kStart + 180'400'000, kStart + 1'234'500'000,
                        kStart + 7'000'200'000}) {
        Rig r;
        r.fe.arrivals = {{at, 'k'}};
        uint64_t taken = 0;
        r.run([&](Pc& pc) {
            // The first look at the screen comes at 1.499 ms (a call of 0.5 ms crosses the
            // millisecond), so the looks fall half-way between the keys' moments (whole ms).
            for (int i = 0; i < 999; ++i) pc.WHEREX();
            pc.CLRSCR();
            for (;;) {
                if (pc.KEYPRESSED()) {
                    taken = pc.now_ns;
                    pc.GOTOXY(1, 1);
                    pc.WRITE(pc.READKEY());
                }
                pc.GOTOXY(1, 1);
                if ((taken && pc.now_ns > taken + 500 * kMs) || pc.now_ns > 20 * kStart)
                    throw RunEnd{0};
            }
        });
        ASSERT_NE(taken, 0u) << at;
        // Its moment is the emulated millisecond it arrived in, which the program asleep has
        // not reached yet.
        ASSERT_EQ(r.fe.delivered_ms.size(), 1u) << at;
        EXPECT_EQ(r.fe.delivered_ms[0], Rig::emul(at) / kMs) << at;
        EXPECT_LE(taken, Rig::emul(at) + 2 * kMs) << at;
        // The program finds it at its first poll from the moment it went in.
        EXPECT_LE(taken, r.fe.delivered_ms[0] * kMs + 20'000) << at;
        auto k = std::find_if(r.fe.shown.begin(), r.fe.shown.end(),
                              [](const FakeHost::Shown& s) { return s.first == 'k'; });
        ASSERT_NE(k, r.fe.shown.end()) << at;
        // Shown with no further sleep, not at the next millisecond.
        EXPECT_LE(k->at, at + 100'000) << at;
        EXPECT_EQ(r.fe.spins, 0) << at;
    }
}

// READKEY with nothing on the screen that animates sleeps until the key, once.
TEST(Pacer, ReadKeySleepsUntilTheKey) {
    Rig r;
    const uint64_t at = kStart + 5'432 * kMs;
    r.fe.arrivals = {{at, 'q'}};
    uint64_t taken = 0;
    r.run([&](Pc& pc) {
        pc.READKEY();
        taken = pc.now_ns;
    });
    EXPECT_EQ(r.fe.slept.size(), 1u);
    EXPECT_EQ(r.fe.slept.at(0).deadline, kForever);
    EXPECT_GE(taken, Rig::emul(at));
    EXPECT_LE(taken, Rig::emul(at) + kMs);
}

// The loop wakes for the phases of a blink or cursor the screen shows, and only for them.
TEST(Pacer, WakesForAVisibleBlinkOnly) {
    struct Case {
        const char* what;
        uint8_t ch, attr;
        bool cursor_shown, host_draws_cursor;
        uint64_t half; // 0: no phase shows
    };
    const Case cases[] = {
        {"blinking letter", 'A', 0x8F, false, false, kBlinkHalfNs},
        {"blinking blank", ' ', 0x8F, false, false, 0},
        {"blinking letter in its background's colour", 'A', 0xF7, false, false, 0},
        {"still letter", 'A', 0x0F, false, false, 0},
        {"cursor drawn by the host", 'A', 0x0F, true, true, kCursorHalfNs},
        {"cursor the host does not draw", 'A', 0x0F, true, false, 0},
        {"cursor on a black blank", ' ', 0x00, true, true, 0},
        {"cursor on a letter in its background's colour", 'A', 0x11, true, true, 0},
        {"cursor on a blank with another foreground", ' ', 0x07, true, true, kCursorHalfNs},
    };
    // Drawn before the first picture, or on a screen shown already (found by comparing it).
    for (bool later : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(later ? "drawn later" : "drawn first");
            PaceConfig cfg;
            cfg.cursor = c.host_draws_cursor;
            Rig r(cfg);
            constexpr uint64_t kDrawn = 500 * kMs;
            r.run([&](Pc& pc) {
                pc.cursor_visible = c.cursor_shown;
                bool drawn = false;
                while (pc.now_ns < 3000 * kMs) {
                    if (!drawn && (!later || pc.now_ns >= kDrawn)) {
                        pc.cell(1, 1) = {c.ch, c.attr};
                        ++pc.screen_version;
                        drawn = true;
                    }
                    pc.KEYPRESSED();
                }
            });
            // Since when the cell shows, and the phases shown after that.
            uint64_t since = 0;
            for (const auto& s : r.fe.shown)
                if (s.d.row1 > s.d.row0) since = s.at - r.fe.origin();
            std::vector<uint64_t> phases;
            for (const auto& s : r.fe.shown)
                if (s.d.look && !s.d.all && s.d.row1 == s.d.row0 && s.at - r.fe.origin() > since)
                    phases.push_back(s.at - r.fe.origin());
            EXPECT_EQ(r.fe.spins, 0) << c.what;
            if (c.half == 0) {
                EXPECT_TRUE(phases.empty()) << c.what;
                // The change drawn later brings back the short sleeps for a while.
                EXPECT_LE(r.fe.slept.size(), later ? 28u : 20u) << c.what;
                continue;
            }
            // Every phase in the three seconds from then on, each shown at its very moment.
            if (later && !(Cell{c.ch, c.attr} == Cell{})) {
                EXPECT_GE(since, kDrawn) << c.what;
            }
            const uint64_t first = since / c.half + 1;
            ASSERT_EQ(phases.size(), 3000 * kMs / c.half - first + 1) << c.what;
            for (std::size_t i = 0; i < phases.size(); ++i)
                EXPECT_EQ(phases[i], (first + i) * c.half) << c.what << " phase " << i;
        }
}

// A host that shows the phases by itself (a display server with its own clock) is not woken
// for them; once it gives them back, the loop wakes at each one again, from the next.
TEST(Pacer, HostShowingThePhasesIsNotWokenForThem) {
    PaceConfig cfg;
    cfg.cursor = true;
    Rig r(cfg);
    constexpr uint64_t kTake = 1000 * kMs, kGive = 2000 * kMs, kEnd = 3000 * kMs;
    r.run([&](Pc& pc) {
        pc.cursor_visible = true;
        pc.cell(1, 1) = {'A', 0x8F};
        ++pc.screen_version;
        bool taken = false, given = false;
        while (pc.now_ns < kEnd) {
            if (!taken && pc.now_ns >= kTake) r.fe.shows_phases(pc, taken = true);
            if (!given && pc.now_ns >= kGive) r.fe.shows_phases(pc, !(given = true));
            pc.KEYPRESSED();
        }
    });
    std::vector<uint64_t> phases;
    for (const auto& s : r.fe.shown)
        if (s.d.look && !s.d.all) phases.push_back(s.at - r.fe.origin());
    auto in = [&](uint64_t from, uint64_t to) {
        return std::count_if(phases.begin(), phases.end(),
                             [&](uint64_t t) { return t > from && t < to; });
    };
    EXPECT_EQ(in(0, kTake), static_cast<long>(kTake / kCursorHalfNs));
    EXPECT_EQ(in(kTake + kCursorHalfNs, kGive), 0);
    EXPECT_EQ(in(kGive, kEnd), static_cast<long>(kEnd / kCursorHalfNs - kGive / kCursorHalfNs));
    for (uint64_t t : phases) {
        if (t > kGive) {
            EXPECT_EQ(t % kCursorHalfNs, 0u) << t;
        }
    }
    // Meanwhile the polling loop sleeps its long sleeps: a few wakes a second, not nine.
    auto wakes = std::count_if(r.fe.slept.begin(), r.fe.slept.end(), [&](const auto& s) {
        return s.at - r.fe.origin() > kTake + kCursorHalfNs && s.at - r.fe.origin() < kGive;
    });
    EXPECT_LE(wakes, 6);
    EXPECT_EQ(r.fe.spins, 0);
}

// A pixel animation that changes at every step of 2 ms (the screensaver's squares) wakes the
// loop once a frame, not at each step, and each frame shows the steps since the last.
TEST(Pacer, SteadyPixelAnimationWakesOnceAFrame) {
    for (uint64_t frame : {uint64_t{16'666'667}, 50 * kMs}) {
        PaceConfig cfg;
        cfg.pixel_frame_ns = frame;
        Rig r(cfg);
        r.run([&](Pc& pc) {
            pc.INITGRAPH();
            for (int step = 0; pc.now_ns < 3000 * kMs; ++step) {
                pc.KEYPRESSED();
                for (int y = 0; y < 250; ++y) pc.PUTPIXEL(step % 640, y, 1 + step % 15);
            }
            throw RunEnd{0};
        });
        const double seconds = static_cast<double>(r.fe.now - kStart) / 1e9;
        const double per_second = 1e9 / static_cast<double>(frame);
        EXPECT_EQ(r.fe.spins, 0) << frame;
        EXPECT_LE(static_cast<double>(r.fe.slept.size()) / seconds, per_second + 2) << frame;
        EXPECT_GE(static_cast<double>(r.fe.shown.size()) / seconds, 0.9 * per_second) << frame;
        for (std::size_t i = 2; i < r.fe.shown.size(); ++i)
            EXPECT_GE(r.fe.shown[i].at - r.fe.shown[i - 1].at, frame) << frame << " picture " << i;
    }
}

// Changes at a regular rhythm (a cannonball's steps, every 2001st tick) show at their moment
// at a few wakes for each, however long the loop would sleep otherwise.
TEST(Pacer, RegularChangesShowOnTime) {
    Rig r;
    std::vector<uint64_t> moved; // the emulated moments of the steps
    r.run([&](Pc& pc) {
        for (long t = 1; pc.now_ns < 5000 * kMs; ++t) {
            tick(pc);
            if (t % 2001 == 0) {
                pc.GOTOXY(2 + static_cast<int>(moved.size() % 70), 5);
                pc.WRITE('*');
                moved.push_back(pc.now_ns);
            }
        }
        throw RunEnd{0};
    });
    ASSERT_GE(moved.size(), 40u);
    std::size_t s = 0;
    int late = 0;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        uint64_t due = kStart + moved[i];
        while (s < r.fe.shown.size() && r.fe.shown[s].at < due) ++s;
        ASSERT_LT(s, r.fe.shown.size()) << "step " << i;
        // After the rhythm is learnt (three steps), each shows within 3 ms of its moment.
        if (i >= 3 && r.fe.shown[s].at > due + 3 * kMs) ++late;
    }
    EXPECT_EQ(late, 0);
    double seconds = static_cast<double>(r.fe.now - kStart) / 1e9;
    EXPECT_LE(static_cast<double>(r.fe.slept.size()) / seconds, 15.0);
    EXPECT_EQ(r.fe.spins, 0);
}

// On a machine too slow for the program (it takes longer than its emulated time), a program
// that neither polls nor waits for a key is always behind real time and never sleeps; its
// frames still show at about the frame rate, and a key typed meanwhile is read at once and
// goes in at the emulated moment it arrived.
TEST(Pacer, SlowMachineStillShowsFramesAndReadsKeys) {
    Rig r;
    const PaceConfig c;
    const uint64_t key_at = kStart + 700 * kMs;
    r.fe.arrivals = {{key_at, 'k'}};
    bool taken = false;
    r.run([&](Pc& pc) {
        for (int frame = 0; frame < 100; ++frame) {
            for (int call = 0; call < 1000; ++call) {
                r.fe.now += 20'000; // each call takes twice its emulated time
                pc.GOTOXY(1, 2);
            }
            pc.GOTOXY(1, 1);
            pc.WRITE(static_cast<uint8_t>('a' + frame % 26));
            pc.DELAY(5);
        }
        if (pc.KEYPRESSED()) {
            taken = true;
            pc.GOTOXY(1, 1);
            pc.WRITE(pc.READKEY());
            pc.READKEY();
        }
        throw RunEnd{0};
    });
    // 2 s of real time: a picture about every frame period, not none until the end.
    const double seconds = static_cast<double>(r.fe.now - kStart) / 1e9;
    EXPECT_GE(static_cast<double>(r.fe.shown.size()),
              0.5 * seconds * 1e9 / static_cast<double>(c.frame_ns));
    for (std::size_t i = 1; i < r.fe.shown.size(); ++i)
        EXPECT_LE(r.fe.shown[i].at - r.fe.shown[i - 1].at, 2 * c.frame_ns + 20 * kMs) << i;
    ASSERT_EQ(r.fe.delivered_ms.size(), 1u);
    EXPECT_GE(r.fe.delivered_ms[0] * kMs, Rig::emul(key_at));
    EXPECT_LE(r.fe.delivered_ms[0] * kMs, Rig::emul(key_at) + 2 * c.frame_ns);
    EXPECT_TRUE(taken);
    auto k = std::find_if(r.fe.shown.begin(), r.fe.shown.end(),
                          [](const FakeHost::Shown& s) { return s.first == 'k'; });
    EXPECT_NE(k, r.fe.shown.end());
}

} // namespace
} // namespace plat
