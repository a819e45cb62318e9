// The pause and its screensaver.
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "game/play/juego.hpp"
#include "game/shell/tests/teclado_prueba.hpp"
#include "platform/headless/headless.hpp"
#include "platform/headless/snapshot.hpp"

namespace {

using quimbaro::Juego;

constexpr long kTurnos = 1000000;
constexpr uint8_t kBloque = 219;

std::vector<int8_t> rejilla(const Juego& g) {
    const int8_t* q = &g.Q[0][0];
    return {q, q + sizeof g.Q};
}

// Row 1 all walls; row 22: start at 1, mystery cells at 5 and 6, the suit at 10, a cannon at
// 20 and water at 30; row 23 all walls.
std::string etapa() {
    std::string s;
    auto fila = [&](std::string f) { s += f + "\r\n"; };
    fila(std::string(79, '2') + "5");
    for (int y = 2; y <= 21; ++y) fila("0");
    std::string f22 = std::string(79, '1') + "4";
    f22[0] = '3', f22[4] = '9', f22[5] = '9', f22[9] = '8', f22[19] = '7', f22[29] = '6';
    fila(f22);
    fila(std::string(79, '2') + "5");
    return s;
}

struct PausaTest : ::testing::Test {
    plat::Pc pc;
    prueba::TecladoPrueba fe{pc};
    Juego g{pc};
    std::string datos = etapa();
    std::vector<std::pair<std::string, std::string_view>> archivos{{"etapa.pas", datos}};

    // The stage as the campaign and a few ticks leave it: suit taken, one mystery cell an
    // opened trapdoor and one a wall, the figure two cells right of the start.
    void SetUp() override {
        pc.overlay = &archivos;
        g.CF = 1, g.CM = 14, g.CP = 7, g.CA = 3;
        g.P[1] = "etapa.pas";
        g.AA = 1;
        pc.TEXTBACKGROUND(g.CF);
        quimbaro::LEEARCHIVO(g);
        quimbaro::IMPRIMETAPA(g);
        quimbaro::ASIGNAR(g);
        g.Q[1][22] = quimbaro::kVacio;  // the set-up empties the start cell
        g.Q[5][22] = quimbaro::kVacio;  // a trapdoor that opened
        g.Q[6][22] = quimbaro::kPared;  // a mystery cell that became a wall
        g.Q[10][22] = quimbaro::kVacio; // the suit, taken
        g.TRAJE = 1;
        g.X = 3, g.Y = 22;
        pc.GOTOXY(10, 22);
        pc.TEXTCOLOR(g.CM);
        pc.WRITE(' ');
        pc.GOTOXY(g.X, g.Y);
        pc.WRITE(1);
    }

    // A pause whose ending key comes at the given empty poll.
    void pausa(long sondeo, const char* tecla = "6") {
        fe.luego(tecla, sondeo);
        g.G = 'p';
        quimbaro::PAUSA(g);
    }
};

TEST_F(PausaTest, UpperCasePDoesNothing) {
    const auto celdas = pc.cells;
    const auto q = rejilla(g);
    pc.push_key('x');
    g.G = 'P';
    quimbaro::PAUSA(g);
    EXPECT_EQ(pc.cells, celdas);
    EXPECT_EQ(rejilla(g), q);
    EXPECT_EQ(pc.key_count, 1);
}

struct Mensaje {
    int cf;
    uint8_t attr; // blinking, colour (CF + 1) mod 16 on CF mod 8
};

struct MensajeTest : PausaTest, ::testing::WithParamInterface<Mensaje> {};

TEST_P(MensajeTest, PauseShowsABlinkingMessageInTheTopLeftCorner) {
    g.CF = static_cast<uint8_t>(GetParam().cf);
    pc.TEXTBACKGROUND(g.CF);
    std::string visto;
    uint8_t attr = 0;
    fe.al_entregar = [&](plat::Pc& p) {
        visto = prueba::texto(p, 1, 1, 16);
        attr = p.cell(1, 1).attr;
    };
    pausa(3);
    EXPECT_EQ(visto, std::string("*** PAUSADO ***") + static_cast<char>(kBloque));
    EXPECT_EQ(attr, GetParam().attr);
}

INSTANTIATE_TEST_SUITE_P(Fondos, MensajeTest,
                         ::testing::Values(Mensaje{0, 0x81}, Mensaje{4, 0xC5}, Mensaje{15, 0xF0}),
                         [](const auto& i) { return "Background" + std::to_string(i.param.cf); });

// A pause ended within 999,999 turns: no graphics, only the message's cells blanked.
TEST_F(PausaTest, ShortPauseBlanksOnlyTheMessageAndLeavesTheKeyWaiting) {
    for (long sondeo : {1L, kTurnos - 1}) {
        SCOPED_TRACE(sondeo);
        const auto celdas = pc.cells;
        const auto q = rejilla(g);
        const uint64_t graficos = pc.gfx_version;
        pausa(sondeo);
        EXPECT_EQ(g.SALV, sondeo);
        EXPECT_EQ(pc.gfx_version, graficos);
        EXPECT_EQ(rejilla(g), q);
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) {
                if (y == 1 && x <= 15) {
                    EXPECT_EQ(pc.cell(x, y).ch, ' ');
                    EXPECT_EQ((pc.cell(x, y).attr >> 4) & 7, g.CF);
                } else {
                    EXPECT_EQ(pc.cell(x, y), celdas[(y - 1) * 80 + (x - 1)]) << x << "," << y;
                }
            }
        ASSERT_TRUE(pc.key_waiting());
        EXPECT_EQ(pc.READKEY(), '6'); // the next tick's key
    }
}

TEST_F(PausaTest, KeyPEndsThePauseAndIsLeftForTheNextTick) {
    pausa(10, "p");
    ASSERT_EQ(pc.key_count, 1);
    EXPECT_EQ(pc.READKEY(), 'p');
}

// Through the tick: the key that ends a pause is read by the next tick.
TEST_F(PausaTest, TickAfterThePauseReadsTheKeyThatEndedIt) {
    g.Z3 = 0; // no cannonballs in the way
    g.F = 1;
    pc.push_key('p');
    fe.luego("6", 50);
    quimbaro::DOS(g); // pauses; "6" ends the pause
    EXPECT_EQ(g.SALV, 50);
    EXPECT_EQ(g.X, 3);
    quimbaro::DOS(g); // walks right
    EXPECT_EQ(g.X, 4);
    EXPECT_FALSE(pc.key_waiting());
}

TEST_F(PausaTest, PEndsThePauseAndPausesAgainAtOnce) {
    g.Z3 = 0;
    g.F = 1;
    pc.push_key('p');
    fe.luego("p", 50).luego("x", 70);
    quimbaro::DOS(g);
    EXPECT_EQ(g.SALV, 50);
    quimbaro::DOS(g); // its key "p" pauses again, until "x"
    EXPECT_EQ(g.SALV, 70);
    ASSERT_TRUE(pc.key_waiting());
    EXPECT_EQ(pc.READKEY(), 'x');
}

// ---------------------------------------------------------------- the screensaver

struct Protector : PausaTest {
    std::vector<uint8_t> pantalla; // the pixels when the key came
    // Runs a pause long enough for the given number of screensaver frames.
    void cuadros(long n) {
        fe.al_entregar = [&](plat::Pc& p) {
            if (p.graphics) pantalla.assign(p.pixels.begin(), p.pixels.end());
        };
        pausa(kTurnos - 1 + n);
    }
    uint8_t pixel(int x, int y) const { return pantalla[static_cast<std::size_t>(y * 640 + x)]; }
};

TEST_F(Protector, StartsOnTheMillionthTurn) {
    cuadros(1);
    EXPECT_EQ(g.SALV, kTurnos);
    ASSERT_FALSE(pantalla.empty());
    EXPECT_FALSE(pc.graphics);
}

// After the first frame only the two squares' leading edges are coloured.
TEST_F(Protector, FirstFramePaintsTheLeadingEdges) {
    cuadros(1);
    auto en_borde = [](int x, int y) {
        return (x == 62 && y >= 1 && y <= 62) || (y == 62 && x >= 1 && x <= 62) ||
               (x == 549 && y >= 229 && y <= 290) || (y == 229 && x >= 549 && x <= 610);
    };
    int coloreados = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint8_t c = pixel(x, y);
            ASSERT_LT(c, 15);
            if (c == 0) continue;
            ASSERT_TRUE(en_borde(x, y)) << x << "," << y;
            ++coloreados;
        }
    EXPECT_GT(coloreados, 4 * 62 * 12 / 15);
}

// Once grown, each square is a 62 x 62 block of stripes: its 61 x 61 pixels and the
// trailing column and row that the next frame blanks.
TEST_F(Protector, SquaresGrowIntoBlocksThatSlideDiagonally) {
    cuadros(70);
    struct Caja {
        int x0, y0;
    } cajas[2] = {{70, 70}, {480, 160}};
    auto dentro = [&](const Caja& c, int x, int y) {
        return x >= c.x0 && x <= c.x0 + 61 && y >= c.y0 && y <= c.y0 + 61;
    };
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (pixel(x, y) != 0) {
                ASSERT_TRUE(dentro(cajas[0], x, y) || dentro(cajas[1], x, y)) << x << "," << y;
            }
    for (const Caja& c : cajas)
        for (int i = 0; i <= 61; ++i) {
            int en_columna = 0, en_fila = 0;
            for (int j = 0; j <= 61; ++j) {
                en_columna += pixel(c.x0 + i, c.y0 + j) != 0;
                en_fila += pixel(c.x0 + j, c.y0 + i) != 0;
            }
            EXPECT_GT(en_columna, 0) << c.x0 << " column " << i;
            EXPECT_GT(en_fila, 0) << c.y0 << " row " << i;
        }
}

struct Giro {
    long cuadros;
    int16_t a3, b3, c3, d3, g3, h3, i3, j3;
};

struct GiroTest : Protector, ::testing::WithParamInterface<Giro> {};

TEST_P(GiroTest, SquaresTurnAtTheScreensEdges) {
    const Giro& e = GetParam();
    cuadros(e.cuadros);
    EXPECT_EQ(std::vector<int>({g.A3, g.B3, g.C3, g.D3, g.G3, g.H3, g.I3, g.J3}),
              std::vector<int>({e.a3, e.b3, e.c3, e.d3, e.g3, e.h3, e.i3, e.j3}));
}

INSTANTIATE_TEST_SUITE_P(
    Bordes, GiroTest,
    ::testing::Values(
        Giro{1, 2, 2, 1, 1, 549, 229, -1, -1},
        // Square 2 turns down when its top edge has reached pixel 1.
        Giro{229, 230, 230, 1, 1, 321, 1, -1, -1}, Giro{230, 231, 231, 1, 1, 320, 2, -1, 1},
        // Square 1 turns up when B3 reaches 419.
        Giro{418, 419, 419, 1, 1, 132, 190, -1, 1}, Giro{419, 420, 418, 1, -1, 131, 191, -1, 1},
        // Square 2 turns right when G3 reaches 1.
        Giro{550, 551, 287, 1, -1, 2, 322, 1, 1},
        // Square 1 turns left when A3 reaches 579.
        Giro{578, 579, 259, 1, -1, 30, 350, 1, 1}, Giro{579, 578, 258, -1, -1, 31, 351, 1, 1}),
    [](const auto& i) { return "Step" + std::to_string(i.param.cuadros); });

struct Traje {
    int16_t traje;
    plat::Cell celda; // what the suit's cell shows after the redraw
};

struct RedibujoTest : Protector, ::testing::WithParamInterface<Traje> {};

TEST_P(RedibujoTest, KeyEndsItAndTheStageIsDrawnAgainFromItsFile) {
    g.TRAJE = GetParam().traje;
    cuadros(5);
    EXPECT_FALSE(pc.graphics);
    // Q as loaded: mystery cells 6, the start 2, the suit 5 even when taken.
    EXPECT_EQ(g.Q[5][22], quimbaro::kMisterio);
    EXPECT_EQ(g.Q[6][22], quimbaro::kMisterio);
    EXPECT_EQ(g.Q[1][22], quimbaro::kInicio);
    EXPECT_EQ(g.Q[10][22], quimbaro::kTraje);
    EXPECT_EQ(g.TRAJE, GetParam().traje);
    EXPECT_EQ(g.X, 3);
    EXPECT_EQ(g.Y, 22);
    EXPECT_EQ(g.K3, 0);

    const uint8_t fondo = static_cast<uint8_t>((g.CF & 7) << 4);
    EXPECT_EQ(pc.cell(1, 22), (plat::Cell{kBloque, static_cast<uint8_t>(fondo | g.CF)}));
    EXPECT_EQ(pc.cell(10, 22), GetParam().celda);
    EXPECT_EQ(pc.cell(5, 22), (plat::Cell{'?', static_cast<uint8_t>(fondo | g.CP)}));
    EXPECT_EQ(pc.cell(20, 22), (plat::Cell{'o', static_cast<uint8_t>(fondo | g.CP)}));
    EXPECT_EQ(pc.cell(30, 22), (plat::Cell{kBloque, static_cast<uint8_t>(fondo | g.CA)}));
    EXPECT_EQ(pc.cell(3, 22).ch, 1); // the figure
    EXPECT_EQ(pc.cell(2, 22), (plat::Cell{kBloque, static_cast<uint8_t>(fondo | g.CF)}));
    // The message area is blank; the rest of the top row is wall again.
    for (int x = 1; x <= 15; ++x) EXPECT_EQ(pc.cell(x, 1).ch, ' ');
    for (int x = 16; x <= 80; ++x)
        EXPECT_EQ(pc.cell(x, 1), (plat::Cell{kBloque, static_cast<uint8_t>(fondo | g.CP)}));
    ASSERT_TRUE(pc.key_waiting());
    EXPECT_EQ(pc.READKEY(), '6');
}

INSTANTIATE_TEST_SUITE_P(Traje, RedibujoTest,
                         ::testing::Values(Traje{1, {' ', 0x1E}}, Traje{0, {'t', 0x17}}),
                         [](const auto& i) {
                             return std::string(i.param.traje ? "SuitTaken" : "SuitLeft");
                         });

// ---------------------------------------------------------------- headless snapshot

// A headless pause with no key: the run ends once its idle time is used up, about a hundred
// frames into the screensaver, and its last snapshot shows the two striped squares.
TEST_F(PausaTest, ScreensaverSnapshotShowsTwoStripedSquares) {
    prueba::Carpeta carpeta;
    plat::Options o;
    o.headless = true;
    o.out_file = "pausa.txt";
    o.idle_ms = 10001; // the pause's million polls, then about a hundred frames
    std::string error;
    auto fe2 = plat::make_headless("", o, pc, error);
    ASSERT_TRUE(fe2) << error;
    g.G = 'p';
    int code = 0;
    try {
        quimbaro::PAUSA(g);
    } catch (const plat::RunEnd& e) {
        code = e.code;
    }
    fe2->finish(pc, code);

    const std::string texto = prueba::leer("pausa.txt");
    ASSERT_NE(texto.find("mode=graphics 640x480 png=pausa-1.png"), std::string::npos) << texto;
    ASSERT_TRUE(plat::write_png("esperada.png", plat::pixel_screen(pc), error)) << error;
    EXPECT_EQ(prueba::leer("pausa-1.png"), prueba::leer("esperada.png"));

    // Square 1 is left of the centre, square 2 right of it; each fills a 62 x 62 box.
    for (int mitad = 0; mitad < 2; ++mitad) {
        int x0 = 640, x1 = -1, y0 = 480, y1 = -1, coloreados = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = mitad * 320; x < mitad * 320 + 320; ++x)
                if (pc.pixels[y * 640 + x] != 0) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x);
                    y0 = std::min(y0, y), y1 = std::max(y1, y);
                    ++coloreados;
                }
        SCOPED_TRACE(mitad);
        EXPECT_EQ(x1 - x0 + 1, 62);
        EXPECT_EQ(y1 - y0 + 1, 62);
        EXPECT_GT(coloreados, 62 * 62 * 12 / 15);
    }
}

} // namespace
