// The colour menu and the colour choice.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "game/shell/arranque.hpp"
#include "game/shell/tests/teclado_prueba.hpp"
#include "platform/cp437.hpp"

namespace {

using plat::operator""_cp;
using prueba::texto;
using quimbaro::Juego;

// The order of the members matters: the keyboard and the game are both built on pc, so pc has to
// come first.
struct ColoresTest : ::testing::Test {
    plat::Pc pc;
    prueba::TecladoPrueba fe{pc};
    Juego g{pc};

    // Pads to a full screen row, one byte per cell, which is why text with accents or blocks needs
    // _cp. The text must not exceed 80 bytes, or the unsigned subtraction wraps round to a huge
    // length.
    std::string fila(std::string_view s) {
        return std::string(s) + std::string(80 - s.size(), ' ');
    }
};

TEST_F(ColoresTest, MenuListsTheSixteenColoursInWhite) {
    pc.TEXTBACKGROUND(0);
    quimbaro::MENUCOLOR(g);
    EXPECT_EQ(texto(pc, 1),
              fila("Elija el color del fondo(no elija los 8 últimos para el fondo)"_cp));
    EXPECT_EQ(texto(pc, 2), fila("Apriete \"d\" para que el computador elija los colores"));
    const std::vector<std::string_view> lineas = {
        "-N-egro"_cp,      "-A-zul"_cp,          "-V-erde"_cp,       "-C-ian"_cp,
        "-R-ojo"_cp,       "-M-agenta"_cp,       "ca-F-é"_cp,        "-P-lomo"_cp,
        "-G-ris"_cp,       "a-Z-ul claro"_cp,    "v-E-rde claro"_cp, "c-I-an claro"_cp,
        "r-O-jo claro"_cp, "magen-T-a claro"_cp, "amari-L-lo"_cp,    "-B-lanco"_cp};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(texto(pc, 3 + i), fila(lineas[i]));
        // 0x0F is white (15) on background 0. Sixteen columns cover the longest entry, "magen-T-a
        // claro" with 15 characters.
        for (int x = 1; x <= 16; ++x) EXPECT_EQ(pc.cell(x, 3 + i).attr, 0x0F);
    }
    EXPECT_EQ(texto(pc, 19), std::string(80, ' '));
}

// ---------------------------------------------------------------- the manual choice

struct Manual {
    // teclas are the keys in the order typed, 16 bits each so that extended keys fit; the four
    // numbers are the expected background, figure, walls and water.
    const char* nombre;
    std::vector<uint16_t> teclas;
    int cf, cm, cp, ca;
};

struct ManualTest : ColoresTest, ::testing::WithParamInterface<Manual> {};

TEST_P(ManualTest, FiveValidKeysGiveTheFourColours) {
    const Manual& m = GetParam();
    // All keys are queued before VER starts, so a key the buffer refused has to stop the test
    // here: VER would otherwise run short of input.
    for (uint16_t k : m.teclas) ASSERT_TRUE(pc.push_key(k));
    quimbaro::VER(g);
    EXPECT_EQ(g.CF, m.cf);
    EXPECT_EQ(g.CM, m.cm);
    EXPECT_EQ(g.CP, m.cp);
    EXPECT_EQ(g.CA, m.ca);
    EXPECT_FALSE(pc.key_waiting()); // all five were read
}

// ext('t') is not the letter t but a key whose scan code happens to be the same number, 0x74.
constexpr uint16_t ext(uint8_t scan) {
    return plat::kExtended | scan;
}

// A letter's colour is its place in the menu counted from 0: n is 0, a is 1, b is 15. Four letters
// set the colours and a fifth is read without setting any, so f p g z e gives 6, 7, 8, 9 and the e
// leaves no trace. Ignored keys do not use up a turn, at the fifth key either.
INSTANTIATE_TEST_SUITE_P(
    Teclas, ManualTest,
    ::testing::Values(
        Manual{"InMenuOrder", {'n', 'a', 'v', 'c', 'r'}, 0, 1, 2, 3},
        Manual{"EqualAndLightColoursAreKept", {'b', 'b', 'b', 'b', 'b'}, 15, 15, 15, 15},
        Manual{"AllLetters", {'f', 'p', 'g', 'z', 'e'}, 6, 7, 8, 9},
        Manual{"MoreLetters", {'i', 'o', 't', 'l', 'm'}, 11, 12, 13, 14},
        // After the first prompt "d" is colour 16.
        Manual{"DLaterIsSixteen", {'g', 'd', 'd', 'd', 'n'}, 8, 16, 16, 16},
        Manual{"DAtTheFifthKeyDoesNothing", {'n', 'a', 'v', 'c', 'd'}, 0, 1, 2, 3},
        Manual{"UpperCaseAndOtherKeysAreIgnored",
               {'N', 'x', 'n', '1', 'A', 'a', ' ', 'v', '\r', 'c', 'D', 'r'},
               0,
               1,
               2,
               3},
        // An extended key's 0 is ignored; its scan code counts when it is a colour letter.
        Manual{
            "ScanCodeThatIsALetterCounts", {ext('t'), ext('H'), 'a', 'v', 'c', 'r'}, 13, 1, 2, 3}),
    [](const auto& caso) { return std::string(caso.param.nombre); });

struct Indicacion {
    int teclas;
    const char* fila1;
};

struct IndicacionTest : ColoresTest, ::testing::WithParamInterface<Indicacion> {};

TEST_P(IndicacionTest, EachPromptReplacesTheFirstLine) {
    const Indicacion& c = GetParam();
    pc.TEXTBACKGROUND(0);
    quimbaro::MENUCOLOR(g);
    // Supplies the first keys of "navcr", for example "na" for two. With fewer than five, VER is
    // still waiting when they run out and the run ends with RunEnd, which leaves the current
    // prompt on the screen to be read.
    prueba::en_espera(pc, std::string("navcr").substr(0, static_cast<std::size_t>(c.teclas)));
    if (c.teclas < 5)
        EXPECT_THROW(quimbaro::VER(g), plat::RunEnd);
    else
        quimbaro::VER(g);
    EXPECT_EQ(texto(pc, 1), fila(c.fila1));
    EXPECT_EQ(texto(pc, 3, 1, 7), "-N-egro"); // the menu stays
}

// The last three cases expect the same line because the wait for the fifth key brings no prompt of
// its own.
INSTANTIATE_TEST_SUITE_P(Teclas, IndicacionTest,
                         ::testing::Values(Indicacion{1, "Elija el color del personaje"},
                                           Indicacion{2, "Elija el color de las paredes"},
                                           Indicacion{3, "Elija el color del agua"},
                                           Indicacion{4, "Elija el color del agua"},
                                           Indicacion{5, "Elija el color del agua"}),
                         [](const auto& i) {
                             return "AfterKeys" + std::to_string(i.param.teclas);
                         });

// ---------------------------------------------------------------- the computer's choice

TEST_F(ColoresTest, DAtTheFirstPromptIsTheComputersChoiceShownUntilEnter) {
    fe.luego("ab").luego("\r");
    pc.push_key('d');
    plat::Cell antes_de_enter;
    // Each call overwrites the copy, so what remains is the cell as it was at the last delivery,
    // that of Enter.
    fe.al_entregar = [&](plat::Pc& p) { antes_de_enter = p.cell(1, 10); };
    quimbaro::VER(g);
    EXPECT_TRUE(fe.all_in());
    EXPECT_FALSE(pc.key_waiting());
    const struct {
        std::string_view texto;
        int color;
    } filas[] = {{"Fondo: █"_cp, g.CF},
                 {"Personaje: █"_cp, g.CM},
                 {"Paredes: █"_cp, g.CP},
                 {"Agua: █"_cp, g.CA},
                 {"Presione -ENTER- para continuar", 15}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(texto(pc, i + 1), fila(filas[i].texto));
        for (std::size_t x = 1; x <= filas[i].texto.size(); ++x)
            EXPECT_EQ(pc.cell(static_cast<int>(x), i + 1).attr, filas[i].color);
    }
    // The typed characters were echoed one over the other in the cell at row 10.
    EXPECT_EQ(antes_de_enter, (plat::Cell{'b', 0x0F}));
    EXPECT_EQ(texto(pc, 10, 2), std::string(79, ' '));
    // The text window must be back to the full screen, or later output would be confined to a part
    // of it.
    EXPECT_EQ(pc.wx2, 80);
    EXPECT_EQ(pc.wy2, 25);
}

TEST_F(ColoresTest, TheComputersColoursAreVisibleAndAllDifferent) {
    for (uint64_t semilla = 1; semilla <= 300; ++semilla) {
        // The seed changes on every round, so the checks cover 300 draws. Both keys are queued
        // beforehand: d asks for the computer's choice and Enter leaves the screen that shows it.
        pc.session_seed = semilla;
        pc.push_key('d');
        pc.push_key('\r');
        quimbaro::VER(g);
        const int c[4] = {g.CF, g.CM, g.CP, g.CA};
        SCOPED_TRACE(semilla);
        for (int i = 0; i < 4; ++i) EXPECT_GE(c[i], 1); // never black
        // Text mode has eight plain background colours, 0 to 7; with black excluded above, the
        // background falls in 1 to 7.
        EXPECT_LE(g.CF, 7);
        EXPECT_LE(g.CA, 7);
        EXPECT_LE(g.CM, 14); // never white
        EXPECT_LE(g.CP, 14);
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) EXPECT_NE(c[i], c[j]);
        EXPECT_EQ(g.CIERTO, 0);
    }
}

} // namespace
