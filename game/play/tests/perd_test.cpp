// The death screen: its texts as CP437 bytes, its two lines, and its hidden wait for Enter.
#include <algorithm>
#include <set>

#include "game/play/tests/banco.hpp"
#include "game/play/tests/textos.hpp"

using namespace banco;
using namespace quimbaro;
using plat::operator""_cp;

namespace {

std::string fila(const plat::Pc& pc, int y) {
    std::string s = plat::row_text(pc, y);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The texts as their code points give them, and remark 3 as its exact bytes.
TEST(Perd, TextosDeReferencia) {
    const std::string tres = "\xEF\x54\x61\x79\x20\x46\x72\x69\x74\x6F\x2C\x20\x40\x23\x23\x7C"
                             "\x40\x22\x22\x23\x23\xAA\xAA\x23\x5C\xA7\xA6\x5E\x28\x26\x2F\x25";
    EXPECT_EQ(tres.size(), 32u);
    EXPECT_EQ(kBurlas[2], tres);
    EXPECT_EQ(kBurlas[2], std::string("∩Tay Frito, @##|@\"\"##¬¬#\\ºª^(&/%"_cp));
    EXPECT_EQ(kBurlas[1], std::string("Cagaste, JETαN"_cp));
    EXPECT_EQ(kCaidas[3], std::string("Que pena que no seas a prueba de caídas"_cp));
    EXPECT_EQ(kAhogos[4],
              std::string("Tuviste una larga y dolorosa agonía mientras te faltaba el aire"_cp));
    EXPECT_EQ(kBalazos[0], std::string("Chocaste contra una bala de cañón, Kamicaze"_cp));
}

struct Pantalla {
    int16_t F;
    const std::vector<std::string>* causas; // nullptr: no second line
};

class Perd : public testing::TestWithParam<Pantalla> {};

// Two lines in the play's text colour on black; every text of both lists can appear.
TEST_P(Perd, DosLineasAlAzar) {
    Banco b({"S", "#"});
    b.g.F = GetParam().F;
    const auto* causas = GetParam().causas;
    std::set<std::string> burlas_vistas, causas_vistas;
    for (int vez = 0; vez < 300; ++vez) {
        b.pc.TEXTCOLOR(b.g.CM);
        b.pc.push_key(13);
        PERD(b.g);
        std::string uno = fila(b.pc, 1), dos = fila(b.pc, 2);
        ASSERT_NE(std::find(kBurlas.begin(), kBurlas.end(), uno), kBurlas.end()) << uno;
        burlas_vistas.insert(uno);
        EXPECT_EQ(b.attr(1, 1), atributo(b.g.CM, 0));
        if (causas) {
            ASSERT_NE(std::find(causas->begin(), causas->end(), dos), causas->end()) << dos;
            causas_vistas.insert(dos);
        } else {
            EXPECT_EQ(dos, "");
        }
        for (int y = 3; y <= 25; ++y) ASSERT_EQ(fila(b.pc, y), "") << y;
        EXPECT_EQ(b.g.F, GetParam().F);
    }
    EXPECT_EQ(burlas_vistas.size(), 5u);
    EXPECT_EQ(causas_vistas.size(), causas ? 5u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Causas, Perd,
                         testing::Values(Pantalla{-1, &kCaidas}, Pantalla{-2, &kAhogos},
                                         Pantalla{-3, &kBalazos}, Pantalla{-4, nullptr}),
                         [](const testing::TestParamInfo<Pantalla>& i) {
                             return "F" + std::to_string(-i.param.F);
                         });

// What is typed before Enter is echoed black on black into one cell, and the screen is whole
// again afterwards.
TEST(PerdEspera, LoTecleadoNoSeVe) {
    Banco b({"S", "#"});
    b.g.F = -1;
    b.teclas("abc Enter");
    PERD(b.g);
    EXPECT_EQ(b.attr(1, 3), 0x00);
    for (int x = 2; x <= 80; ++x) EXPECT_EQ(b.ch(x, 3), ' ') << x;
    EXPECT_EQ(b.pc.wx1, 1);
    EXPECT_EQ(b.pc.wy1, 1);
    EXPECT_EQ(b.pc.wx2, 80);
    EXPECT_EQ(b.pc.wy2, 25);
    EXPECT_EQ(b.fe.next, b.fe.keys.size()); // every key was read, Enter last
}

} // namespace
