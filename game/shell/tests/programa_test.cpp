// The game program from its first frame to the first stage.
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "game/shell/campana.hpp"
#include "game/shell/tests/teclado_prueba.hpp"
#include "platform/headless/headless.hpp"

namespace {

using quimbaro::Juego;

struct Arranque {
    const char* nombre;
    const char* titulo;               // the key that ends the title screen
    std::vector<std::string> despues; // keys for the colour choice's later reads
    std::vector<int> colores;         // CF, CM, CP, CA when chosen by hand
};

// An empty folder of its own but for the utility: the game plays its built-in campaign.
struct ProgramaTest : ::testing::Test {
    prueba::Carpeta carpeta;
    plat::Pc pc;
    prueba::TecladoPrueba fe{pc};
    Juego g{pc};

    // The player asked for the utility (--utility), so that its place in the sequence shows.
    ProgramaTest() {
        pc.exec_allowed = true;
        std::ofstream("ncc.exe") << "#!/bin/sh\n";
        ::chmod("ncc.exe", 0755);
    }
};

// Rows 1 to 23 hold the stage: every cell on the background, in one of the four colours.
void etapa_en_colores(const Juego& g) {
    const std::set<int> elegidos = {g.CF, g.CM, g.CP, g.CA};
    EXPECT_EQ(elegidos.size(), 4u);
    std::set<int> vistos;
    for (int y = 1; y <= 23; ++y)
        for (int x = 1; x <= 80; ++x) {
            const uint8_t attr = g.pc.cell(x, y).attr;
            ASSERT_EQ((attr >> 4) & 7, g.CF & 7) << x << "," << y;
            ASSERT_TRUE(elegidos.count(attr & 15)) << x << "," << y;
            vistos.insert(attr & 15);
        }
    EXPECT_TRUE(vistos.count(g.CF));
    EXPECT_TRUE(vistos.count(g.CP));
}

struct ArranqueTest : ProgramaTest, ::testing::WithParamInterface<Arranque> {};

TEST_P(ArranqueTest, StartUpReachesStageOneDrawnInTheChosenColours) {
    const Arranque& a = GetParam();
    fe.luego(" ");         // ends the intro's first frame
    fe.luego(a.titulo, 1); // pressed while the title screen waits
    for (const auto& s : a.despues) fe.luego(s);
    fe.luego("n");       // no instructions
    fe.luego("\x1b", 1); // leave the campaign at once

    bool grafico = true;
    std::string fila1;
    fe.al_ejecutar = [&](plat::Pc& p) {
        grafico = p.graphics;
        fila1 = plat::row_text(p, 1);
    };
    quimbaro::PROGRAMA(g);

    // The utility ran back in text mode, before the title screen.
    ASSERT_EQ(fe.programas.size(), 1u);
    EXPECT_FALSE(grafico);
    EXPECT_EQ(fila1, std::string(80, ' '));
    EXPECT_TRUE(fe.all_in());

    if (!a.colores.empty()) {
        EXPECT_EQ(a.colores, (std::vector<int>{g.CF, g.CM, g.CP, g.CA}));
    }
    etapa_en_colores(g);
}

// The title's key is the background colour, or the computer's choice.
INSTANTIATE_TEST_SUITE_P(Colores, ArranqueTest,
                         ::testing::Values(Arranque{"ByHand", "z", {"ecbz"}, {9, 10, 3, 15}},
                                           Arranque{"ByTheComputer", "d", {"\r"}, {}}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

// The same start-up from a key script, keys typed at the moments a player would.
TEST_F(ProgramaTest, KeyScriptFromTheStartReachesStageOne) {
    plat::Options o;
    o.headless = true;
    o.out_file = "arranque.txt";
    std::string error;
    auto headless = plat::make_headless("wait:200 Space wait:500 a wait:100 e wait:100 c "
                                        "wait:100 b wait:100 z wait:200 n wait:500 Esc",
                                        o, pc, error);
    ASSERT_TRUE(headless) << error;
    quimbaro::PROGRAMA(g);
    EXPECT_EQ((std::vector<int>{g.CF, g.CM, g.CP, g.CA}), (std::vector<int>{1, 10, 3, 15}));
    etapa_en_colores(g);
}

} // namespace
