// Pace of the headless front-end: the game polls the keyboard about 20,000 times an emulated
// second, so a poll with nothing due must cost next to nothing.
#include <benchmark/benchmark.h>

#include "platform/headless/headless.hpp"

using namespace plat;

namespace {

std::unique_ptr<Frontend> headless(Pc& pc, const std::string& script) {
    KeyScript s;
    if (parse_key_script(script, s)) return nullptr;
    HeadlessConfig c;
    c.out_file = "/dev/null";
    std::string error;
    return make_headless(std::move(s), c, pc, error);
}

// One keyless game tick: a poll, a cursor move, a colour and one character.
void tick(Pc& pc, int i) {
    if (pc.KEYPRESSED()) pc.READKEY();
    pc.GOTOXY(1 + i % 80, 1 + i % 24);
    pc.TEXTCOLOR(14);
    pc.WRITE('*');
}

void BM_TickWithNothingDue(benchmark::State& state) {
    auto pc = std::make_unique<Pc>();
    auto fe = headless(*pc, "wait:1000000000 a");
    int i = 0;
    for (auto _ : state) tick(*pc, i++);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TickWithNothingDue);

// A whole run: a minute of emulated play, a key every 50 ms, a snapshot every 5 s, then the
// idle end after the script.
void BM_MinuteOfPlay(benchmark::State& state) {
    std::string script;
    for (int k = 0; k < 1200; ++k)
        script += (k % 100 == 0 ? "snap " : "") + std::string("6 wait:50 ");
    long ticks = 0;
    for (auto _ : state) {
        auto pc = std::make_unique<Pc>();
        auto fe = headless(*pc, script);
        try {
            for (int i = 0;; ++i, ++ticks) tick(*pc, i);
        } catch (const RunEnd&) {
            fe->finish(*pc, 3);
        }
    }
    state.counters["ticks_per_run"] =
        benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(ticks);
}
BENCHMARK(BM_MinuteOfPlay)->Unit(benchmark::kMillisecond);

} // namespace
