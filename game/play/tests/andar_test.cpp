// Walking, climbing, the one-row drops and the deadly falls, through the real tick.
#include "game/play/tests/banco.hpp"

using namespace banco;
using namespace quimbaro;

namespace {

// Walking and climbing (blocks 6, 8, 9, 10, 13, 15).
class Andar : public testing::TestWithParam<Caso> {};

TEST_P(Andar, FiguraTerminaDondeDebe) {
    jugar_caso(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Reglas, Andar,
    testing::Values(
        Caso{"derecha_a_celda_vacia", {"S@", "##"}, "6", 1},
        Caso{"derecha_contra_pared", {"S#", "##"}, "6", 1},
        Caso{"derecha_contra_agua", {"S~", "##"}, "6", 1},
        Caso{"derecha_contra_trampa", {"ST", "##"}, "6", 1},
        Caso{"izquierda_a_celda_vacia", {"@S", "##"}, "4", 1},
        Caso{"izquierda_en_columna_1", {"S.", "##"}, "4", 1},
        Caso{"izquierda_contra_pared", {"#S", "##"}, "4", 1},
        // The floor still under the cell left behind: the figure stands in the air.
        Caso{"primer_paso_fuera_del_borde", {"S@..", "#...", "####"}, "6", 1},
        Caso{"borde_con_suelo_una_fila_abajo", {"S...", "#.@.", "####"}, "6 6", 1},
        Caso{"borde_con_suelo_dos_filas_abajo",
             {"S...", "#...", "..@.", "####"},
             "6 6",
             -1,
             0,
             true},
        // Block 10 looks only under the figure before it falls on; block 13 under all three.
        Caso{
            "caida_derecha_solo_mira_abajo", {"S..", "...", "#..", ".@.", "###"}, "6", -1, 0, true},
        Caso{"caida_izquierda_mira_las_tres", {"..S", ".@.", "..#", "...", "###"}, "4", 1},
        Caso{"caida_izquierda_sin_apoyo", {"..S", "...", "...", ".@.", "###"}, "4", -1, 0, true},
        // A "6" against a wall still drops a figure hanging in the air.
        Caso{"colgado_contra_pared_baja_una_fila", {".S#", ".@.", "###"}, "6", 1},
        Caso{"colgado_sin_tecla_no_cae", {".S.", "...", "###"}, "- - -", 1},
        Caso{"trepa_pared_a_la_derecha", {".@#", ".S#", "###"}, "8", 1},
        Caso{"trepa_pared_a_la_izquierda", {"#@.", "#S.", "###"}, "8", 1},
        Caso{"trepa_entre_dos_paredes", {"#@#", "#S#", "###"}, "8", 1},
        Caso{"no_trepa_pared_y_agua", {"...", "~S#", "###"}, "8", 1},
        Caso{"no_trepa_pared_y_traje", {"...", "tS#", "###"}, "8", 1},
        Caso{"no_trepa_bajo_techo", {".#.", ".S#", "###"}, "8", 1},
        // Column 0 reads as a wall: the figure climbs along the left border.
        Caso{"trepa_junto_al_borde_izquierdo", {"@.", "S.", "##"}, "8", 1},
        // A wall of height three: three presses end one row above its top cell.
        Caso{"trepa_hasta_sobre_la_pared",
             {"....", ".@..", "..#.", "..#.", ".S#.", "####"},
             "8 8 8",
             1},
        Caso{"baja_junto_a_pared", {".S#", ".@#", "...", "###"}, "2", 1},
        Caso{"baja_bajo_el_extremo_de_la_pared", {".S#", "...", "...", ".@.", "###"}, "2", -1},
        Caso{"baja_sobre_suelo_no_hace_nada", {".S.", "###"}, "2", 1},
        // Upper-case and unknown keys, and both halves of an arrow key, move nothing.
        Caso{"teclas_sin_efecto", {"...", ".S.", "###"}, "H K M P Right Left 5", 1}),
    nombre_de);

// Falls: how they end, by where they started and what they land on.
class Caer : public testing::TestWithParam<Caso> {};

TEST_P(Caer, FiguraTerminaDondeDebe) {
    jugar_caso(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Reglas, Caer,
    testing::Values(
        Caso{"de_un_paso_sobre_pared",
             {"S.......", "#.......", "........", "........", "..@.....", "########"},
             "6 6",
             -1,
             0,
             true},
        Caso{
            "de_un_paso_sobre_canon", {"S...", "#...", "..@.", "..o.", "####"}, "6 6", -1, 0, true},
        Caso{
            "de_un_paso_sobre_traje", {"S...", "#...", "..@.", "..t.", "####"}, "6 6", -1, 0, true},
        // A trapdoor's fall keeps the status: it kills only on a wall or on water.
        Caso{"de_trampa_sobre_canon", {".S.", ".T.", ".@.", ".o.", "###"}, "-", 2},
        Caso{"de_trampa_sobre_traje", {".S.", ".T.", ".@.", ".t.", "###"}, "-", 1},
        Caso{"de_trampa_sobre_pared", {".S.", ".T.", "...", ".@.", "###"}, "-", -1},
        // Off the bottom of the stage: the figure stays in row 24, dead of the fall.
        Caso{"fuera_del_fondo_tras_un_paso", {"S...", "#...", "", "..@."}, "6 6", -1, 0, true, 21},
        Caso{"fuera_del_fondo_bajando", {".S#", "...", ".@."}, "2", -1, 0, false, 22},
        Caso{"fuera_del_fondo_bajando_en_fila_24", {".S#", ".@#"}, "2 2", -1, 0, false, 23}),
    nombre_de);

// A fall makes one pass of 1300 cannonball steps for each row, and always at least one.
TEST(Caida, UnaPasadaPorFila) {
    struct {
        std::vector<std::string> etapa;
        int pasadas;
    } casos[] = {
        {{".S.", ".T.", ".#."}, 1},
        {{".S.", ".T.", "...", ".#."}, 2},
        {{".S.", ".T.", "...", "...", "...", ".#."}, 4},
    };
    for (auto& c : casos) {
        Banco b(c.etapa);
        int32_t antes = b.g.Z4;
        b.jugar("-");
        EXPECT_EQ(b.g.Z4 - antes, 1 + 1300 * c.pasadas) << c.etapa.size() << " rows";
        EXPECT_EQ(b.g.F, -1);
    }
}

// A ball in the figure's way ends the fall after that pass, in mid-air, as a cannonball death.
TEST(Caida, BalaAMediaCaida) {
    Banco b({"S....", "#....", ".....", ".....", "..*.o", "..@..", ".....", ".....", "#####"});
    b.g.Z4 = -1'000'000; // the ball stands still at '*'
    b.jugar("6 6");
    EXPECT_EQ(b.figura(), b.en('@'));
    EXPECT_EQ(b.g.F, -3);
}

// The figure is seen at every row of its fall, and each row it left is blank again.
TEST(Caida, DibujaLaFiguraFilaPorFila) {
    Banco b({".S.", ".T.", "...", "...", ".#."});
    std::vector<int> filas;
    b.fe.at_wait = [&](plat::Pc& pc, plat::Wait w) {
        if (w == plat::Wait::Delay) filas.push_back(pc.cy);
    };
    b.jugar("-");
    b.fe.at_wait = nullptr;
    // Each 500 ms wait comes before the figure moves on: it is drawn where it stands.
    EXPECT_EQ(filas, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b.figura(), (Punto{2, 4}));
    EXPECT_EQ(b.ch(2, 4), 1);
    for (int y = 1; y <= 3; ++y) EXPECT_EQ(b.ch(2, y), ' ') << "row " << y;
}

// The one-row drop draws the figure itself and waits before the fall.
TEST(Caida, PasoAlVacioEsperaAntesDeCaer) {
    Banco b({"S...", "#...", "....", "####"});
    b.jugar("6");
    uint64_t t = b.pc.now_ns;
    std::vector<uint64_t> esperas;
    b.fe.at_wait = [&](plat::Pc& pc, plat::Wait w) {
        if (w == plat::Wait::Delay) esperas.push_back(pc.now_ns - t);
    };
    b.jugar("6");
    b.fe.at_wait = nullptr;
    // The drop's half second, then one pass of the fall with its own.
    ASSERT_EQ(esperas.size(), 2u);
    EXPECT_GE(esperas[1] - esperas[0], 500'000'000u);
    EXPECT_EQ(b.g.F, -1);
}

} // namespace
