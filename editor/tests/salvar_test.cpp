// Saving a stage: prompts, confirmation, fallback number, percentage and the file written.
#include <map>

#include "editor/tests/banco.hpp"
#include "platform/cp437.hpp"

namespace {

using plat::operator""_cp;
using prueba::EditorTest;
using prueba::fila;
using prueba::leer;

// The closing space is part of the prompt: the typed number follows it. recortar drops it where
// the text is compared with fila, which trims the row.
constexpr std::string_view kPreguntaNumero =
    "¿Con qué número de etapa?(ENTER para última etapa): "_cp;
constexpr std::string_view kSeguro = "¿Está seguro(a)?(S/N): "_cp;

// A stage file as the save must write it: "1" for empty cells, "4" in column 80, the given
// digits elsewhere.
std::string etapa_esperada(const std::map<std::pair<int, int>, char>& digitos) {
    std::string s;
    for (int y = 1; y <= 23; ++y) {
        for (int x = 1; x <= 80; ++x) {
            // A given digit wins over both defaults, in column 80 too, so a wall there has to be
            // listed as "5" and not "2".
            auto it = digitos.find({x, y});
            s.push_back(it != digitos.end() ? it->second : x == 80 ? '4' : '1');
        }
        s += "\r\n";
    }
    return s;
}

// Draws a start, walls, water, a cannon and a suit, some of them in column 80.
constexpr const char* kDibujo = "m 78*Right p Down c Down Left a t 20*Down p Esc 4 "
                                "22*Down a a Esc 4 9*P 4*M p Esc";
// Typing moves the cursor one column right, except in column 80, where it stays. So "m" at (1, 1)
// and 78 Rights reach (80, 1) for the wall, and after "a" at (79, 3) the "t" falls on (80, 3).
// Each "Esc 4" resumes editing at (1, 1); from there nine "P" and four "M" move like Down and
// Right to (5, 10). Only the wall changes its digit in column 80, from "2" to "5".
const std::map<std::pair<int, int>, char> kDigitosDibujo = {
    {{1, 1}, '3'},   {{80, 1}, '5'}, {{80, 2}, '7'}, {{79, 3}, '6'}, {{80, 3}, '8'},
    {{80, 23}, '5'}, {{1, 23}, '6'}, {{2, 23}, '6'}, {{5, 10}, '2'}};

TEST_F(EditorTest, SaveWritesTheDrawnStageByteForByte) {
    EXPECT_TRUE(correr(std::string(kDibujo) + " 1 \"7\" Enter s Esc"));
    const std::string datos = leer("etapa7.pas");
    // 23 rows of 80 digits plus CR LF: 23 x 82 = 1886.
    EXPECT_EQ(datos.size(), 1886u);
    EXPECT_EQ(datos, etapa_esperada(kDigitosDibujo));
    EXPECT_EQ(carpeta.contenido(), std::vector<std::string>{"etapa7.pas"})
        << "no temporary file is left behind";
}

TEST_F(EditorTest, AnEmptyStageIsWrittenAsOnesEndedByFour) {
    EXPECT_TRUE(correr("Esc 1 \"0\" Enter s Esc"));
    EXPECT_EQ(leer("etapa0.pas"), etapa_esperada({}));
}

// Calls the steps of a run one by one, because the hidden cells can only be filled after INICIO
// has set up the grid and before the keys are read.
TEST_F(EditorTest, HiddenColumn81AndRow24NeverReachTheFile) {
    fe.poner("Esc 1 \"7\" Enter s");
    brevanto::INICIO(b);
    for (int y = 1; y <= 24; ++y) b.A[81][y] = 2;
    for (int x = 1; x <= 81; ++x) b.A[x][24] = 2;
    // Running out of keys ends a run with RunEnd. That is no failure here, since only the file
    // counts.
    try {
        brevanto::MOVER(b);
        brevanto::MENU(b);
        brevanto::SALVADOR(b);
    } catch (const plat::RunEnd&) {
    }
    EXPECT_EQ(leer("etapa7.pas"), etapa_esperada({}));
}

TEST_F(EditorTest, SaveAsksForTheNumberAndThenForConfirmation) {
    EXPECT_FALSE(correr("p Esc 1 \"7\" Enter"));
    EXPECT_EQ(plat::row_text(pc, 44).substr(0, kPreguntaNumero.size() + 1),
              std::string(kPreguntaNumero) + "7");
    EXPECT_EQ(fila(pc, 45), prueba::recortar(kSeguro));
    EXPECT_EQ(pc.cx, static_cast<int>(kSeguro.size()) + 1);
    EXPECT_EQ(pc.cy, 45);
    // Nothing may be created on disk before the confirmation is answered.
    EXPECT_TRUE(carpeta.contenido().empty());
}

TEST_F(EditorTest, AfterASaveThePromptsAreGoneAndTheMenuWaitsAgain) {
    EXPECT_FALSE(correr("p Esc 1 \"7\" Enter s"));
    for (int y = 43; y <= 48; ++y) EXPECT_EQ(fila(pc, y), "") << "row " << y;
    EXPECT_EQ(fila(pc, 1), "p");
    EXPECT_EQ(b.SALVA, 0) << "the menu is waiting";
    EXPECT_EQ(pc.cy, 36);
}

TEST_F(EditorTest, ASecondSaveFromTheMenuUsesAnotherNumber) {
    // The second "1" goes straight to the menu with no editing in between, so both files must hold
    // the same grid.
    EXPECT_FALSE(correr("p a Esc 1 \"7\" Enter s 1 \"8\" Enter s 4 Down"));
    EXPECT_EQ(leer("etapa7.pas"), leer("etapa8.pas"));
    EXPECT_EQ(leer("etapa8.pas"), etapa_esperada({{{1, 1}, '2'}, {{2, 1}, '6'}}));
    EXPECT_EQ(b.Y, 2) << "4 went back to editing";
}

TEST_F(EditorTest, TypedSpacesArePartOfTheName) {
    EXPECT_TRUE(correr("Esc 1 \" 7 \" Enter s Esc"));
    EXPECT_EQ(carpeta.contenido(), std::vector<std::string>{"etapa 7 .pas"});
}

struct Confirmacion {
    const char* tecla;
    bool guarda;
    bool pregunta_otra_vez; // the key's scan code reached the menu and started a new save
};

void PrintTo(const Confirmacion& c, std::ostream* os) {
    *os << c.tecla;
}

class ConfirmTest : public EditorTest, public ::testing::WithParamInterface<Confirmacion> {};

// The file exists beforehand, so a refused save shows as "OLD" left in place and a confirmed one
// as "OLD" replaced.
TEST_P(ConfirmTest, OnlyLowerCaseSSaves) {
    prueba::escribir("etapa7.pas", "OLD");
    EXPECT_FALSE(correr(std::string("p Esc 1 \"7\" Enter ") + GetParam().tecla));
    EXPECT_EQ(leer("etapa7.pas") == "OLD", !GetParam().guarda);
    // Alt-N arrives as a 0 and then scan code 49, which is the character "1". The question takes
    // the 0 as a refusal, and the menu reads the "1" as its choice to save and asks for a number
    // again.
    EXPECT_EQ(fila(pc, 44), GetParam().pregunta_otra_vez ? prueba::recortar(kPreguntaNumero) : "");
    EXPECT_EQ(fila(pc, 45), "");
    EXPECT_EQ(carpeta.contenido(), std::vector<std::string>{"etapa7.pas"});
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ConfirmTest,
    ::testing::Values(Confirmacion{"s", true, false}, Confirmacion{"S", false, false},
                      Confirmacion{"n", false, false}, Confirmacion{"Esc", false, false},
                      Confirmacion{"Enter", false, false}, Confirmacion{"Alt-N", false, true}),
    [](const auto& i) { return prueba::nombre_de_guion(i.param.tecla); });

struct Respaldo {
    const char* nombre;
    const char* etapas1; // nullptr: no "etapas1.dat"
    const char* confirmacion;
    const char* archivo; // the file saved, or "" for none
    bool pregunta;       // the confirmation question was asked
};

void PrintTo(const Respaldo& r, std::ostream* os) {
    *os << r.nombre;
}

class FallbackTest : public EditorTest, public ::testing::WithParamInterface<Respaldo> {};

// Enter alone gives an empty number, so the first line of "etapas1.dat" is used. If that gives
// nothing either, the stage goes to "etapa.pas" without a confirmation.
TEST_P(FallbackTest, AnEmptyAnswerTakesTheNumberFromEtapas1) {
    const auto& r = GetParam();
    if (r.etapas1) prueba::escribir("etapas1.dat", r.etapas1);
    fe.poner(std::string("Esc 1 Enter ") + r.confirmacion);
    try {
        brevanto::INICIO(b);
        brevanto::MOVER(b);
        brevanto::MENU(b);
        brevanto::SALVADOR(b);
    } catch (const plat::RunEnd&) {
        // The script holds just the keys the case needs, so RunEnd means that SALVADOR asked for
        // one more, such as a confirmation that should not have come.
        ADD_FAILURE() << "the save waited for a key";
    }
    std::vector<std::string> esperado;
    if (*r.archivo) esperado.push_back(r.archivo);
    if (r.etapas1) esperado.push_back("etapas1.dat");
    // The vector comparison depends on order, and the stage's name can sort before or after
    // "etapas1.dat".
    std::sort(esperado.begin(), esperado.end());
    EXPECT_EQ(carpeta.contenido(), esperado);
    if (r.etapas1) {
        EXPECT_EQ(leer("etapas1.dat"), r.etapas1) << "etapas1.dat is only read";
    }
    if (*r.archivo) {
        EXPECT_EQ(leer(r.archivo), etapa_esperada({}));
    }
    // Without a question the prompt stays on row 44; with one, row 44 is blanked.
    EXPECT_EQ(fila(pc, 44), r.pregunta ? "" : prueba::recortar(kPreguntaNumero));
}

// CR LF, LF and a lone CR each end the first line, and the "5" after it is never used. Spaces
// around the number stay in the file name.
INSTANTIATE_TEST_SUITE_P(
    Files, FallbackTest,
    ::testing::Values(Respaldo{"CrLf", "12\r\n5\r\n", "s", "etapa12.pas", true},
                      Respaldo{"Lf", "12\n5\n", "s", "etapa12.pas", true},
                      Respaldo{"Cr", "12\r5\r", "s", "etapa12.pas", true},
                      Respaldo{"Spaces", " 12 \r\n5\r\n", "s", "etapa 12 .pas", true},
                      Respaldo{"Refused", "12\r\n5\r\n", "n", "", true},
                      Respaldo{"Missing", nullptr, "", "etapa.pas", false},
                      Respaldo{"EmptyFirstLine", "\r\n3\r\n", "", "etapa.pas", false}),
    [](const auto& i) { return std::string(i.param.nombre); });

// The number shown after n cells, worked out in whole numbers: 100 n / 1840, halves to even.
long redondeado(int n) {
    // 46 cells give 4600 / 1840 = 2 remainder 920, exactly half, and 2 is even, so it stays 2. 138
    // cells give 7 remainder 920, and the odd 7 goes up to 8.
    const long q = 100L * n / 1840, r = 100L * n % 1840;
    return 2 * r > 1840 || (2 * r == 1840 && q % 2 == 1) ? q + 1 : q;
}

TEST_F(EditorTest, PercentageClimbsCellByCellTo100) {
    std::vector<std::string> vistos;
    // The save delays once per cell, so this hook samples row 46 after each one: 23 x 80 = 1840
    // samples. 14 columns hold a number padded to three and "% terminado".
    fe.en_delay = [&](plat::Pc& p) { vistos.push_back(plat::row_text(p, 46).substr(0, 14)); };
    EXPECT_FALSE(correr("Esc 1 \"7\" Enter s"));
    ASSERT_EQ(vistos.size(), 1840u);
    for (int n = 1; n <= 1840; ++n) {
        std::string numero = std::to_string(redondeado(n));
        std::string esperado = numero + std::string(3 - numero.size(), ' ') + "% terminado";
        ASSERT_EQ(vistos[n - 1], esperado) << "cell " << n;
    }
    EXPECT_EQ(vistos[45], "2  % terminado");
    EXPECT_EQ(vistos[137], "8  % terminado");
    EXPECT_EQ(vistos[1839], "100% terminado");
    // 1840 cells at 5 ms each.
    EXPECT_GE(pc.now_ns, 9'200'000'000u) << "the save takes at least 9.2 s of emulated time";
}

} // namespace
