/*
 * Checks both stage readers and the editor's digit, glyph and key tables on texts built in memory.
 * Juego and Editor fill their grids with a marker that is no cell code before they read, so a test
 * can tell a cell left untouched from one stored as empty. fila and vacia supply full rows, which
 * the tests alter or extend. Where the input is hostile, the grid sits between two guard arrays
 * that reveal a write just outside it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "stage/formato.hpp"

using namespace stage;

namespace {

struct Juego {
    int8_t Q[kCols + 1][kGameRows + 1];
    Juego() { std::memset(Q, 77, sizeof Q); } // 77: a cell the file did not name
    int16_t leer(const std::string& s) {
        return leer_juego(reinterpret_cast<const uint8_t*>(s.data()), static_cast<int>(s.size()),
                          Q);
    }
};

// 99 is no editor state, so it shows the cells that the load left alone. Each call of leer starts
// a new CargaEditor at row 1, while A keeps what an earlier call stored.
struct Editor {
    uint8_t A[kEditorCols + 1][kEditorRows + 1];
    Editor() { std::memset(A, 99, sizeof A); }
    void leer(const std::string& s) {
        CargaEditor c;
        for (unsigned char ch : s) c.aplicar(ch, A);
    }
};

// 80 cells and CR LF make 82 bytes, so in a text of such rows the cell at row r, column c is at
// offset 82 * (r - 1) + (c - 1).
std::string fila(char relleno, char ultima) {
    return std::string(79, relleno) + ultima + "\r\n";
}

std::string vacia() {
    std::string s;
    for (int i = 0; i < kFileRows; ++i) s += fila('1', '4');
    return s;
}

} // namespace

TEST(LectorDelJuego, EmptyStageFillsRows1To23AndLeavesRow24) {
    Juego g;
    EXPECT_EQ(g.leer(vacia()), 0);
    for (int y = 1; y <= 23; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(g.Q[x][y], 0) << x << "," << y;
    // The 23 lines name nothing in row 24, so the marker must still be there.
    for (int x = 1; x <= 80; ++x) EXPECT_EQ(g.Q[x][24], 77);
}

TEST(LectorDelJuego, CellCodesByCharacter) {
    struct Caso {
        char ch;
        int codigo;
    };
    const Caso casos[] = {{'1', 0}, {'2', 1}, {'3', 2}, {'6', 3}, {'7', 4}, {'8', 5}, {'9', 6}};
    for (const auto& c : casos) {
        Juego g;
        // The '4' is stored in column 2 as an empty cell and ends the row, which leaves column 3
        // with the marker.
        g.leer(std::string(1, c.ch) + "4");
        EXPECT_EQ(g.Q[1][1], c.codigo) << c.ch;
        EXPECT_EQ(g.Q[2][1], 0) << c.ch;
        EXPECT_EQ(g.Q[3][1], 77) << c.ch;
    }
}

TEST(LectorDelJuego, RowsEndOnlyAtRowEndCharacters) {
    Juego g;
    // Line ends do not end rows: "0" empties the row still being filled, and "5" ends row 2.
    int16_t canones = g.leer("22\r\n0\r\nx7 7\n5\r\n27");
    // Two cannons are at (1, 2) and (2, 2), since the 'x' and the space take no column, and the
    // third is at (2, 3).
    EXPECT_EQ(canones, 3);
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(g.Q[x][1], 0);
    EXPECT_EQ(g.Q[1][2], 4);
    EXPECT_EQ(g.Q[2][2], 4);
    EXPECT_EQ(g.Q[3][2], 1);
    EXPECT_EQ(g.Q[4][2], 77);
    EXPECT_EQ(g.Q[1][3], 1);
    EXPECT_EQ(g.Q[2][3], 4);
    EXPECT_EQ(g.Q[3][3], 77);
}

TEST(LectorDelJuego, ZeroLineEmptiesItsRowAndNextRowsKeepTheirPlaces) {
    Juego g;
    // The '0' already moves the reader to row 3, column 1, so its line needs no padding to 80
    // cells.
    std::string s = fila('2', '5') + "0\r\n" + fila('2', '5');
    g.leer(s);
    for (int x = 1; x <= 80; ++x) {
        ASSERT_EQ(g.Q[x][1], 1);
        ASSERT_EQ(g.Q[x][2], 0);
        ASSERT_EQ(g.Q[x][3], 1);
    }
}

TEST(LectorDelJuego, RowEndsAfterItsEightiethCellWhateverItIs) {
    Juego g;
    // The '3' in column 80 is no row-end digit: the count of cells ends the row, and the CR LF
    // after it is skipped.
    std::string s = std::string(79, '1') + "3\r\n" + fila('2', '5');
    g.leer(s);
    EXPECT_EQ(g.Q[80][1], 2);
    EXPECT_EQ(g.Q[1][2], 1);
    EXPECT_EQ(g.Q[80][2], 1);
}

TEST(LectorDelJuego, NothingLandsOutsideTheGrid) {
    // Overlong rows, 30 lines, no line ends, every byte value.
    std::string casos[4];
    // 500 digits without a line end fill six rows by count and 20 cells of a seventh.
    casos[0] = std::string(500, '2');
    for (int i = 0; i < 30; ++i) casos[1] += fila('7', '5');
    // 3000 cells are 37 and a half rows, well past the 24 of the grid.
    casos[2] = std::string(3000, '9');
    // Holds each of the 256 byte values 16 times.
    for (int i = 0; i < 4096; ++i) casos[3].push_back(static_cast<char>(i % 256));
    for (const auto& s : casos) {
        // The members are all made of single bytes and lie next to each other, so a write just
        // before or just after the grid changes one of the 5s.
        struct {
            int8_t antes[64];
            Juego g;
            int8_t despues[64];
        } m;
        std::memset(m.antes, 5, sizeof m.antes);
        std::memset(m.despues, 5, sizeof m.despues);
        m.g.leer(s);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(m.antes[i], 5);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(m.despues[i], 5);
    }
    Juego g;
    std::string treinta;
    for (int i = 0; i < 30; ++i) treinta += fila(i == 23 ? '6' : '2', '5');
    g.leer(treinta);
    EXPECT_EQ(g.Q[1][24], 3); // a 24th line fills row 24; later lines are ignored
    Juego h;
    std::string canones;
    // Each line is a cannon and a wall that ends the row, so 26 rows are named and 24 of them fall
    // inside the grid.
    for (int i = 0; i < 26; ++i) canones += "75\r\n";
    EXPECT_EQ(h.leer(canones), 24); // cannons of lines that land nowhere are not counted
}

TEST(LectorDelEditor, SavedStageLoadsBackByPosition) {
    Editor e;
    std::string s = vacia();
    s.replace(82 * 2 + 4, 1, "2");  // row 3, column 5: wall
    s.replace(82 * 4 + 79, 1, "5"); // row 5, column 80: wall
    s.replace(82 * 6 + 0, 1, "3");
    s.replace(82 * 6 + 1, 1, "6");
    s.replace(82 * 6 + 2, 1, "7");
    s.replace(82 * 6 + 3, 1, "8");
    e.leer(s);
    EXPECT_EQ(e.A[5][3], kEdPared);
    EXPECT_EQ(e.A[80][5], kEdPared);
    EXPECT_EQ(e.A[1][7], kEdInicio);
    EXPECT_EQ(e.A[2][7], kEdAgua);
    EXPECT_EQ(e.A[3][7], kEdCanon);
    EXPECT_EQ(e.A[4][7], kEdTraje);
    EXPECT_EQ(e.A[1][1], kEdVacio);
    EXPECT_EQ(e.A[81][1], 99); // hidden column untouched by well-formed lines
    EXPECT_EQ(e.A[1][24], 99);
}

// Each case checks the one cell (x, y) after loading datos; an estado of 99 means that the load
// must leave it alone. In "22\r\n2" the CR and LF take positions 3 and 4, so the last digit lands
// in column 5 of row 1.
TEST(LectorDelEditor, LoadCases) {
    struct Caso {
        const char* nombre;
        std::string datos;
        int x, y;
        uint8_t estado;
    };
    const Caso casos[] = {
        {"zero row", "0\r\n" + fila('2', '5'), 40, 1, kEdVacio},
        {"row after zero", "0\r\n" + fila('2', '5'), 40, 2, kEdPared},
        {"zero mid-line empties digits before it",
         "222"
         "0"
         "\r\n",
         2, 1, kEdVacio},
        {"nine keeps the cell", "9", 1, 1, 99},
        {"letter keeps the cell", "x2", 1, 1, 99},
        {"letter counts as a position", "x2", 2, 1, kEdPared},
        {"short line continues the row", "22\r\n2", 5, 1, kEdPared},
        {"digit at 81 goes to the hidden column", std::string(80, '1') + "2", 81, 1, kEdPared},
        {"24th row", std::string(82 * 23, 'x') + "2", 1, 24, kEdPared},
        {"no 25th row", std::string(82 * 24, 'x') + "2", 1, 24, 99},
        {"lone LF ends a line as CR LF does", std::string(80, '1') + "\n2", 1, 2, kEdPared},
        {"CR LF counts once", std::string(80, '1') + "\r\n2", 1, 2, kEdPared},
        {"zero at position 82 empties nothing", "2" + std::string(80, 'x') + "0", 1, 1, kEdPared},
    };
    for (const auto& c : casos) {
        Editor e;
        e.leer(c.datos);
        EXPECT_EQ(e.A[c.x][c.y], c.estado) << c.nombre;
    }
}

TEST(LectorDelEditor, HostileBytesStayInsideTheGrid) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(1);
    for (int vuelta = 0; vuelta < 50; ++vuelta) {
        struct {
            uint8_t antes[64];
            Editor e;
            uint8_t despues[64];
        } m;
        std::memset(m.antes, 5, sizeof m.antes);
        std::memset(m.despues, 5, sizeof m.despues);
        std::string s;
        // 6000 bytes, against the 24 * 82 = 1968 positions that the rows of the grid take up.
        for (int i = 0; i < 6000; ++i) s.push_back(static_cast<char>(rng() % 256));
        m.e.leer(s);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(m.antes[i], 5);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(m.despues[i], 5);
    }
}

TEST(Escritura, DigitsByStateAndColumn) {
    struct Caso {
        uint8_t estado;
        char dentro, ultima;
    };
    // Only the empty cell and the wall have a digit of their own for column 80; the other states
    // are saved alike in any column.
    const Caso casos[] = {{kEdVacio, '1', '4'}, {kEdPared, '2', '5'}, {kEdInicio, '3', '3'},
                          {kEdAgua, '6', '6'},  {kEdCanon, '7', '7'}, {kEdTraje, '8', '8'}};
    for (const auto& c : casos) {
        EXPECT_EQ(digito_guardado(c.estado, 1), c.dentro);
        EXPECT_EQ(digito_guardado(c.estado, 79), c.dentro);
        EXPECT_EQ(digito_guardado(c.estado, 80), c.ultima);
        // The glyph and key tables must be inverses for these states, or the key shown for a cell
        // would set a different one.
        EXPECT_EQ(estado_de_tecla(static_cast<uint8_t>(glifo_editor(c.estado))), c.estado);
    }
    // Edit keys are case-sensitive: 'a' and 'p' are keys, their capitals are not.
    EXPECT_EQ(estado_de_tecla('A'), -1);
    EXPECT_EQ(estado_de_tecla('P'), -1);
}
