// Loading a stage: the position-counting reader, its prompts and its confirmation.
#include <array>
#include <random>

#include "editor/tests/banco.hpp"
#include "platform/cp437.hpp"

namespace {

using plat::operator""_cp;
using prueba::EditorTest;
using prueba::fila;

using Rejilla = std::array<std::array<uint8_t, 25>, 82>; // [x][y] like A

// Repeats linea as it stands, so the caller's string has to carry its own line end.
std::string filas(int n, const std::string& linea) {
    std::string s;
    for (int i = 0; i < n; ++i) s += linea;
    return s;
}

// The 80 digits take positions 1 to 80, CR takes 81 and LF takes 82, which ends the row; the next
// digit starts at position 1 again.
const std::string kMuros = std::string(79, '2') + "5\r\n"; // a full row of walls

// A stage as the save writes it: a cannon at (3, 1), a start at (80, 2), water at (1, 23).
std::string etapa_guardada(const char* fin_de_linea) {
    std::string s;
    for (int y = 1; y <= 23; ++y) {
        for (int x = 1; x <= 80; ++x)
            s.push_back(x == 3 && y == 1    ? '7'
                        : x == 80 && y == 2 ? '3'
                        : x == 1 && y == 23 ? '6'
                        : x == 80           ? '5'
                                            : '2');
        s += fin_de_linea;
    }
    return s;
}

// What A must hold after loading etapa_guardada. The "5" that closes a row has no state of its own
// and becomes 2, like the walls before it; 7, 3 and 6 load as themselves.
void guardada(Rejilla& g) {
    for (int y = 1; y <= 23; ++y)
        for (int x = 1; x <= 80; ++x) g[x][y] = 2;
    g[3][1] = 7;
    g[80][2] = 3;
    g[1][23] = 6;
}

struct Carga {
    const char* nombre;
    std::string datos;
    // A plain function pointer is enough because the lambdas below capture nothing. It edits a
    // copy of the grid taken before the load.
    void (*cambios)(Rejilla&); // what the load changes in a grid of water
};

// GoogleTest finds this through the argument's type, so a failure shows the case's name and not
// the bytes of the struct.
void PrintTo(const Carga& c, std::ostream* os) {
    *os << c.nombre;
}

class LoadTest : public EditorTest, public ::testing::WithParamInterface<Carga> {
  protected:
    Rejilla antes{};
    void SetUp() override {
        fe.poner("");
        brevanto::INICIO(b);
        // Water everywhere, so that every cell the load leaves alone shows it.
        for (int y = 1; y <= 24; ++y)
            for (int x = 1; x <= 81; ++x) b.A[x][y] = 6;
        // Row 0 and column 0 are copied too, so a stray write there shows as a difference from
        // what INICIO left.
        for (int x = 0; x <= 81; ++x)
            for (int y = 0; y <= 24; ++y) antes[x][y] = b.A[x][y];
    }
};

TEST_P(LoadTest, PlacesCellsByPosition) {
    prueba::escribir("etapa7.pas", GetParam().datos);
    b.X = 9;
    b.Y = 4;
    ASSERT_TRUE(llamar(brevanto::RECUPERAR, "\"7\" Enter s"));
    // Starting from antes turns each cell that cambios leaves out into a check that the load did
    // not touch it.
    Rejilla esperado = antes;
    GetParam().cambios(esperado);
    for (int y = 0; y <= 24; ++y)
        for (int x = 0; x <= 81; ++x)
            ASSERT_EQ(b.A[x][y], esperado[x][y]) << "cell " << x << ", " << y;
    // Only columns 1 to 80 of rows 1 to 23 are compared with the screen; column 81 and row 24 are
    // checked in A alone.
    for (int y = 1; y <= 23; ++y) {
        std::string glifos;
        for (int x = 1; x <= 80; ++x) glifos.push_back(stage::glifo_editor(esperado[x][y]));
        ASSERT_EQ(plat::row_text(pc, y), glifos) << "screen row " << y;
    }
    // The Row24 case fills row 24 of A with walls, and this screen row must still be blank.
    EXPECT_EQ(fila(pc, 24), "");
    EXPECT_EQ(b.X, 9) << "the load moves no cursor of the editor";
    EXPECT_EQ(b.Y, 4);
    EXPECT_EQ(fila(pc, 47), "") << "a readable file loads silently";
}

// The cases pin down how positions are counted. In CtrlZ the reader stops at byte 0x1A: the "22"
// before it fills cells 1 and 2 and the walls after it never arrive. Its literal is split because
// \x takes in all the hex digits that follow and would swallow the next "22".
INSTANTIATE_TEST_SUITE_P(
    Files, LoadTest,
    ::testing::Values(
        Carga{"SavedStage", etapa_guardada("\r\n"), guardada},
        Carga{"LfLineEnds", etapa_guardada("\n"), guardada},
        Carga{"ZeroRow", "0\r\n" + kMuros,
              [](Rejilla& g) {
                  // The "0" at position 1 moves the count to 80, CR and LF take 81 and 82, and the
                  // walls start at position 1 of row 2.
                  for (int x = 1; x <= 80; ++x) g[x][1] = 0, g[x][2] = 2;
              }},
        // A "0" empties its whole row, the digits before it included, and ends it at 80.
        Carga{"ZeroMidLine", "2222022\r\n2",
              [](Rejilla& g) {
                  for (int x = 1; x <= 80; ++x) g[x][1] = 0;
                  g[81][1] = 2; // the digit after the "0" is at position 81
                  g[3][2] = 2;  // position 82 ended the row; the line end took 1 and 2
              }},
        Carga{"ZeroThenLineEnd", "220\r\n2",
              [](Rejilla& g) {
                  // With nothing between the "0" and the line end, CR and LF fall on 81 and 82, so
                  // the last "2" lands at position 1 of row 2 and not at 3 as above.
                  for (int x = 1; x <= 80; ++x) g[x][1] = 0;
                  g[1][2] = 2;
              }},
        // A short line's line end takes two positions and the row goes on.
        Carga{"ShortLines", "222\r\n222\r\n",
              [](Rejilla& g) {
                  for (int x : {1, 2, 3, 6, 7, 8}) g[x][1] = 2;
              }},
        Carga{"ShortLinesWithLf", "222\n222\n",
              [](Rejilla& g) {
                  // A lone LF counts for two positions, just as CR LF does: it takes 4 and 5, and
                  // the second "222" begins at 6.
                  for (int x : {1, 2, 3, 6, 7, 8}) g[x][1] = 2;
              }},
        Carga{"NineAndLetters", "9ab2Z9-1",
              [](Rejilla& g) {
                  // "9" and the characters that are no digits take a position but change nothing.
                  // The "2" is the fourth character and the "1", which loads as 0, the eighth.
                  g[4][1] = 2;
                  g[8][1] = 0;
              }},
        Carga{"DigitsAnywhere", "45", [](Rejilla& g) { g[1][1] = 0, g[2][1] = 2; }},
        Carga{"CtrlZ",
              "22\x1a"
              "22\r\n" +
                  kMuros,
              [](Rejilla& g) { g[1][1] = g[2][1] = 2; }},
        Carga{"Row24", filas(24, kMuros),
              [](Rejilla& g) {
                  for (int y = 1; y <= 24; ++y)
                      for (int x = 1; x <= 80; ++x) g[x][y] = 2;
              }},
        Carga{"RowsBeyond24", filas(30, "0\r\n"),
              [](Rejilla& g) {
                  // Rows 25 to 30 of the file have to be dropped: a column of the grid ends at
                  // index 24.
                  for (int y = 1; y <= 24; ++y)
                      for (int x = 1; x <= 80; ++x) g[x][y] = 0;
              }},
        Carga{"Position81", std::string(81, '2') + "\r\n8",
              [](Rejilla& g) {
                  for (int x = 1; x <= 81; ++x) g[x][1] = 2;
                  g[2][2] = 8; // the LF took position 1 of row 2
              }},
        // Position 82 has no cell: a digit or a "0" there changes nothing and ends the row.
        Carga{"DigitAtPosition82", std::string(82, '2') + "7",
              [](Rejilla& g) {
                  for (int x = 1; x <= 81; ++x) g[x][1] = 2;
                  g[1][2] = 7;
              }},
        Carga{"ZeroAtPosition82", std::string(81, '2') + "07",
              [](Rejilla& g) {
                  for (int x = 1; x <= 81; ++x) g[x][1] = 2;
                  g[1][2] = 7;
              }},
        Carga{"Empty", "", [](Rejilla&) {}}),
    [](const auto& i) { return std::string(i.param.nombre); });

TEST_F(EditorTest, LoadAsksForTheNumberAndThenForConfirmation) {
    EXPECT_FALSE(correr("Esc 2 \"7\" Enter"));
    EXPECT_EQ(fila(pc, 43), "Escriba el número de etapa: 7"_cp);
    EXPECT_EQ(fila(pc, 44), "¿Está seguro(a)?(S/N)?:"_cp);
    EXPECT_EQ(pc.cy, 44);
    // CP437 has one byte per character, so size() counts screen columns even with accents. The
    // cursor waits just after the closing space, which fila trims.
    EXPECT_EQ(pc.cx, static_cast<int>("¿Está seguro(a)?(S/N)?: "_cp.size()) + 1);
}

struct Rechazo {
    const char* tecla;
};

void PrintTo(const Rechazo& r, std::ostream* os) {
    *os << r.tecla;
}

class LoadConfirmTest : public EditorTest, public ::testing::WithParamInterface<Rechazo> {};

TEST_P(LoadConfirmTest, AnyKeyButSLeavesTheGridAlone) {
    // The file has walls in all three cells checked below, so the 6 at (2, 1) and the 0 at (3, 1)
    // show that it was not loaded.
    prueba::escribir("etapa7.pas", filas(23, kMuros));
    EXPECT_FALSE(correr(std::string("p a Esc 2 \"7\" Enter ") + GetParam().tecla));
    EXPECT_EQ(fila(pc, 1), "pa");
    EXPECT_EQ(fila(pc, 2), "");
    EXPECT_EQ(b.A[1][1], 2);
    EXPECT_EQ(b.A[2][1], 6);
    EXPECT_EQ(b.A[3][1], 0);
    EXPECT_EQ(fila(pc, 43), "");
    EXPECT_EQ(fila(pc, 44), "");
}

// GoogleTest accepts only letters, digits and underscores in these names, so "Alt-N" cannot be
// used as it stands.
INSTANTIATE_TEST_SUITE_P(Keys, LoadConfirmTest,
                         ::testing::Values(Rechazo{"S"}, Rechazo{"n"}, Rechazo{"Esc"},
                                           Rechazo{"Enter"}, Rechazo{"Alt-N"}),
                         [](const auto& i) { return prueba::nombre_de_guion(i.param.tecla); });

TEST_F(EditorTest, LoadOfAMissingFileChangesNothing) {
    EXPECT_FALSE(correr("p a Esc 2 \"7\" Enter s"));
    EXPECT_EQ(fila(pc, 1), "pa");
    EXPECT_EQ(b.A[1][1], 2);
    for (int y = 43; y <= 47; ++y) EXPECT_EQ(fila(pc, y), "") << "row " << y;
}

TEST_F(EditorTest, LoadIntoAClearedGridThenEditingGoesOn) {
    prueba::escribir("etapa7.pas", etapa_guardada("\r\n"));
    EXPECT_FALSE(correr("p Esc 3 Esc 2 \"7\" Enter s Right Right"));
    Rejilla g{};
    guardada(g);
    for (int y = 1; y <= 23; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(b.A[x][y], g[x][y]);
    EXPECT_EQ(plat::row_text(pc, 1).substr(0, 4), "ppcp");
    // row_text keeps all 80 columns, so index 78 is column 79: a wall, then the start in column
    // 80.
    EXPECT_EQ(plat::row_text(pc, 2).substr(78), "pm");
    EXPECT_EQ(fila(pc, 49), "7") << "editing starts again at (1, 1) and moved onto the cannon";
    EXPECT_EQ(b.X, 3);
}

// Random bytes, digits and line ends among them: whatever they hold, only states land in A,
// only inside it, and the screen shows A.
TEST_F(EditorTest, HostileFilesStayInsideTheGrid) {
    fe.poner("");
    brevanto::INICIO(b);
    // INICIO ran once, before the loop, so each load goes on top of the grid the previous one
    // left.
    for (unsigned semilla = 1; semilla <= 40; ++semilla) {
        // The standard fixes the sequence of mt19937, and % stands in for a library distribution,
        // so a failing seed gives the same file everywhere.
        std::mt19937 azar(semilla);
        // From 0 to 5999 bytes. Without a "0" to skip ahead, 24 rows of 82 positions use up about
        // 1968, so many files run on past the last row.
        std::string datos(static_cast<std::size_t>(azar() % 6000), '\0');
        for (auto& c : datos) {
            const unsigned r = azar() % 4;
            c = static_cast<char>(r == 0 ? "0123456789\r\n"[azar() % 12] : azar() % 256);
        }
        prueba::escribir("etapa7.pas", datos);
        b.X = 33;
        b.Y = 7;
        b.C = 'q';
        ASSERT_TRUE(llamar(brevanto::RECUPERAR, "\"7\" Enter s"));
        for (int y = 0; y <= 24; ++y)
            for (int x = 0; x <= 81; ++x) {
                const uint8_t v = b.A[x][y];
                if (x == 0 || y == 0) {
                    ASSERT_EQ(v, 0) << "outside the grid";
                }
                // Digits 1 and 4 load as 0, 5 loads as 2 and 9 is skipped, so none of these four
                // values may turn up in A.
                ASSERT_TRUE(v == 0 || v == 2 || v == 3 || v == 6 || v == 7 || v == 8);
                if (x >= 1 && x <= 80 && y >= 1 && y <= 23) {
                    ASSERT_EQ(pc.cell(x, y).ch, static_cast<uint8_t>(stage::glifo_editor(v)));
                }
            }
        EXPECT_EQ(b.X, 33);
        EXPECT_EQ(b.Y, 7);
        EXPECT_EQ(b.C, 'q');
        EXPECT_LE(b.TT, 25);
    }
}

} // namespace
