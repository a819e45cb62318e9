// A stage goes from the editor to a file and back, and the game reads that file as drawn.
#include <random>

#include "editor/tests/banco.hpp"

namespace {

using prueba::EditorTest;
using prueba::leer;

// The game's cell code of each editor state.
int8_t codigo(uint8_t estado) {
    switch (estado) {
    case 0: return 0;
    case 2: return 1;
    case 3: return 2;
    case 6: return 3;
    case 7: return 4;
    case 8: return 5;
    default: return -100;
    }
}

// Walls, water, cannons, suits and starts, column 80 holding each kind.
constexpr const char* kDibujo = "m p p a a c t Space p 70*Right p c 9*Down a m t c 12*Down Left "
                                "p p Esc 4 22*Down 10*Right c a a t Esc 4 5*Down 79*Right m "
                                "Down t Down a Down Space Esc";

TEST_F(EditorTest, TheGameReadsASavedStageAsItWasDrawn) {
    EXPECT_TRUE(correr(std::string(kDibujo) + " 1 \"7\" Enter s Esc"));
    const std::string datos = leer("etapa7.pas");
    ASSERT_EQ(datos.size(), 1886u);
    int8_t Q[stage::kCols + 1][stage::kGameRows + 1];
    for (auto& col : Q)
        for (auto& c : col) c = -1;
    const int16_t canones = stage::leer_juego(reinterpret_cast<const uint8_t*>(datos.data()),
                                              static_cast<int>(datos.size()), Q);
    int dibujados = 0;
    for (int y = 1; y <= 23; ++y)
        for (int x = 1; x <= 80; ++x) {
            ASSERT_EQ(Q[x][y], codigo(b.A[x][y])) << "cell " << x << ", " << y;
            dibujados += b.A[x][y] == 7;
        }
    for (int x = 1; x <= 80; ++x) ASSERT_EQ(Q[x][24], -1) << "row 24 is not in the file";
    EXPECT_EQ(canones, dibujados);
    EXPECT_GE(dibujados, 3);
}

TEST_F(EditorTest, ASavedStageLoadsBackIntoTheGridThatWasSaved) {
    EXPECT_FALSE(correr(std::string(kDibujo) + " 1 \"7\" Enter s 3 Esc 2 \"7\" Enter s"));
    // Draw the same stage again on a fresh editor to compare with.
    plat::Pc pc2;
    prueba::Teclado fe2;
    pc2.fe = &fe2;
    brevanto::Brevanto dibujado(pc2);
    fe2.poner(kDibujo);
    EXPECT_THROW(brevanto::PROGRAMA(dibujado), plat::RunEnd);
    for (int y = 1; y <= 23; ++y) {
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(b.A[x][y], dibujado.A[x][y]);
        EXPECT_EQ(plat::row_text(pc, y), plat::row_text(pc2, y)) << "screen row " << y;
    }
}

// The digit of a state in a column, written out here from the file format.
char digito(uint8_t estado, int x) {
    switch (estado) {
    case 2: return x == 80 ? '5' : '2';
    case 3: return '3';
    case 6: return '6';
    case 7: return '7';
    case 8: return '8';
    default: return x == 80 ? '4' : '1';
    }
}

class FileRoundTrip : public EditorTest, public ::testing::WithParamInterface<const char*> {};

// A well-formed file of every kind of cell loads and saves back byte for byte (with CR LF).
TEST_P(FileRoundTrip, LoadThenSaveGivesTheSameFile) {
    std::mt19937 azar(7);
    const uint8_t estados[] = {0, 2, 3, 6, 7, 8};
    std::string crlf, dado;
    for (int y = 1; y <= 23; ++y) {
        std::string linea;
        for (int x = 1; x <= 80; ++x) linea.push_back(digito(estados[azar() % 6], x));
        crlf += linea + "\r\n";
        dado += linea + GetParam();
    }
    prueba::escribir("etapa7.pas", dado);
    EXPECT_TRUE(correr("Esc 2 \"7\" Enter s Esc 1 \"8\" Enter s Esc"));
    EXPECT_EQ(leer("etapa8.pas"), crlf);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, FileRoundTrip, ::testing::Values("\r\n", "\n"),
                         [](const auto& i) {
                             return std::string(i.param[0] == '\r' ? "CrLf" : "Lf");
                         });

} // namespace
