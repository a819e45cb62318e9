// Line input allocates nothing, however long the line: a password typed in a tick and the
// death screen's hidden line. Counted by replacing the global operator new of this test
// program (the play engine's own test holds the other kinds of tick).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "fuzz/arnes/arnes.hpp"
#include "game/play/juego.hpp"
#include "tests/support/reservas.hpp"

namespace {

struct Caso {
    const char* nombre;
    bool muerte; // the death screen instead of a tick
    int largo;   // characters typed before Enter
};

void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nombre;
}

class LineaLarga : public ::testing::TestWithParam<Caso> {};

TEST_P(LineaLarga, AllocatesNothing) {
    const Caso& c = GetParam();
    static plat::Pc pc; // built before counting; large
    static quimbaro::Juego g(pc);
    arnes::Teclas fe;
    const std::string teclas = std::string(c.muerte ? "" : "c") + std::string(c.largo, '7') + "\r";
    fe.bytes = teclas;
    pc.fe = &fe;
    g.X = 5, g.Y = 5, g.AA = 3, g.Z3 = 0;
    g.F = c.muerte ? -1 : 1;
    const long antes = g_reservas.load();
    if (c.muerte)
        quimbaro::PERD(g);
    else
        quimbaro::DOS(g);
    EXPECT_EQ(g_reservas.load() - antes, 0);
    EXPECT_EQ(fe.pos, teclas.size()) << "every key was read";
}

INSTANTIATE_TEST_SUITE_P(Casos, LineaLarga,
                         ::testing::Values(Caso{"DeathLineOf6", true, 6},
                                           Caso{"PasswordOf40", false, 40},
                                           Caso{"PasswordOf255", false, 255},
                                           Caso{"DeathLineOf40", true, 40}),
                         [](const auto& i) { return std::string(i.param.nombre); });

// The counter does count.
TEST(Contador, SeesAnAllocation) {
    const long antes = g_reservas.load();
    auto* s = new std::string(100, 'x');
    EXPECT_GE(g_reservas.load() - antes, 2);
    delete s;
}

} // namespace
