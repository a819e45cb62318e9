// The external utility, the title screen and the instructions.
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "game/shell/arranque.hpp"
#include "game/shell/tests/teclado_prueba.hpp"
#include "platform/cp437.hpp"

namespace {

using plat::operator""_cp;
using prueba::texto;
using quimbaro::Juego;

// Checks three start-up steps one at a time: the optional external program, the title screen and
// the question that leads to the instructions. The tests queue keys on the scripted keyboard or
// push them into the machine's buffer, call one game routine, then look at the text cells, at G
// and at the keys still waiting. A step that only polls needs its key timed by a number of empty
// polls, while one that reads can have its key held until the read.
constexpr uint8_t kBloque = 219;

struct TituloTest : ::testing::Test {
    plat::Pc pc;
    prueba::TecladoPrueba fe{pc};
    Juego g{pc};
};

// ---------------------------------------------------------------- the utility

// Runs each test in a folder of its own, where a utility can be put or left out. The player
// has allowed it (--utility), unless a test says otherwise.
struct UtilidadTest : TituloTest {
    // Makes a fresh folder the current one before the test body runs, so the relative names
    // ncc.exe and hecho land there and go away with it.
    prueba::Carpeta carpeta;
    UtilidadTest() { pc.exec_allowed = true; }
    void utilidad(const std::string& guion) {
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before its mode is changed or it is started.
        std::ofstream("ncc.exe") << guion;
        ::chmod("ncc.exe", 0755);
    }
};

TEST_F(UtilidadTest, NotStartedUnlessThePlayerAllowedIt) {
    utilidad("#!/bin/sh\ntouch hecho\n");
    // Real execution is on so that a wrongly started script would leave its file hecho; the list
    // of programs would record the request as well.
    fe.ejecutar = true;
    pc.exec_allowed = false;
    quimbaro::UTILIDAD(g);
    EXPECT_TRUE(fe.programas.empty());
    EXPECT_FALSE(std::ifstream("hecho").good());
}

TEST_F(UtilidadTest, StartsNccFromTheCurrentFolderWithSetAndTolvAtTheTopLeft) {
    utilidad("#!/bin/sh\n");
    // Moves the cursor off the corner first, so that finding 1,1 at the start proves UTILIDAD put
    // it there.
    pc.GOTOXY(30, 12);
    int x = 0, y = 0;
    // The cursor is sampled at the moment of the start, since it may move again before UTILIDAD
    // returns. The program is only recorded here, not run.
    fe.al_ejecutar = [&](plat::Pc& p) { x = p.cx, y = p.cy; };
    quimbaro::UTILIDAD(g);
    ASSERT_EQ(fe.programas.size(), 1u);
    EXPECT_EQ(fe.programas[0].first, "./ncc.exe");
    EXPECT_EQ(fe.programas[0].second, (std::vector<std::string>{"/set", "tolv"}));
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
}

TEST_F(UtilidadTest, GameWaitsForTheUtilityToEnd) {
    // The delay comes before the write: a game that did not wait would find no file and args would
    // stay empty. The shell's printf reuses its format for each argument, which gives one bar
    // after each.
    utilidad("#!/bin/sh\nsleep 0.2\nprintf '%s|' \"$@\" > hecho\n");
    fe.ejecutar = true;
    quimbaro::UTILIDAD(g);
    std::ifstream hecho("hecho");
    std::string args;
    std::getline(hecho, args);
    EXPECT_EQ(args, "/set|tolv|");
}

TEST_F(UtilidadTest, WithoutAUtilityNothingHappensAndNothingIsShown) {
    const auto celdas = pc.cells;
    quimbaro::UTILIDAD(g);
    EXPECT_TRUE(fe.programas.empty());
    EXPECT_EQ(pc.cells, celdas);
}

TEST_F(UtilidadTest, AFailingUtilityIsIgnored) {
    utilidad("#!/bin/sh\nexit 3\n");
    fe.ejecutar = true;
    const auto celdas = pc.cells;
    quimbaro::UTILIDAD(g);
    EXPECT_EQ(pc.cells, celdas);
}

// ---------------------------------------------------------------- the title screen

TEST_F(TituloTest, TitleScreenShowsTitleBannerVersionAndBlinkingPrompt) {
    // The title polls without reading, so a group left at the default, which waits for a read,
    // would not come; this one is due after one empty poll.
    fe.luego("x", 1);
    quimbaro::TITULO(g);
    EXPECT_EQ(texto(pc, 1, 1, 14), "Quimbaro v1.1 ");
    EXPECT_EQ(pc.cell(1, 1).attr, 0x02);
    EXPECT_EQ(texto(pc, 2), std::string(80, ' '));
    for (int y = 3; y <= 13; ++y) {
        int bloques = 0;
        for (int x = 1; x <= 80; ++x) {
            const plat::Cell& c = pc.cell(x, y);
            // The version text takes 11 cells, columns 50 to 60, inside the banner's last row;
            // they are skipped here and checked below.
            if (y == 13 && x >= 50 && x <= 60) continue; // the version text
            ASSERT_TRUE(c.ch == ' ' || c.ch == kBloque) << x << "," << y;
            if (c.ch == kBloque) {
                ++bloques;
                EXPECT_LE(x, 77);
                EXPECT_EQ(c.attr, 0x02);
            }
        }
        EXPECT_GT(bloques, 0) << "row " << y;
    }
    EXPECT_EQ(texto(pc, 13, 50, 61), std::string("Versión 1.1"_cp) + " ");
    EXPECT_EQ(pc.cell(50, 13).attr, 0x04);
    EXPECT_EQ(texto(pc, 23, 1, 40), "Presione cualquier tecla para continuar ");
    // 0x84 is the blink bit 0x80 plus red, 4, on black.
    EXPECT_EQ(pc.cell(1, 23).attr, 0x84);
}

// The key must survive the title because the colour choice that follows takes it as its first
// answer.
TEST_F(TituloTest, TitleKeyIsLeftWaiting) {
    fe.luego("n", 5);
    quimbaro::TITULO(g);
    ASSERT_TRUE(pc.key_waiting());
    EXPECT_EQ(pc.READKEY(), 'n');
}

TEST_F(TituloTest, TitleClearsToBlack) {
    // A red background beforehand would leave 0x40 under the mask 0x70 if the title did not clear
    // as far as the last cell.
    pc.TEXTBACKGROUND(4);
    pc.CLRSCR();
    fe.luego("x", 1);
    quimbaro::TITULO(g);
    EXPECT_EQ(pc.cell(80, 25).attr & 0x70, 0);
}

// ---------------------------------------------------------------- instructions

// The thirteen lines with the lengths the game's text must have.
const std::pair<std::string_view, std::size_t> kLineas[13] = {
    {"Este juego se trata de llegar al final de la etapa saltando, avanzando, "_cp, 72},
    {"retrocediendo, etc...Tú puedes avanzar apretando \"6\" en el teclado de "_cp, 70},
    {"la derecha. Puedes retroceder con el \"4\". Puedes saltar hacia adelante"_cp, 70},
    {"con el \"9\" o hacia atr s con el \"7\". El personaje (por cierto llamado "_cp, 70},
    {"\"Tito Moraco\" puede agarrarse de las paredes para subir con el \"8\" o bajar"_cp, 74},
    {"con el \"2\". Apretando la letra \"c\" (minúscula) puedes ingresar un password"_cp, 74},
    {"para avanzar a la etapa deseada. Los password vienen incluidos en el manual"_cp, 75},
    {"(excepto los 10 últimos). Hay items como el traje para nadar indicado con"_cp, 73},
    {"una \"t\" que te permite entrar al agua. Cuando saltas con \"9\" ó \"7\" y chocas"_cp, 75},
    {"con una pared se cae autom ticamente, no se agarra. si te caes de m s de 1 "_cp, 75},
    {"piso de altura te matas. Si chocas contra una bala de cañón, ésta te mata,"_cp, 74},
    {"pero la puedes saltar. Las balas no atraviesan las paredes. Para pausar el"_cp, 74},
    {"juego, aprieta \"p\". ¡Buena Suerte!"_cp, 34},
};

TEST_F(TituloTest, InstructionsAreThirteenGreenLinesByteForByte) {
    fe.luego("s").luego("\r");
    quimbaro::INSTRUCCIONES(g);
    for (int i = 0; i < 13; ++i) {
        const auto& [linea, largo] = kLineas[i];
        // Lengths count CP437 bytes, one for an accented letter. Once they match, text and padding
        // make exactly 80 columns: row 1 is 72 bytes and 8 spaces.
        ASSERT_EQ(linea.size(), largo) << "row " << i + 1;
        const int y = i + 1;
        EXPECT_EQ(texto(pc, y), std::string(linea) + std::string(80 - largo, ' ')) << "row " << y;
        // Trailing spaces of a line count too, so column 72 of row 1 must be green although it
        // shows nothing.
        for (int x = 1; x <= static_cast<int>(largo); ++x) EXPECT_EQ(pc.cell(x, y).attr, 0x02);
    }
    EXPECT_EQ(texto(pc, 14), std::string(80, ' '));
}

TEST_F(TituloTest, TypedCharactersAppearOneOverTheOtherInTheCellAtRow24) {
    fe.luego("s").luego("abc").luego("\r");
    plat::Cell antes_de_enter;
    std::string resto;
    // Runs as each group arrives, before its keys are read, so the values that remain are from the
    // arrival of Enter, with a, b and c already echoed.
    fe.al_entregar = [&](plat::Pc& p) {
        antes_de_enter = p.cell(1, 24);
        resto = texto(p, 24, 2) + texto(p, 25);
    };
    quimbaro::INSTRUCCIONES(g);
    EXPECT_EQ(antes_de_enter, (plat::Cell{'c', 0x02}));
    // Columns 2 to 80 of row 24 and the whole of row 25: 79 + 80 = 159 blanks.
    EXPECT_EQ(resto, std::string(159, ' '));
    // The window must span the full screen on return, because GOTOXY and CLRSCR work relative to
    // it.
    EXPECT_EQ(pc.wx1, 1);
    EXPECT_EQ(pc.wy1, 1);
    EXPECT_EQ(pc.wx2, 80);
    EXPECT_EQ(pc.wy2, 25);
}

struct Respuesta {
    const char* nombre;
    uint16_t tecla;
    // The value expected in G, which is 0 for an extended key because READKEY gives that first and
    // the scan code on the next call.
    uint8_t g;
};

struct RespuestaTest : TituloTest, ::testing::WithParamInterface<Respuesta> {};

TEST_P(RespuestaTest, AnyKeyButLowerCaseSSkipsTheInstructions) {
    const Respuesta& r = GetParam();
    // No Enter is queued, so a wrong turn into the instructions would find no key to end them.
    pc.push_key(r.tecla);
    quimbaro::INSTRUCCIONES(g);
    EXPECT_EQ(g.G, r.g);
    // The question is 40 bytes in CP437, so with the 17 spaces green must reach column 57 and stop
    // before 58.
    const std::string pregunta = std::string("¿Te gustaría ver las instrucciones?(S/N)"_cp);
    EXPECT_EQ(texto(pc, 1, 1, static_cast<int>(pregunta.size())), pregunta);
    // The question is followed by 17 spaces in green, then the cleared screen.
    for (int x = 1; x <= 80; ++x)
        EXPECT_EQ(pc.cell(x, 1).attr == 0x02, x <= static_cast<int>(pregunta.size()) + 17) << x;
    EXPECT_EQ(texto(pc, 2), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(Teclas, RespuestaTest,
                         ::testing::Values(Respuesta{"UpperCaseS", 'S', 'S'},
                                           Respuesta{"N", 'n', 'n'}, Respuesta{"Enter", '\r', '\r'},
                                           Respuesta{"ExtendedKey", plat::kExtended | 31, 0}),
                         [](const auto& caso) { return std::string(caso.param.nombre); });

TEST_F(TituloTest, ExtendedKeyAtTheQuestionLeavesItsScanCodeWaiting) {
    // If the routine read a second time after the 0, it would take this scan code for a yes;
    // instead the code stays for the next reader.
    pc.push_key(plat::kExtended | 's'); // a scan code that equals "s"
    quimbaro::INSTRUCCIONES(g);
    EXPECT_EQ(g.G, 0);
    ASSERT_TRUE(pc.key_waiting());
    EXPECT_EQ(pc.READKEY(), 's');
}

} // namespace
