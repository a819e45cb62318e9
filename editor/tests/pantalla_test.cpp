// The editor's screen, cursor editing and menu.
#include "editor/tests/banco.hpp"
#include "platform/cp437.hpp"

namespace {

using plat::operator""_cp;
using prueba::EditorTest;
using prueba::fila;

TEST_F(EditorTest, StartShowsTheHelpTextOnA50RowScreen) {
    // Text already on the screen makes the blank rows below prove that the start clears it.
    pc.WRITE("garbage from before");
    // With no keys queued, the first wait for a key throws RunEnd, so correr returns false and the
    // screen stays as the start left it.
    EXPECT_FALSE(correr(""));
    EXPECT_EQ(pc.rows, 50);
    const std::string_view ayuda[] = {
        "Funciones:"_cp,
        ""_cp,
        "\" \": Borra una pared"_cp,
        "\"p\": Edita una pared"_cp,
        "\"m\": Edita el personaje(donde empieza)"_cp,
        "\"a\": Edita el agua"_cp,
        "\"c\": Edita un cañón"_cp,
        "\"t\": Edita un traje rana"_cp,
        "\"ESC\": Activa el menú"_cp,
        ""_cp,
        ""_cp,
        "Menú:"_cp,
        ""_cp,
        "\"1\": Salva la etapa"_cp,
        "\"2\": Recupera una etapa"_cp,
        "\"3\": Empezar una etapa de nuevo"_cp,
        "\"4\": Vuelve al editor de etapas"_cp,
        "\"ESC\": Salir del programa"_cp,
    };
    for (int y = 1; y <= 50; ++y) {
        // The 18 entries of ayuda cover rows 25 to 42: row 25 reads ayuda[0] and row 42 reads
        // ayuda[17]. The other rows must be blank.
        const bool es_ayuda = y >= 25 && y <= 42;
        EXPECT_EQ(fila(pc, y), es_ayuda ? ayuda[y - 25] : "") << "row " << y;
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(pc.cell(x, y).attr, 0x07);
    }
    // The trailing blanks of "Funciones: " and "Menú: " are written, not left over.
    EXPECT_EQ(plat::row_text(pc, 25).substr(0, 11), "Funciones: ");
    // The _cp literal holds one byte per screen character, so "Menú: " is six bytes long, the same
    // as the six cells compared.
    EXPECT_EQ(plat::row_text(pc, 36).substr(0, 6), "Menú: "_cp);
    EXPECT_EQ(pc.cx, 1);
    EXPECT_EQ(pc.cy, 1);
    // Row 24 is included although the cursor cannot reach it, since a loaded file can fill it.
    for (int y = 1; y <= 24; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(b.A[x][y], 0);
}

// A key script and the cell, counted from 1, where the cursor must end.
struct Movimiento {
    const char* guion;
    int x, y;
};

// GoogleTest finds this overload through the argument's type and prints the script in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Movimiento& m, std::ostream* os) {
    *os << m.guion;
}

class CursorTest : public EditorTest, public ::testing::WithParamInterface<Movimiento> {};

TEST_P(CursorTest, StaysInsideTheStage) {
    EXPECT_FALSE(correr(GetParam().guion));
    EXPECT_EQ(b.X, GetParam().x);
    EXPECT_EQ(b.Y, GetParam().y);
    EXPECT_EQ(pc.cx, GetParam().x) << "the screen cursor is on the cell being edited";
    EXPECT_EQ(pc.cy, GetParam().y);
    // The bounds take in the spare column 81 and row 24, so a stray write just past the stage's
    // edge would show as well.
    for (int y = 1; y <= 24; ++y)
        for (int x = 1; x <= 81; ++x) ASSERT_EQ(b.A[x][y], 0) << "moving edits nothing";
}

// Capital P, M, H and K have the same codes as the scan codes of Down, Right, Up and Left, so they
// move the cursor: "P P M M H K" goes down to row 3, right to column 3, then back to (2, 2).
// Lower-case "h" and the other capitals leave it where it is.
INSTANTIATE_TEST_SUITE_P(
    Moves, CursorTest,
    ::testing::Values(Movimiento{"Right Right Down", 3, 2}, Movimiento{"Up Left", 1, 1},
                      Movimiento{"30*Down", 1, 23}, Movimiento{"100*Right", 80, 1},
                      Movimiento{"100*Right 30*Down Up Left", 79, 22}, Movimiento{"P P M", 2, 3},
                      Movimiento{"P P M M H K", 2, 2}, Movimiento{"Down A C T S h", 1, 2},
                      // ESC then "4" goes back to editing at the top-left cell.
                      Movimiento{"Right Down Esc 4", 1, 1},
                      Movimiento{"Right Down Esc x 9 4", 1, 1}),
    [](const auto& i) { return prueba::nombre_de_guion(i.param.guion); });

// The edited cell and the final cursor column are kept apart because an edit steps right: "Down p"
// edits (1, 2) and ends at column 2. No final row is needed, as an edit stays in its row.
struct Edicion {
    const char* guion;
    int x, y;       // cell edited
    uint8_t estado; // its state afterwards
    char glifo;     // its glyph on screen
    int cx;         // cursor column afterwards
};

void PrintTo(const Edicion& e, std::ostream* os) {
    *os << e.guion;
}

class EditKeyTest : public EditorTest, public ::testing::WithParamInterface<Edicion> {};

TEST_P(EditKeyTest, SetsTheCellAndShowsItsGlyph) {
    const auto& e = GetParam();
    EXPECT_FALSE(correr(e.guion));
    EXPECT_EQ(b.A[e.x][e.y], e.estado);
    EXPECT_EQ(pc.cell(e.x, e.y).ch, static_cast<uint8_t>(e.glifo));
    EXPECT_EQ(b.X, e.cx);
    EXPECT_EQ(pc.cx, e.cx);
    EXPECT_EQ(pc.cy, e.y);
}

// In "p Left Space" the wall goes into column 1, Left returns to it, and Space sets it back to 0
// and steps to column 2 like the other edits.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditKeyTest,
    ::testing::Values(Edicion{"Down p", 1, 2, 2, 'p', 2}, Edicion{"m", 1, 1, 3, 'm', 2},
                      Edicion{"a", 1, 1, 6, 'a', 2}, Edicion{"c", 1, 1, 7, 'c', 2},
                      Edicion{"t", 1, 1, 8, 't', 2}, Edicion{"p Left Space", 1, 1, 0, ' ', 2},
                      // Ctrl+Right's scan code is "t": a suit.
                      Edicion{"Ctrl-Right", 1, 1, 8, 't', 2},
                      // At column 80 the cursor stays, and a second key overwrites the cell.
                      Edicion{"79*Right p", 80, 1, 2, 'p', 80},
                      Edicion{"79*Right p c", 80, 1, 7, 'c', 80},
                      Edicion{"5*Down 79*Right a", 80, 6, 6, 'a', 80}),
    [](const auto& i) { return prueba::nombre_de_guion(i.param.guion); });

struct Estado {
    const char* guion;
    const char* fila49;
};

void PrintTo(const Estado& e, std::ostream* os) {
    *os << e.guion;
}

class Row49Test : public EditorTest, public ::testing::WithParamInterface<Estado> {};

// The value shown is that of the cell under the cursor after the pass's move and before its
// edit, one digit overwriting the last.
TEST_P(Row49Test, ShowsTheStateUnderTheCursor) {
    EXPECT_FALSE(correr(GetParam().guion));
    EXPECT_EQ(fila(pc, 49), GetParam().fila49);
}

// "p" shows 0 because the cell was still empty when the key was read. In "p Left m Left" the "m"
// shows the old 2 while writing 3, and the last Left comes back to column 1 and shows that 3.
INSTANTIATE_TEST_SUITE_P(States, Row49Test,
                         ::testing::Values(Estado{"p", "0"}, Estado{"p Left", "2"},
                                           Estado{"p Left m", "2"}, Estado{"p Left m Left", "3"},
                                           Estado{"Right Right c Left", "7"},
                                           Estado{"a t Left", "8"}, Estado{"a t Left Left", "6"},
                                           Estado{"Ctrl-Right Left", "8"}),
                         [](const auto& i) { return prueba::nombre_de_guion(i.param.guion); });

// P, M, H and K are left out here because they act as arrows and would move the cursor.
TEST_F(EditorTest, UpperCaseEditLettersDoNothing) {
    EXPECT_FALSE(correr("A C T S"));
    EXPECT_EQ(fila(pc, 1), "");
    EXPECT_EQ(b.X, 1);
}

// Each "m" writes state 3 and steps right without clearing an earlier start, so three of them fill
// columns 1 to 3.
TEST_F(EditorTest, AnyNumberOfStartsCanBePlaced) {
    EXPECT_FALSE(correr("m m m"));
    EXPECT_EQ(fila(pc, 1), "mmm");
    for (int x = 1; x <= 3; ++x) EXPECT_EQ(b.A[x][1], 3);
}

// The keys after Esc include "5": SALVA takes the value 5 for ESC, but typing that digit chooses
// nothing.
TEST_F(EditorTest, MenuWaitsAtTheMenuLineAndIgnoresOtherKeys) {
    EXPECT_FALSE(correr("p Esc x 5 0 Up S"));
    EXPECT_EQ(b.SALVA, 0);
    EXPECT_EQ(pc.cx, 1);
    EXPECT_EQ(pc.cy, 36);
    EXPECT_EQ(fila(pc, 44), "") << "no save has started";
}

// Alt-N is an extended key whose scan code, 49, is also the code of "1", so the menu takes it as
// the save choice. The script then runs out at the number prompt, which is why the prompt is still
// on row 44.
TEST_F(EditorTest, AltNInTheMenuSaves) {
    EXPECT_FALSE(correr("Esc Alt-N"));
    EXPECT_EQ(fila(pc, 44), "¿Con qué número de etapa?(ENTER para última etapa):"_cp);
}

// The first Esc leaves editing and the second is menu choice 5, which makes PROGRAMA return, so
// correr gives true here.
TEST_F(EditorTest, EscInTheMenuEndsTheEditorWithoutSaving) {
    EXPECT_TRUE(correr("p a Esc Esc"));
    EXPECT_EQ(b.SALVA, 5);
    EXPECT_EQ(pc.rows, 50);
    EXPECT_EQ(fila(pc, 1), "pa");
    EXPECT_TRUE(carpeta.contenido().empty());
}

TEST_F(EditorTest, NewStageBlanksTheStageButNotTheRest) {
    // A 24th line fills the hidden row 24, which "3" must leave as it is.
    std::string datos;
    // A wall is "2" in columns 1 to 79 and "5" in column 80, so each line fills its whole row with
    // walls.
    for (int y = 1; y <= 24; ++y) datos += std::string(79, '2') + "5\r\n";
    prueba::escribir("etapa7.pas", datos);
    EXPECT_FALSE(correr("Esc 2 \"7\" Enter s p Esc 3"));
    for (int y = 1; y <= 23; ++y) {
        EXPECT_EQ(fila(pc, y), "") << "row " << y;
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(b.A[x][y], 0);
    }
    // Column 80 is checked too: its "5" loads as the same state 2 as the "2" of the other columns.
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(b.A[x][24], 2);
    EXPECT_EQ(fila(pc, 25), "Funciones:");
    EXPECT_EQ(fila(pc, 42), "\"ESC\": Salir del programa");
    // The "p" typed after the load showed the wall already at (1, 1), and clearing the stage
    // leaves that digit on row 49.
    EXPECT_EQ(fila(pc, 49), "2");
    EXPECT_EQ(pc.cx, 1) << "editing starts again at the top-left cell";
    EXPECT_EQ(pc.cy, 1);
}

// The edit at column 3 leaves the cursor at column 4. After "3" it is back at (1, 1), so one Down
// ends at (1, 2) and not in column 4.
TEST_F(EditorTest, EditingStartsAgainAtTheTopLeftAfterNewStage) {
    EXPECT_FALSE(correr("Right Right p Esc 3 Down"));
    EXPECT_EQ(b.X, 1);
    EXPECT_EQ(b.Y, 2);
}

} // namespace
