// The pacing loop's own cost while a polling program catches up on emulated time at native
// speed (it slept, and the screen shows nothing new): a tick of the game standing still, with
// the loop's looks at the clock and the screen, beside the same tick on a PC with no front-end
// work at all, the floor.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/realtime/pacer.hpp"
#include "platform/realtime/session.hpp"

using namespace plat;

namespace {

// The tick of a figure standing still: a poll, its cell, its colour, its glyph.
inline void tick(Pc& pc) {
    pc.KEYPRESSED();
    pc.GOTOXY(5, 22);
    pc.TEXTCOLOR(14);
    pc.WRITE(1);
}

// Nothing to do at any call: the PC alone.
struct Idle final : Frontend {
    void attach(Pc& pc) override {
        pc.next_sync_ns = UINT64_MAX;
        poll_due_ns = UINT64_MAX;
    }
    void on_time(Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }
    void on_wait(Pc&, Wait) override {}
    void need_key(Pc&) override {}
};

// A host whose real time runs lag_ns ahead of the program's time, always: from the start
// in step; with a lag of 100 ms the loop catches up for ever. The real clock is read as a
// host reads it, and nothing arrives.
struct Behind final : PacedFrontend {
    Behind() : PacedFrontend(PaceConfig{}) {}
    Pc* pc = nullptr;
    uint64_t lag_ns = 0;
    uint64_t real_ns() override {
        benchmark::DoNotOptimize(mono_ns());
        return 1'000'000'000 + (pc ? pc->now_ns : 0) + lag_ns;
    }
    void wait(Pc&, uint64_t) override {}
    void present(Pc&, const Damage&) override {}
};

// The same with a cannonball: every 2000 ticks it moves a cell left along row 10.
inline void tick_ball(Pc& pc) {
    static int n = 0, x = 79;
    tick(pc);
    if (++n < 2000) return;
    n = 0;
    pc.GOTOXY(x, 10);
    pc.WRITE(' ');
    x = x > 2 ? x - 1 : 79;
    pc.GOTOXY(x, 10);
    pc.WRITE('*');
}

// The pause's, the title's and the editor's loops: a poll alone.
inline void poll(Pc& pc) {
    pc.KEYPRESSED();
}

template <void (*Step)(Pc&)> void floor(benchmark::State& state) {
    auto pc = std::make_unique<Pc>();
    Idle fe;
    pc->fe = &fe;
    fe.attach(*pc);
    for (auto _ : state) Step(*pc);
    state.SetItemsProcessed(state.iterations());
}

template <void (*Step)(Pc&)> void catching_up(benchmark::State& state) {
    auto pc = std::make_unique<Pc>();
    Behind fe;
    fe.pc = pc.get();
    pc->fe = &fe;
    fe.attach(*pc);
    fe.lag_ns = 100'000'000;
    for (auto _ : state) Step(*pc);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(floor<tick>)->Name("tick_floor");
BENCHMARK(catching_up<tick>)->Name("tick_catching_up");
BENCHMARK(floor<tick_ball>)->Name("tick_ball_floor");
BENCHMARK(catching_up<tick_ball>)->Name("tick_ball_catching_up");
BENCHMARK(floor<poll>)->Name("poll_floor");
BENCHMARK(catching_up<poll>)->Name("poll_catching_up");

} // namespace
