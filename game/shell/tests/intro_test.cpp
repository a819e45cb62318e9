// The intro: what a frame draws on the pixel screen, and how the keys walk and turn.
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "game/shell/arranque.hpp"
#include "game/shell/campana.hpp"
#include "game/shell/tests/teclado_prueba.hpp"
#include "platform/headless/headless.hpp"
#include "platform/headless/snapshot.hpp"

namespace {

using quimbaro::Juego;

struct IntroTest : ::testing::Test {
    plat::Pc pc;
    prueba::TecladoPrueba fe{pc};
    Juego g{pc};

    uint8_t pixel(int x, int y) const { return pc.pixels[y * plat::kGfxW + x]; }

    // Puts the viewer somewhere and every object but one far behind it, out of view.
    void solo(int num, int ox, int oy, double px, double py, double ang) {
        quimbaro::CAMPO(g);
        g.POSX = px, g.POSY = py, g.ANG = ang;
        const double rad = ang / 57.29577951308232;
        for (int n = 1; n <= 44; ++n) {
            g.MALO1[n] = static_cast<int16_t>(std::lround(px - 500 * std::cos(rad)));
            g.MALO2[n] = static_cast<int16_t>(std::lround(py - 500 * std::sin(rad)));
        }
        g.MALO1[num] = static_cast<int16_t>(ox);
        g.MALO2[num] = static_cast<int16_t>(oy);
    }
};

// ---------------------------------------------------------------- set-up

TEST_F(IntroTest, SetUpPlacesPillarsInTheFieldPostsAtTheCornersAndTheViewerAt100) {
    quimbaro::CAMPO(g);
    EXPECT_TRUE(pc.graphics);
    for (int n = 1; n <= 40; ++n) {
        EXPECT_GE(g.MALO1[n], 1);
        EXPECT_LE(g.MALO1[n], 960);
        EXPECT_GE(g.MALO2[n], 1);
        EXPECT_LE(g.MALO2[n], 1280);
    }
    const int esquinas[4][2] = {{1, 1}, {960, 1}, {960, 1280}, {1, 1280}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.MALO1[41 + i], esquinas[i][0]);
        EXPECT_EQ(g.MALO2[41 + i], esquinas[i][1]);
    }
    for (int n = 1; n <= 44; ++n) {
        EXPECT_EQ(g.DIST[n], 1.0);
        EXPECT_EQ(g.PANT[n], 1.0);
    }
    EXPECT_EQ(g.POSX, 100);
    EXPECT_EQ(g.POSY, 100);
    EXPECT_EQ(g.ANG, 0);
}

TEST_F(IntroTest, PillarsArePlacedAnewOnEachRun) {
    plat::Pc otro;
    prueba::TecladoPrueba fe2{otro};
    Juego g2{otro};
    pc.session_seed = 1;
    otro.session_seed = 2;
    quimbaro::CAMPO(g);
    quimbaro::CAMPO(g2);
    int iguales = 0;
    for (int n = 1; n <= 40; ++n) iguales += g.MALO1[n] == g2.MALO1[n] && g.MALO2[n] == g2.MALO2[n];
    EXPECT_LT(iguales, 40);
}

// ---------------------------------------------------------------- one frame on the pixels

struct Objeto {
    const char* nombre;
    int num; // 1..40 a pillar, 41..44 a post
    int ox, oy;
    double px, py, ang;
    int columna, radio;
};

struct VistaTest : IntroTest, ::testing::WithParamInterface<Objeto> {};

// The expected shape is drawn by a second machine's own CIRCLE or LINE.
TEST_P(VistaTest, DrawnAtItsBearingRadius1000OverDistance) {
    const Objeto& o = GetParam();
    solo(o.num, o.ox, o.oy, o.px, o.py, o.ang);
    quimbaro::VISTA(g);
    quimbaro::VISTA(g); // the first frame's erase of the posts cuts column 321
    EXPECT_EQ(g.RAD[o.num], o.radio);

    plat::Pc ref;
    plat::NullFrontend nulo;
    ref.fe = &nulo;
    ref.INITGRAPH();
    const bool pilar = o.num <= 40;
    ref.SETCOLOR(pilar ? 1 : 4);
    if (pilar)
        ref.CIRCLE(o.columna, 240, o.radio);
    else
        ref.LINE(o.columna, 240 - o.radio, o.columna, 240 + o.radio);

    const int m = o.radio + 4;
    int dibujados = 0;
    for (int y = 240 - m; y <= 240 + m; ++y)
        for (int x = std::max(0, o.columna - m); x <= std::min(639, o.columna + m); ++x) {
            ASSERT_EQ(pixel(x, y), ref.pixels[y * plat::kGfxW + x]) << "at " << x << "," << y;
            dibujados += pixel(x, y) != 0;
        }
    EXPECT_GT(dibujados, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Objetos, VistaTest,
    ::testing::Values(
        // Straight ahead, level with the viewer in y: the geometry gives bearing 0.
        Objeto{"AheadLevelInY", 1, 300, 100, 100, 100, 0, 320, 5},
        // Level in x: DIF1 becomes 1, so the distance is a little over 200.
        Objeto{"AheadLevelInX", 1, 100, 300, 100, 100, 90, 320, 4},
        Objeto{"LevelInXTenDegreesLeft", 1, 100, 300, 100, 100, 80, 267, 4},
        Objeto{"BothGreater", 1, 200, 200, 100, 100, 10, 134, 7},
        Objeto{"GreaterXLessY", 1, 200, 0, 100, 100, 10, 613, 7},
        Objeto{"LessXGreaterY", 1, 200, 200, 300, 100, 170, 506, 7},
        Objeto{"BothLess", 1, 200, 200, 300, 300, -170, 134, 7},
        Objeto{"FarAwayIsOnePixel", 1, 1200, 100, 100, 100, 0, 320, 0},
        Objeto{"PostAheadIsAVerticalLine", 41, 400, 100, 100, 100, 0, 320, 3},
        Objeto{"PostToTheRight", 43, 200, 0, 100, 100, 10, 613, 7}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

// In the first frame every object's erase uses radius 1000 at column 321; for a post that
// is a black line down the whole screen, drawn over the shapes of the objects before it.
TEST_F(IntroTest, FirstFramePostErasesCutColumn321) {
    solo(1, 300, 100, 100, 100, 0); // a circle of radius 5 around column 320
    quimbaro::VISTA(g);
    EXPECT_EQ(pixel(320, 235), 1);
    EXPECT_EQ(pixel(321, 235), 0);
    quimbaro::VISTA(g);
    EXPECT_EQ(pixel(321, 235), 1);
}

TEST_F(IntroTest, NextFrameErasesTheShapeWhereTheLastFrameDrewIt) {
    solo(1, 300, 100, 100, 100, 0);
    quimbaro::VISTA(g);
    ASSERT_EQ(pixel(325, 240), 1); // the circle of radius 5 at column 320
    g.ANG = 10;                    // the pillar moves 53 pixels to the right
    quimbaro::VISTA(g);
    EXPECT_EQ(pixel(325, 240), 0);
    EXPECT_EQ(pixel(320 + 53 + 5, 240), 1);
}

TEST_F(IntroTest, ViewerLeavesAGreenTrackOnAHalfScaleMapWithYAcross) {
    solo(1, 300, 100, 301.7, 151.2, 0);
    quimbaro::VISTA(g);
    EXPECT_EQ(pixel(75, 150), 2);
}

TEST_F(IntroTest, RadiusOfAnObjectUnderTheViewerIsCappedAt16Bits) {
    solo(1, 100, 100, 100 + 1e-9, 100, 0);
    quimbaro::VISTA(g);
    EXPECT_EQ(g.RAD[1], 32767);
    quimbaro::VISTA(g); // erases with the capped radius too
    EXPECT_EQ(g.RAD[1], 32767);
}

// ---------------------------------------------------------------- the key passes

struct Pasada {
    const char* nombre;
    const char* en_espera;               // keys already typed when the passes start
    std::vector<std::string> al_esperar; // keys typed while the second pass waits
    uint8_t g;                           // the key left in G
    int quedan;                          // keys left waiting
};

struct PasadaTest : IntroTest, ::testing::WithParamInterface<Pasada> {};

TEST_P(PasadaTest, LastKeyOfPassTwoIsTheFramesKey) {
    const Pasada& p = GetParam();
    quimbaro::CAMPO(g);
    prueba::en_espera(pc, p.en_espera);
    for (const auto& s : p.al_esperar) fe.luego(s);
    quimbaro::ANDAR(g);
    EXPECT_EQ(g.G, p.g);
    EXPECT_EQ(pc.key_count, p.quedan);
    EXPECT_TRUE(fe.all_in());
}

INSTANTIATE_TEST_SUITE_P(
    Teclas, PasadaTest,
    ::testing::Values(
        // A space typed while the frame waits ends the intro.
        Pasada{"SpaceWhileWaiting", "", {" "}, ' ', 0},
        // A space in the first pass is replaced: the second pass always reads again.
        Pasada{"SpaceInFirstPassIsReplaced", " ", {"x"}, 'x', 0},
        Pasada{"SpaceFirstInSecondPassIsReplaced", "x ", {"y"}, 'y', 0},
        // With a third key waiting, the second pass does not wait: its space stays.
        Pasada{"SpaceInSecondPassWithAKeyBehind", "x y", {}, ' ', 1},
        Pasada{"TwoSpacesThenALetter", "  ", {"z"}, 'z', 0}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST_F(IntroTest, IntroEndsOnASpaceAndLeavesTextModeWithGASpace) {
    fe.luego("H").luego(" ").luego(" ");
    quimbaro::INTRO(g);
    EXPECT_FALSE(pc.graphics);
    EXPECT_EQ(g.G, ' ');
    EXPECT_EQ(fe.pendientes(), 1u); // the second frame ended on the first space
}

TEST_F(IntroTest, WithoutAKeyTheFirstFrameStays) {
    EXPECT_THROW(quimbaro::INTRO(g), plat::RunEnd);
    EXPECT_TRUE(pc.graphics);
    EXPECT_EQ(pixel(50, 50), 2); // the first frame was drawn
}

TEST_F(IntroTest, ArrowMovesInTheNextFramesFirstPass) {
    quimbaro::CAMPO(g);
    fe.luego_ext('H').luego("x");
    quimbaro::ANDAR(g); // the arrow's 0 ends the frame
    EXPECT_EQ(g.G, 0);
    EXPECT_EQ(g.POSX, 100);
    EXPECT_TRUE(pc.key_waiting());
    quimbaro::ANDAR(g); // its scan code moves the viewer, then the frame waits again
    EXPECT_EQ(g.G, 'x');
    EXPECT_DOUBLE_EQ(g.POSX, 101);
}

struct Paso {
    const char* nombre;
    double px, py, ang;
    const char* teclas; // read in the first pass and at the second pass's wait
    double ex, ey, eang;
};

struct PasoTest : IntroTest, ::testing::WithParamInterface<Paso> {};

TEST_P(PasoTest, KeysWalkAndTurnTheViewer) {
    const Paso& p = GetParam();
    quimbaro::CAMPO(g);
    g.POSX = p.px, g.POSY = p.py, g.ANG = p.ang;
    prueba::en_espera(pc, std::string(1, p.teclas[0]));
    fe.luego(std::string(1, p.teclas[1]));
    quimbaro::ANDAR(g);
    EXPECT_NEAR(g.POSX, p.ex, 1e-6);
    EXPECT_NEAR(g.POSY, p.ey, 1e-6);
    EXPECT_EQ(g.ANG, p.eang);
}

INSTANTIATE_TEST_SUITE_P(
    Teclas, PasoTest,
    ::testing::Values(Paso{"ForwardAtHeading0", 100, 100, 0, "Hx", 101, 100, 0},
                      Paso{"ForwardAtHeading90", 100, 100, 90, "Hx", 100, 101, 90},
                      Paso{"BackAtHeading0", 100, 100, 0, "Px", 99, 100, 0},
                      Paso{"TwoStepsInOneFrame", 100, 100, 0, "HH", 102, 100, 0},
                      Paso{"LeftTurnsUp", 100, 100, 0, "Kx", 100, 100, 1},
                      Paso{"RightTurnsDown", 100, 100, 0, "Mx", 100, 100, -1},
                      Paso{"LowerCaseLettersDoNothing", 100, 100, 0, "hk", 100, 100, 0},
                      // 181 becomes -179 in the same pass.
                      Paso{"LeftAt180Wraps", 100, 100, 180, "Kx", 100, 100, -179},
                      // -181 becomes 179 in the next pass.
                      Paso{"RightAtMinus180WrapsNextPass", 100, 100, -180, "Mx", 100, 100, 179},
                      Paso{"RightAtMinus180InLastPassStays", 100, 100, -180, "xM", 100, 100, -181},
                      Paso{"PastXMaxIsPulledBack", 958.5, 100, 0, "Hx", 958.5, 100, 0},
                      Paso{"PastXMinIsPulledBack", 1.5, 100, 180, "Hx", 1.5, 100, 180},
                      Paso{"PastYMaxIsPulledBack", 100, 1278.5, 90, "Hx", 100, 1278.5, 90},
                      // The pull-back runs in both passes, whatever the key.
                      Paso{"PullBackRunsInEveryPass", 959.5, 1279.5, 0, "xx", 958.5, 1278.5, 0},
                      Paso{"PastYMinIsPulledBack", 100, 1.2, -90, "Hx", 100, 1.2, -90}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

TEST_F(IntroTest, MinusOneEightyOneIsDrawnThenWrapsInTheNextFirstPass) {
    quimbaro::CAMPO(g);
    g.ANG = -180;
    fe.luego("M").luego("x");
    quimbaro::ANDAR(g);
    EXPECT_EQ(g.ANG, -181);
    quimbaro::ANDAR(g);
    EXPECT_EQ(g.ANG, 179);
}

// ---------------------------------------------------------------- headless snapshot

// The game started headless with no keys stops at its first frame, and the run's last
// snapshot is a picture of it: shapes mirrored about the horizon, and the viewer's dot.
TEST(IntroSnapshot, FirstFrameSnapshotShowsPillarsAndPostsAboutTheHorizon) {
    prueba::Carpeta carpeta;
    plat::Pc pc;
    plat::Options o;
    o.headless = true;
    o.out_file = "vista.txt";
    o.seed = 7;
    std::string error;
    auto fe = plat::make_headless("", o, pc, error);
    ASSERT_TRUE(fe) << error;
    Juego g(pc);
    int code = 0;
    try {
        quimbaro::PROGRAMA(g);
    } catch (const plat::RunEnd& e) {
        code = e.code;
    }
    fe->finish(pc, code);

    const std::string texto = prueba::leer("vista.txt");
    ASSERT_NE(texto.find("mode=graphics 640x480 png=vista-1.png"), std::string::npos) << texto;
    ASSERT_TRUE(plat::write_png("esperada.png", plat::pixel_screen(pc), error)) << error;
    EXPECT_EQ(prueba::leer("vista-1.png"), prueba::leer("esperada.png"));

    auto pixel = [&](int x, int y) { return pc.pixels[y * plat::kGfxW + x]; };
    int cuenta[16] = {};
    for (int y = 0; y < plat::kGfxH; ++y)
        for (int x = 0; x < plat::kGfxW; ++x) {
            ++cuenta[pixel(x, y)];
            if (y == 0 || pixel(x, y) == 2 || pixel(x, 480 - y) == 2) continue;
            ASSERT_EQ(pixel(x, y), pixel(x, 480 - y)) << x << "," << y;
        }
    EXPECT_GT(cuenta[1], 0); // pillars
    EXPECT_GT(cuenta[4], 0); // the corner posts ahead
    EXPECT_EQ(cuenta[2], 1); // one step of the track so far
    EXPECT_EQ(pixel(50, 50), 2);
    EXPECT_EQ(cuenta[0] + cuenta[1] + cuenta[2] + cuenta[4], plat::kGfxW * plat::kGfxH);
}

} // namespace
