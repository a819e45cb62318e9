/*
 * Runs CAMPANA on small stage lists, count files and stages written for each test, then looks at
 * the game state or at the message of the Fatal it throws. The files are found by bare name, so
 * the fixture makes a temporary folder the current one and goes back afterwards; the current
 * folder belongs to the whole process, so these tests cannot share a process in parallel threads.
 * An ESC queued beforehand ends the first stage, which lets CAMPANA return without anyone playing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/shell/campana.hpp"
#include "platform/headless/scripted_keys.hpp"

using namespace quimbaro;
namespace fs = std::filesystem;

namespace {

// Hands over one key whenever the program looks for one; gives up after a long idle spell.
struct Teclas : plat::ScriptedKeys {
    Teclas() { one_at_a_time = true; }
};

// Builds 23 rows of 80 cells, each closed by CR LF. Only the first cell varies: tests read it back
// as Q[1][1] to tell which file was loaded. Row 11 is replaced whole, so Q[1][11], column 1 of row
// 11, comes from a '2' whatever primera is.
std::string etapa_con(char primera) {
    std::string s;
    for (int y = 1; y <= 23; ++y) {
        std::string r = std::string(79, '1') + "4";
        if (y == 1) r[0] = primera;
        if (y == 10) r[4] = '3';
        if (y == 11) r = std::string(79, '2') + "5";
        s += r + "\r\n";
    }
    return s;
}

struct CampanaTest : ::testing::Test {
    Teclas fe;
    plat::Pc pc;
    Juego g{pc};
    fs::path dir, prev;
    CampanaTest() {
        pc.fe = &fe;
        // The idle limit is the emulated time of a million KeyPressed calls, so it follows that
        // call's cost if the cost changes.
        fe.idle_ns = 1000000 * pc.cost_ns[static_cast<int>(plat::Call::KeyPressed)];
        prev = fs::current_path();
        // Process id and test name together keep test processes running side by side out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("campana_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        fs::current_path(dir);
        fe.add(27);
    }
    ~CampanaTest() override {
        // The folder must stop being the current one before it is removed.
        fs::current_path(prev);
        fs::remove_all(dir);
    }
    void archivo(const std::string& nombre, const std::string& bytes) {
        std::ofstream(nombre, std::ios::binary) << bytes;
    }
    // Gives back the message of the Fatal, or "" when the campaign ended normally, so a caller
    // searching for a file name fails if nothing was thrown.
    std::string error_de_campana() {
        try {
            CAMPANA(g);
        } catch (const Fatal& f) {
            EXPECT_NE(f.code, 0);
            return f.message;
        }
        return "";
    }
};

} // namespace

TEST_F(CampanaTest, WithoutAStageListPlaysTheBuiltInCampaign) {
    archivo("etapa1.dat", "0\r\n"); // files of the folder play no part in it
    CAMPANA(g);
    const auto& incluida = campana_incluida();
    std::string lista;
    for (auto& [nombre, datos] : incluida)
        if (nombre == "etapas.dat") lista = std::string(datos);
    ASSERT_FALSE(lista.empty());
    // rfind from position 0 can match only at the very start, so this asks whether the list begins
    // with the name of stage 1.
    EXPECT_EQ(lista.rfind(g.P[1], 0), 0u);
    EXPECT_GE(g.N, 1);
    EXPECT_EQ(g.AA, g.N); // ESC in the first stage ended the campaign
}

TEST_F(CampanaTest, StageOneIsLoadedFromTheListedFile) {
    archivo("etapas.dat", "uno.pas\r\ndos.pas\r\n");
    archivo("etapa1.dat", "2\r\n");
    archivo("uno.pas", etapa_con('2'));
    archivo("dos.pas", etapa_con('6'));
    CAMPANA(g);
    EXPECT_EQ(g.N, 2);
    EXPECT_EQ(g.Q[1][1], kPared);
    EXPECT_EQ(g.Q[1][11], kPared);
    EXPECT_EQ(g.AA, 2);
}

TEST_F(CampanaTest, CountIsRoundedAndLimited) {
    struct Caso {
        const char* cuenta;
        int nombres;
        int n;
    };
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The count is then held to the
    // names listed (14 with 3 names gives 3) and to 100 (500 with 120 names). Text that is no
    // number gives 0, and a negative count stays as it is.
    const Caso casos[] = {
        {"2.5\r\n", 5, 2},     {"3.5\r\n", 5, 4}, {"  \r\n 14 etapas\r\n", 3, 3}, {"1\r\n", 3, 1},
        {"catorce\r\n", 3, 0}, {"-4\r\n", 2, -4}, {"500\r\n", 120, 100},
    };
    for (const auto& c : casos) {
        std::string lista;
        for (int i = 1; i <= c.nombres; ++i) lista += "e" + std::to_string(i) + ".pas\r\n";
        archivo("etapas.dat", lista);
        archivo("etapa1.dat", c.cuenta);
        archivo("e1.pas", etapa_con('2'));
        Juego j(pc);
        // Each case plays stage 1 and uses up an ESC; the fixture queued just one.
        fe.add(27);
        CAMPANA(j);
        EXPECT_EQ(j.N, c.n) << c.cuenta;
        EXPECT_EQ(j.P[1], "e1.pas") << c.cuenta; // stage 1 is played in every case
    }
}

TEST_F(CampanaTest, NamesKeepTheirFirstThirtyCharacters) {
    const std::string largo = "abcdefghijklmnopqrstuvwxyz0123456789.pas";
    archivo("etapas.dat", largo + "\nsegunda.pas");
    archivo("etapa1.dat", "1");
    // The list's name has 40 characters, and the file exists only under the first 30, so the stage
    // loads only if the cut name is the one opened. The list also mixes in a bare LF and a last
    // line without an end.
    archivo(largo.substr(0, 30), etapa_con('7'));
    CAMPANA(g);
    EXPECT_EQ(g.P[1], largo.substr(0, 30));
    EXPECT_EQ(g.AC[2], "segunda.pas");
    EXPECT_EQ(g.Q[1][1], kCanon);
}

// A stage that does not open names the cut name, and says that names were cut where the
// line in the stage list was longer than 30 characters.
TEST_F(CampanaTest, AMissingStageWithALongNameSaysNamesAreCut) {
    struct Caso {
        int largo; // characters of the name in the list
        bool dice_corte;
    } casos[] = {{29, false}, {30, false}, {31, true}, {45, true}};
    // No stage file is written, so each case must fail; 30 and 31 are the two sides of the cut.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.largo);
        const std::string nombre(static_cast<std::size_t>(c.largo), 'a');
        archivo("etapas.dat", nombre + "\r\nsegunda.pas\r\n");
        archivo("etapa1.dat", "2\r\n");
        Juego j(pc);
        std::string msg;
        try {
            CAMPANA(j);
        } catch (const Fatal& f) {
            msg = f.message;
        }
        EXPECT_NE(msg.find("\"" + nombre.substr(0, 30) + "\""), std::string::npos) << msg;
        if (c.dice_corte) {
            EXPECT_NE(msg.find("se cortan a 30 caracteres, y la línea 1 es más larga"),
                      std::string::npos)
                << msg;
        } else {
            EXPECT_EQ(msg.find("se cortan"), std::string::npos) << msg;
        }
    }
}

TEST_F(CampanaTest, MissingOrBrokenFilesStopWithTheirNames) {
    struct Caso {
        const char* nombre;
        std::string lista, cuenta;
        bool etapa;
        const char* nombrado;
    };
    const Caso casos[] = {
        {"no count file", "e1.pas\r\n", "", true, "etapa1.dat"},
        {"no stage file", "e1.pas\r\n", "1\r\n", false, "e1.pas"},
        {"empty stage list", "", "1\r\n", true, "etapas.dat"},
    };
    for (const auto& c : casos) {
        fs::remove("etapas.dat");
        fs::remove("etapa1.dat");
        fs::remove("e1.pas");
        // The list is written even when empty: an empty list is an error, while a missing one
        // would start the built-in campaign.
        archivo("etapas.dat", c.lista);
        if (!c.cuenta.empty()) archivo("etapa1.dat", c.cuenta);
        if (c.etapa) archivo("e1.pas", etapa_con('2'));
        Juego j(pc);
        g.AA = 0;
        std::string msg;
        try {
            CAMPANA(j);
        } catch (const Fatal& f) {
            msg = f.message;
            EXPECT_EQ(f.code, 1);
        }
        EXPECT_NE(msg.find(c.nombrado), std::string::npos) << c.nombre << ": " << msg;
    }
}

TEST_F(CampanaTest, AGarbageNameIsShownEscapedInTheMessage) {
    // The line holds a terminal's escape sequence, a tab and a byte that is no UTF-8; the
    // message names it in one printable line that says which bytes it was.
    archivo("etapas.dat", "\x1B[2Jx\ty\xA4.pas\r\n");
    archivo("etapa1.dat", "1\r\n");
    std::string msg = error_de_campana();
    EXPECT_NE(msg.find("\"\\x1B[2Jx\\x09y\\xA4.pas\""), std::string::npos) << msg;
    // As unsigned char, the bytes of accented letters count as 128 or more and pass; a plain char
    // could make them negative.
    for (unsigned char c : msg) EXPECT_GE(c, 0x20) << msg;
}

TEST_F(CampanaTest, DirectoryInPlaceOfAFileIsAnError) {
    archivo("etapas.dat", "e1.pas\r\n");
    // Linux lets a directory be opened for reading and fails only at the read, so checking the
    // opening alone would not catch this.
    fs::create_directory("etapa1.dat");
    EXPECT_NE(error_de_campana().find("etapa1.dat"), std::string::npos);
}
