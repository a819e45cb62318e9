/*
 * Checks the path from a stage's bytes to the screen and the grid. A test builds rows of digits
 * with etapa; cargar writes them to a file and runs three steps in order: LEEARCHIVO reads the
 * bytes and sets their count D, IMPRIMETAPA draws them, and ASIGNAR fills the grid Q and the
 * cannon count Z3. The steps share one Juego, so a second cargar loads over the first. MISTERIO
 * runs separately, afterwards, to settle the mystery cells. The last two tests need no file: they
 * cover rounding and access at the grid's edges.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "game/play/juego.hpp"

using namespace quimbaro;
namespace fs = std::filesystem;

namespace {

// A stage written as the editor writes it, from rows of digits (shorter rows are padded
// with empty cells, the row end added).
std::string etapa(const std::vector<std::string>& filas) {
    std::string s;
    int n = 0;
    for (const auto& f : filas) {
        // A row may have at most 80 characters, because the padding length is unsigned. A last
        // cell of '1' becomes the row end '4'; a '5' given there stays.
        std::string r = f + std::string(80 - f.size(), '1');
        if (r[79] == '1') r[79] = '4';
        s += r + "\r\n";
        ++n;
    }
    // With CR LF a row takes 82 bytes, so 23 rows give the 1886 that D must show.
    for (; n < 23; ++n) s += std::string(79, '1') + "4\r\n";
    return s;
}

// Each test works in a directory of its own, so the bare names put in P find the files cargar
// wrote. The member order matters: pc points to fe and g is built on pc, so both must outlive what
// uses them.
struct CargaTest : ::testing::Test {
    plat::NullFrontend fe;
    plat::Pc pc;
    Juego g{pc};
    fs::path dir, prev;
    CargaTest() {
        pc.fe = &fe;
        prev = fs::current_path();
        // The process id and the test name keep tests that run in parallel out of each other's
        // files.
        dir = fs::temp_directory_path() /
              ("carga_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~CargaTest() override {
        // Leave the directory before deleting it, or the process would be left in one that no
        // longer exists.
        fs::current_path(prev);
        fs::remove_all(dir);
    }
    void cargar(const std::string& bytes, const std::string& nombre = "e.pas") {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before LEEARCHIVO opens it.
        std::ofstream(nombre, std::ios::binary) << bytes;
        g.AA = 1;
        g.P[1] = nombre;
        pc.TEXTBACKGROUND(g.CF);
        LEEARCHIVO(g);
        IMPRIMETAPA(g);
        ASIGNAR(g);
    }
};

} // namespace

TEST_F(CargaTest, DrawsEveryCellInItsGlyphAndColour) {
    g.CF = 0, g.CM = 14, g.CP = 7, g.CA = 1;
    const std::string fila1 = "1234567891";
    cargar(etapa({fila1, "", "2222222222"}));
    struct Esperado {
        char ch;
        uint8_t glifo;
        int color;
    };
    const Esperado tabla[] = {{'1', 219, g.CF}, {'2', 219, g.CP}, {'3', 1, g.CM},
                              {'4', 219, g.CF}, {'5', 219, g.CP}, {'6', 219, g.CA},
                              {'7', 'o', g.CP}, {'8', 't', g.CP}, {'9', '?', g.CP}};
    // On the screen '4' and '5' in mid-row take one column like any other digit; only the grid
    // ends a row there.
    for (int x = 1; x <= 10; ++x) {
        char ch = fila1[x - 1];
        for (const auto& e : tabla)
            if (e.ch == ch) {
                EXPECT_EQ(pc.cell(x, 1).ch, e.glifo) << x;
                EXPECT_EQ(pc.cell(x, 1).attr, (g.CF << 4) | e.color) << x;
            }
    }
    EXPECT_EQ(pc.cell(80, 1), (plat::Cell{219, 0x00}));
    EXPECT_EQ(pc.cell(5, 3), (plat::Cell{219, 0x07}));
    EXPECT_EQ(pc.WHEREX(), 1);
    EXPECT_EQ(pc.WHEREY(), 24);
}

TEST_F(CargaTest, BuildsTheGridAndCountsCannons) {
    cargar(etapa({"1234567891", "0", "77"}));
    // The "4" in line 1 ends row 1 early, and the "5" ends row 2 after one cell.
    EXPECT_EQ(g.Q[1][1], 0);
    EXPECT_EQ(g.Q[2][1], 1);
    EXPECT_EQ(g.Q[3][1], 2);
    EXPECT_EQ(g.Q[4][1], 0);
    EXPECT_EQ(g.Q[1][2], 1); // "5" ended row 2 after one cell
    // One '7' in the first line and two in the third: early row ends move cannons to other rows
    // but lose none.
    EXPECT_EQ(g.Z3, 3);
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(g.Q[x][24], 0);
}

TEST_F(CargaTest, StageFromTheEditorFillsRows1To23) {
    g.CF = 2, g.CP = 4;
    std::vector<std::string> filas(23);
    filas[2] = "22222";
    filas[22] = std::string(79, '2') + "5";
    cargar(etapa(filas));
    for (int x = 1; x <= 80; ++x) {
        ASSERT_EQ(g.Q[x][23], 1);
        ASSERT_EQ(pc.cell(x, 23), (plat::Cell{219, 0x24}));
        ASSERT_EQ(g.Q[x][24], 0);
    }
    EXPECT_EQ(g.Q[5][3], 1);
    EXPECT_EQ(g.Q[6][3], 0);
    EXPECT_EQ(g.D, 1886);
}

TEST_F(CargaTest, LineOfZeroDrawsEightyBackgroundBlocks) {
    g.CF = 3;
    // The short line stands for a whole row; with the 22 full rows after it the cursor still ends
    // on row 24.
    cargar("0\r\n" + etapa({}).substr(0, 82 * 22));
    for (int x = 1; x <= 80; ++x) {
        EXPECT_EQ(g.Q[x][1], 0);
        EXPECT_EQ(pc.cell(x, 1), (plat::Cell{219, 0x33}));
    }
    EXPECT_EQ(pc.WHEREY(), 24);
}

TEST_F(CargaTest, FirstRowLandsInRow1WhateverCameBefore) {
    cargar(etapa({"2222"}));
    g.F = -3, g.X = 40, g.Y = 12;
    // Cell (1, 1) was a wall in the first stage and must now be empty, while status and position
    // keep their values.
    cargar(etapa({"1122"}), "otra.pas");
    EXPECT_EQ(g.Q[1][1], 0);
    EXPECT_EQ(g.Q[3][1], 1);
    EXPECT_EQ(g.F, -3);
    EXPECT_EQ(g.X, 40);
    EXPECT_EQ(g.Y, 12);
}

TEST_F(CargaTest, MysteryCellsBecomeTrapdoorsOneInFive) {
    std::string fila(79, '9');
    std::string s;
    for (int i = 0; i < 23; ++i) s += fila + "5\r\n";
    int trampas = 0, paredes = 0;
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        cargar(s);
        MISTERIO(g);
        for (int y = 1; y <= 23; ++y)
            for (int x = 1; x <= 79; ++x) {
                ASSERT_TRUE(g.Q[x][y] == kTrampa || g.Q[x][y] == kPared);
                (g.Q[x][y] == kTrampa ? trampas : paredes)++;
            }
        EXPECT_EQ(pc.cell(1, 1).ch, '?'); // the screen cannot tell them apart
    }
    // Five loads of 23 rows by 79 cells make 9085 mystery cells. One in five would be 1817
    // trapdoors; the bounds accept 1363 to 2271.
    double parte = static_cast<double>(trampas) / (trampas + paredes);
    EXPECT_GT(parte, 0.15);
    EXPECT_LT(parte, 0.25);
}

TEST_F(CargaTest, NoMysteryCellsNoDraws) {
    cargar(etapa({"2222"}));
    MISTERIO(g);
    uint32_t tras_misterio = pc.rand_state;
    plat::Pc otro;
    plat::NullFrontend n;
    otro.fe = &n;
    // At the same emulated time both machines get the same seed, so equal states mean that
    // MISTERIO seeded the generator and then drew nothing.
    otro.now_ns = pc.now_ns;
    otro.RANDOMIZE();
    EXPECT_EQ(tras_misterio, otro.rand_state);
}

TEST_F(CargaTest, MissingStageFileStopsWithItsName) {
    // Set up by hand, since cargar would create the file.
    g.AA = 1;
    g.P[1] = "falta.pas";
    try {
        LEEARCHIVO(g);
        FAIL() << "no error";
    } catch (const Fatal& f) {
        EXPECT_NE(f.message.find("falta.pas"), std::string::npos);
        EXPECT_NE(f.code, 0);
    }
}

TEST_F(CargaTest, CtrlZEndsTheStage) {
    std::string s = etapa({"22"});
    // Byte 26 replaces the second wall, so only the first '2' is read and the cell after it stays
    // empty.
    s[1] = 26;
    cargar(s);
    EXPECT_EQ(g.D, 1);
    EXPECT_EQ(g.Q[1][1], 1);
    EXPECT_EQ(g.Q[2][1], 0);
}

TEST_F(CargaTest, HostileFilesStayInsideTheirTables) {
    std::mt19937 rng(7);
    // In turn: cannons with no row end, too many rows that are too wide, start cells followed by
    // '0' bytes, random bytes from a fixed seed, and every byte value in order, twice.
    std::string casos[5];
    casos[0] = std::string(20000, '7');
    for (int i = 0; i < 30; ++i) casos[1] += std::string(200, '2') + "\r\n";
    casos[2] = std::string(5000, '3') + std::string(5000, '0');
    for (int i = 0; i < 20000; ++i) casos[3].push_back(static_cast<char>(rng()));
    for (int i = 0; i < 512; ++i) casos[4].push_back(static_cast<char>(i % 256));
    for (const auto& s : casos) {
        g.X = 5, g.Y = 6, g.F = 9;
        cargar(s);
        EXPECT_LE(g.D, kMaxJ);
        EXPECT_LE(g.Z3, kMaxCanones);
        EXPECT_EQ(g.X, 5);
        EXPECT_EQ(g.Y, 6);
        EXPECT_EQ(g.F, 9);
        EXPECT_EQ(pc.WHEREX() >= 1 && pc.WHEREX() <= 80, true);
    }
}

TEST(Redondeo, HalvesGoToEven) {
    struct Caso {
        double v;
        int n;
    };
    // Ties go to the even neighbour, 2.5 to 2 but 3.5 to 4, and values out of range stop at the
    // 16-bit limits.
    const Caso casos[] = {{14, 14},  {2.5, 2},  {3.5, 4},       {0.5, 0},
                          {-0.5, 0}, {1.49, 1}, {1e300, 32767}, {-1e300, -32768}};
    for (const auto& c : casos) EXPECT_EQ(redondear(c.v), c.n) << c.v;
}

TEST(Celdas, OutsideTheGridReadsAsDecided) {
    plat::Pc pc;
    Juego g(pc);
    g.Q[1][1] = kAgua;
    g.Q[80][24] = kCanon;
    struct Caso {
        int x, y;
        int8_t v;
    };
    // Left, right and above read as wall, below row 24 as empty. At (0, 25) both apply and the
    // column decides: wall.
    const Caso casos[] = {{1, 1, kAgua},    {80, 24, kCanon}, {0, 5, kPared},  {81, 5, kPared},
                          {120, 5, kPared}, {5, 0, kPared},   {5, -2, kPared}, {5, 25, kVacio},
                          {5, 90, kVacio},  {0, 25, kPared}};
    for (const auto& c : casos) EXPECT_EQ(q(g, c.x, c.y), c.v) << c.x << "," << c.y;
    // Writes outside the grid must not change what q reads there.
    setq(g, 0, 1, kAgua);
    setq(g, 81, 1, kAgua);
    setq(g, 1, 25, kAgua);
    EXPECT_EQ(q(g, 0, 1), kPared);
    EXPECT_EQ(q(g, 1, 25), kVacio);
    setq(g, 2, 2, kTrampa);
    EXPECT_EQ(g.Q[2][2], kTrampa);
}
