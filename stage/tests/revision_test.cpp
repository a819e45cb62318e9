#include "stage/revision.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "stage/tests/dibujo.hpp"

using namespace stage;
using namespace stage::prueba;

namespace {

struct CasoFormato {
    const char* nombre;
    std::string datos;
    bool error; // the note expected first
    int linea;
    int columna;
    const char* dice;
};

std::string cambiar(std::string s, std::size_t at, std::size_t n, const std::string& por) {
    return s.replace(at, n, por);
}

std::vector<CasoFormato> casos_formato() {
    const std::string bien = etapa(llano());
    std::map<int, std::string> dos = llano();
    dos[10] = "     S";
    std::map<int, std::string> muchos = llano();
    muchos[5] = " " + std::string(51, 'o');
    std::map<int, std::string> borde = llano();
    borde[12] = std::string(79, ' ') + "~";
    return {
        {"short row", cambiar(bien, inicio_de_linea(4), 1, ""), true, 4, 80, "79 cells"},
        {"long row", cambiar(bien, inicio_de_linea(6), 0, "1"), true, 6, 81, "81 cells"},
        {"letter in a row", cambiar(bien, inicio_de_linea(7) + 9, 1, "x"), true, 7, 10,
         "'x' is no cell"},
        {"zero inside a row", cambiar(bien, inicio_de_linea(8) + 2, 1, "0"), true, 8, 3,
         "'0' inside a row"},
        {"lone CR", cambiar(bien, inicio_de_linea(9) + 81, 1, ""), true, 9, 81, "lone CR"},
        {"25 lines", bien + bien.substr(0, 164), true, 25, 0, "more than 24 lines"},
        {"no start", cambiar(bien, inicio_de_linea(22) + 2, 1, "1"), true, 0, 0, "no start"},
        {"51 cannons", etapa(muchos), true, 5, 52, "51 cannons"},
        {"two starts", etapa(dos), false, 10, 6, "2 starts"},
        {"water in column 80", etapa(borde), false, 12, 80, "column 80 holds water"},
        {"bytes after Ctrl-Z", bien + "\x1a" + "junk", false, 24, 1, "4 bytes after a Ctrl-Z"},
        {"empty line at the end", bien + "\r\n", false, 24, 1, "empty line after the last row"},
    };
}

} // namespace

TEST(RevisarFormato, AStageAsTheEditorWritesItHasNoNotes) {
    std::string bien = etapa(llano());
    ASSERT_EQ(bien.size(), 1886u);
    EXPECT_TRUE(revisar_formato(bien).empty());
}

TEST(RevisarFormato, RowsOfALoneZeroAndLineFeedsAloneAreFine) {
    std::string s = etapa(llano());
    s.replace(inicio_de_linea(3), 80, "0");
    std::string lf;
    for (char c : s)
        if (c != '\r') lf += c;
    EXPECT_TRUE(revisar_formato(s).empty());
    EXPECT_TRUE(revisar_formato(lf).empty());
}

TEST(RevisarFormato, ReportsEachProblemWhereItIs) {
    for (const CasoFormato& c : casos_formato()) {
        SCOPED_TRACE(c.nombre);
        auto notas = revisar_formato(c.datos);
        ASSERT_FALSE(notas.empty());
        const NotaFormato* n = nullptr;
        for (const auto& m : notas)
            if (m.texto.find(c.dice) != std::string::npos) n = &m;
        ASSERT_NE(n, nullptr) << notas.front().texto;
        EXPECT_EQ(n->error, c.error);
        EXPECT_EQ(n->linea, c.linea);
        EXPECT_EQ(n->columna, c.columna);
        // Only what is wrong is reported as an error.
        for (const auto& m : notas) {
            if (&m != n) {
                EXPECT_FALSE(m.error && !c.error) << m.texto;
            }
        }
    }
}
