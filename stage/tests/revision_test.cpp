/*
 * Runs revisar_formato on whole stages drawn by etapa. Two tests expect no notes at all for
 * well-formed stages. The third goes through the table of casos_formato, where each stage departs
 * from a well-formed one in a single way, finds the expected note by a piece of its text and
 * compares its severity, line and column.
 */
#include "stage/revision.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "platform/cp437.hpp"
#include "stage/tests/dibujo.hpp"

using namespace stage;
using namespace stage::prueba;
using plat::operator""_cp;

namespace {

// dice and dice_es are pieces of the note, not its full text. Spanish pieces with accents need
// _cp, as they are compared with the CP437 bytes of texto_es.
struct CasoFormato {
    const char* nombre;
    std::string datos;
    bool error; // the note expected first
    int linea;
    int columna;
    const char* dice;
    std::string_view dice_es; // the same note in the editor's words
};

// Takes s by value, so the caller's stage stays as it was. With n = 0 it inserts por, and with an
// empty por it deletes.
std::string cambiar(std::string s, std::size_t at, std::size_t n, const std::string& por) {
    return s.replace(at, n, por);
}

std::vector<CasoFormato> casos_formato() {
    const std::string bien = etapa(llano());
    std::map<int, std::string> dos = llano();
    // This start at (6, 10) is further right than the one at (3, 22), so it is the last in column
    // order and the one that the note points at.
    dos[10] = "     S";
    std::map<int, std::string> muchos = llano();
    // The cannons take columns 2 to 52, so the 51st, the first without a ball, is in column 52.
    muchos[5] = " " + std::string(51, 'o');
    std::map<int, std::string> borde = llano();
    borde[12] = std::string(79, ' ') + "~";
    // Adding 81 to the start of a line reaches its LF, after 80 digits and the CR. The 164 bytes
    // appended for "25 lines" are two rows of 82, which bring 23 lines to 25.
    return {
        {"short row", cambiar(bien, inicio_de_linea(4), 1, ""), true, 4, 80, "79 cells",
         "79 celdas"},
        {"long row", cambiar(bien, inicio_de_linea(6), 0, "1"), true, 6, 81, "81 cells",
         "81 celdas"},
        {"letter in a row", cambiar(bien, inicio_de_linea(7) + 9, 1, "x"), true, 7, 10,
         "'x' is no cell", "'x' no es una celda"},
        {"zero inside a row", cambiar(bien, inicio_de_linea(8) + 2, 1, "0"), true, 8, 3,
         "'0' inside a row", "'0' dentro de una fila"},
        {"lone CR", cambiar(bien, inicio_de_linea(9) + 81, 1, ""), true, 9, 81, "lone CR",
         "CR solo"},
        {"25 lines", bien + bien.substr(0, 164), true, 25, 0, "more than 24 lines",
         "más de 24 líneas"_cp},
        {"no start", cambiar(bien, inicio_de_linea(22) + 2, 1, "1"), true, 0, 0, "no start",
         "falta el inicio"},
        {"51 cannons", etapa(muchos), true, 5, 52, "51 cannons", "51 cañones"_cp},
        {"two starts", etapa(dos), false, 10, 6, "2 starts", "2 inicios"},
        {"water in column 80", etapa(borde), false, 12, 80, "column 80 holds water",
         "la columna 80 tiene agua"},
        {"bytes after Ctrl-Z", bien + "\x1a" + "junk", false, 24, 1, "4 bytes after a Ctrl-Z",
         "4 bytes tras un Ctrl-Z"},
        {"empty line at the end", bien + "\r\n", false, 24, 1, "empty line after the last row",
         "línea vacía tras la última fila"_cp},
    };
}

} // namespace

TEST(RevisarFormato, AStageAsTheEditorWritesItHasNoNotes) {
    std::string bien = etapa(llano());
    // 23 rows of 80 digits and CR LF: 23 * 82 = 1886.
    ASSERT_EQ(bien.size(), 1886u);
    EXPECT_TRUE(revisar_formato(bien).empty());
}

TEST(RevisarFormato, RowsOfALoneZeroAndLineFeedsAloneAreFine) {
    std::string s = etapa(llano());
    // Replaces the 80 digits and leaves the line's CR LF in place.
    s.replace(inicio_de_linea(3), 80, "0");
    std::string lf;
    for (char c : s)
        if (c != '\r') lf += c;
    EXPECT_TRUE(revisar_formato(s).empty());
    // CargaEditor counts a lone LF as two positions, so its rows still match those of the game
    // without any CR.
    EXPECT_TRUE(revisar_formato(lf).empty());
}

TEST(RevisarFormato, ReportsEachProblemWhereItIs) {
    for (const CasoFormato& c : casos_formato()) {
        SCOPED_TRACE(c.nombre);
        auto notas = revisar_formato(c.datos);
        ASSERT_FALSE(notas.empty());
        const NotaFormato* n = nullptr;
        // If several notes contain the text, the last one is kept. The pointer stays valid because
        // notas is not changed after this.
        for (const auto& m : notas)
            if (m.texto.find(c.dice) != std::string::npos) n = &m;
        ASSERT_NE(n, nullptr) << notas.front().texto;
        EXPECT_EQ(n->error, c.error);
        EXPECT_EQ(n->linea, c.linea);
        EXPECT_EQ(n->columna, c.columna);
        EXPECT_NE(n->texto_es.find(c.dice_es), std::string::npos) << n->texto_es;
        // Only what is wrong is reported as an error.
        for (const auto& m : notas) {
            EXPECT_FALSE(m.texto_es.empty()) << m.texto;
            if (&m != n) {
                // A case that expects an error may bring further errors with it, but one that
                // expects a warning must bring none.
                EXPECT_FALSE(m.error && !c.error) << m.texto;
            }
        }
    }
}
