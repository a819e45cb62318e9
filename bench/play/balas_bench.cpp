// The cannonball step is the game's clock and runs up to 1300 times in a row in every wait:
// a step that moves nothing must stay a counter, a comparison and the hit test.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/play/juego.hpp"

namespace {

using quimbaro::Juego;

struct Maquina {
    plat::NullFrontend fe;
    std::unique_ptr<plat::Pc> pc = std::make_unique<plat::Pc>();
    std::unique_ptr<Juego> g;
    explicit Maquina(int balas) {
        pc->fe = &fe;
        g = std::make_unique<Juego>(*pc);
        // Balls spread over rows 2 to 11, the figure standing clear of them.
        for (int i = 1; i <= balas; ++i) {
            g->Z1[i] = static_cast<int16_t>(10 + i);
            g->Z2[i] = static_cast<int16_t>(2 + i % 10);
        }
        g->Z3 = static_cast<int16_t>(balas);
        g->X = 5;
        g->Y = 20;
        g->F = static_cast<int16_t>(balas + 1);
        for (int x = 1; x <= quimbaro::kCols; ++x) g->Q[x][21] = quimbaro::kPared;
        for (int i = 1; i <= balas; ++i) g->Q[79][g->Z2[i]] = quimbaro::kCanon;
    }
};

// Steps that move nothing: the timer is far from its 2001st step.
void BM_BalasSinMover(benchmark::State& state) {
    Maquina m(static_cast<int>(state.range(0)));
    Juego& g = *m.g;
    for (auto _ : state) {
        if (g.Z4 > 0) g.Z4 = -2'000'000'000; // never reached while timing: about 2e9 steps
        quimbaro::BALAS(g);
    }
    benchmark::DoNotOptimize(g.F);
}
BENCHMARK(BM_BalasSinMover)->Arg(0)->Arg(10)->Arg(50);

// Steps at the game's own pace: every 2001st moves and draws the balls.
void BM_BalasAlRitmo(benchmark::State& state) {
    Maquina m(static_cast<int>(state.range(0)));
    Juego& g = *m.g;
    for (auto _ : state) quimbaro::BALAS(g);
    benchmark::DoNotOptimize(g.F);
}
BENCHMARK(BM_BalasAlRitmo)->Arg(10)->Arg(50);

// A whole tick without a key: the poll, the eighteen blocks, one step, the redraw, the
// trapdoor test and the end-of-tick tests.
void BM_TickSinTecla(benchmark::State& state) {
    Maquina m(static_cast<int>(state.range(0)));
    Juego& g = *m.g;
    for (auto _ : state) quimbaro::DOS(g);
    benchmark::DoNotOptimize(g.F);
}
BENCHMARK(BM_TickSinTecla)->Arg(0)->Arg(10);

} // namespace

BENCHMARK_MAIN();
