// Water and the diving suit: pickup, swimming, sinking, the dive and drowning.
#include "game/play/tests/banco.hpp"

using namespace banco;
using namespace quimbaro;

namespace {

class Agua : public testing::TestWithParam<Caso> {};

TEST_P(Agua, FiguraTerminaDondeDebe) {
    jugar_caso(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Reglas, Agua,
    testing::Values(
        // Entering water: a diagonal step, "2" with the suit, a narrow cell, or a fall.
        Caso{"paso_diagonal_sin_traje", {"S..", "~w#", "###"}, "6", -2},
        Caso{"paso_diagonal_con_traje", {"S..", "~w#", "###"}, "6", 1, 1},
        Caso{"paso_diagonal_izquierda_sin_traje", {"..S", "#w~", "###"}, "4", -2},
        Caso{"paso_diagonal_izquierda_con_traje", {"..S", "#w~", "###"}, "4", 1, 1},
        Caso{"dos_sin_traje_no_entra", {"#S#", "#~#", "###"}, "2", 1},
        Caso{"dos_con_traje_entra", {"#S#", "#w#", "###"}, "2", 1, 1},
        // Standing over water with nothing beside.
        Caso{"sobre_agua_sin_traje_se_ahoga", {".S.", "~~~", "###"}, "-", -2, 0, true},
        Caso{"sobre_agua_junto_a_pared_sin_traje", {"#S.", "~~~", "###"}, "- -", 1},
        Caso{"sobre_agua_con_traje_y_pared_diagonal", {".S.", "~~#", "~~#", "###"}, "- -", 1, 1},
        Caso{"con_pared_diagonal_baja_con_dos", {".S.", "~w#", "~~#", "###"}, "2", 1, 1},
        // Diagonally below both water: it falls in and dives to the bottom.
        Caso{"sobre_agua_ancha_con_traje_bucea", {".S.", "~~~", "~w~", "###"}, "-", 1, 1},
        // A free-standing water column one cell wide: steps in, falls and dives down it.
        Caso{"columna_de_agua_con_traje", {".S.", ".~.", ".~.", ".w.", ".#."}, "-", 1, 1},
        // Swimming enters only water cells.
        Caso{"nada_a_la_derecha", {"#W~w#", "#####"}, "6 6", 1, 1},
        Caso{"nada_a_la_izquierda", {"#w~W#", "#####"}, "4 4", 1, 1},
        Caso{"nada_hacia_abajo", {"#W#", "#~#", "#w#", "###"}, "2 2", 1, 1},
        Caso{"nada_hacia_arriba", {"#w#", "#~#", "#W#", "###"}, "8 8", 1, 1},
        Caso{"no_sale_por_el_lado", {"#W.", "###"}, "6", 1, 1},
        Caso{"no_nada_contra_pared", {"#W#", "###"}, "6 4 2", 1, 1},
        Caso{"sale_junto_a_pared_derecha", {".@#", "~W#", "###"}, "8", 1, 1},
        Caso{"sale_junto_a_pared_izquierda", {"#@.", "#W~", "###"}, "8", 1, 1},
        Caso{"no_sale_sin_pared", {"...", "~W~", "###"}, "8", 1, 1},
        Caso{"no_sale_bajo_techo", {"###", "~W#", "###"}, "8", 1, 1},
        // In water every key is used up: no jumps, no walks, no ESC.
        Caso{"en_el_agua_las_teclas_no_cuentan", {"......", "#W~~~#", "######"}, "9 7 Esc", 1, 1},
        // A fall onto water at its end: with the suit the dive, up to four rows deep.
        Caso{"caida_al_agua_honda",
             {"S.......", "#.......", "........", "~~~~~~~~", "~~~~~~~~", "~~~~~~~~", "~~w~~~~~",
              "~~~~~~~~", "~~~~~~~~", "########"},
             "6 6",
             1,
             1},
        Caso{"caida_al_agua_de_dos_filas",
             {"S.......", "#.......", "........", "~~~~~~~~", "~~w~~~~~", "########"},
             "6 6",
             1,
             1},
        // Without the suit the fall drowns it, and block 16 then ends the run at column 80.
        Caso{"caida_al_agua_sin_traje",
             {"S.......", "#.......", "..@.....", "~~~~~~~~", "~~~~~~~~", "########"},
             "6 6",
             -2,
             0,
             true},
        // The first step off the ledge over water with the suit: water right below after the
        // drop, and block 18 takes it in.
        Caso{"borde_sobre_agua_con_traje", {"S...", "#...", "~~w~", "####"}, "6 6", 1, 1},
        Caso{"borde_sobre_agua_sin_traje", {"S...", "#.@.", "~~~~", "####"}, "6 6", -2, 0, true},
        // The order of the blocks for "6", "4" and "2": the suit is picked up only from the
        // cell next to it before any other move of the tick, and block 16 looks at the cell
        // block 15 has just climbed down to.
        Caso{"paso_diagonal_y_traje_al_lado", {".S..", "#~wt", "####"}, "6", 1, 1},
        Caso{"traje_a_dos_celdas_a_la_derecha", {"S@t", "###"}, "6", 1},
        Caso{"traje_a_dos_celdas_a_la_izquierda", {"t@S", "###"}, "4", 1},
        Caso{"baja_sobre_el_agua_sin_traje", {".S#", ".@.", "~~~", "###"}, "2", -2, 0, true},
        // The dive stops where the water ends, whatever lies below it.
        Caso{"buceo_en_agua_de_una_fila", {".S.", "~w~", "...", "###"}, "-", 1, 1},
        Caso{"buceo_sobre_un_canon", {".S.", "~w~", ".o.", "###"}, "-", 1, 1},
        // A trapdoor over water.
        Caso{"trampa_sobre_agua_con_traje", {".S.", ".T.", "...", "~w~", "###"}, "-", 1, 1},
        Caso{"trampa_sobre_agua_sin_traje", {".S.", ".T.", ".@.", "~~~", "###"}, "-", -2}),
    nombre_de);

// Picking up the suit: the cell empties, TRAJE is 1, and the key is used up (no drop).
TEST(Traje, SeRecogeAndandoHaciaEl) {
    struct {
        std::vector<std::string> etapa;
        const char* tecla;
    } casos[] = {
        {{"St.", "#..", "...", "###"}, "6"},
        {{".tS", "..#", "...", "###"}, "4"},
    };
    for (auto& c : casos) {
        Banco b(c.etapa);
        Punto t = b.en('t');
        b.jugar(c.tecla);
        EXPECT_EQ(b.g.TRAJE, 1) << c.tecla;
        EXPECT_EQ(b.figura(), t) << c.tecla;
        EXPECT_EQ(b.g.Q[t.x][t.y], kVacio) << c.tecla;
        EXPECT_EQ(b.ch(t.x, t.y), 1) << c.tecla;
        EXPECT_EQ(b.g.F, 1) << c.tecla;
    }
}

// Water in front blocks walking; the suit then lets the figure swim.
TEST(Traje, SinElNoSeNada) {
    Banco b({"S~~#", "####"});
    b.jugar("6");
    EXPECT_EQ(b.figura(), (Punto{1, 1}));
    EXPECT_EQ(b.g.TRAJE, 0);
}

// Sinking: with water below, one row down when the count of water ticks first exceeds 5000.
TEST(Agua, SeHundeTras5000Ticks) {
    Banco b({"#~#", "#W#", "#~#", "#~#", "###"}, 1);
    b.g.AGUA = 0;
    b.ticks(5000);
    EXPECT_EQ(b.figura(), (Punto{2, 2}));
    EXPECT_EQ(b.g.AGUA, 5000);
    b.ticks(1);
    EXPECT_EQ(b.figura(), (Punto{2, 3}));
    EXPECT_EQ(b.g.AGUA, 0);
    // The count starts again: the next row after another 5001 ticks.
    b.ticks(5000);
    EXPECT_EQ(b.figura(), (Punto{2, 3}));
    b.ticks(1);
    EXPECT_EQ(b.figura(), (Punto{2, 4}));
    // On the bottom it never sinks, and the count stays at 0.
    b.ticks(6000);
    EXPECT_EQ(b.figura(), (Punto{2, 4}));
    EXPECT_EQ(b.g.AGUA, 0);
}

// Swimming sideways keeps the count; climbing out clears it.
TEST(Agua, NadarDeLadoNoReiniciaLaCuenta) {
    Banco b({"#.~~#", "#W~~#", "#~~~#", "#####"}, 1);
    b.g.AGUA = 0;
    b.ticks(2500);
    b.jugar("6");
    b.ticks(2499);
    EXPECT_EQ(b.figura(), (Punto{3, 2}));
    b.ticks(1);
    EXPECT_EQ(b.figura(), (Punto{3, 3}));
    // Back up and out beside the wall on the left.
    b.jugar("4 8 8");
    EXPECT_EQ(b.figura(), (Punto{2, 1}));
    EXPECT_EQ(b.g.AGUA, 0);
}

// The water tick's drawing: the cell left behind shows water, the figure sits on CA.
TEST(Agua, DibujoEnElAgua) {
    Banco b({"#W~#", "####"}, 1);
    b.g.CF = 0, b.g.CM = 14, b.g.CA = 1;
    b.jugar("6");
    EXPECT_EQ(b.ch(2, 1), 219);
    EXPECT_EQ(b.attr(2, 1) & 0x0F, b.g.CA);
    EXPECT_EQ(b.ch(3, 1), 1);
    EXPECT_EQ(b.attr(3, 1), atributo(b.g.CM, b.g.CA));
    // The end-of-tick redraw leaves a figure in water alone, and the background is CF again.
    EXPECT_EQ((b.pc.attr >> 4) & 7, b.g.CF);
}

// The dive: three dive steps of 699 cannonball steps each, and F = 1 even after a hit.
TEST(Agua, BuceoPasosYEstado) {
    Banco b({".S.", "~~~", "~~~", "~~~", "~~~", "~~~", "###"}, 1);
    int32_t antes = b.g.Z4;
    b.jugar("-");
    // The tick, the fall's single pass in place, and the dive.
    EXPECT_EQ(b.g.Z4 - antes, 1 + 1300 + 3 * 699);
    EXPECT_EQ(b.figura(), (Punto{2, 5}));
    EXPECT_EQ(b.g.F, 1);
    EXPECT_EQ(b.g.PIQUERO, 0);
}

TEST(Agua, BuceoSobreviveAUnaBala) {
    Banco b({".S.", "~~~", "~~~o", "~~~", "~~~", "~~~", "###"}, 1);
    b.g.Z4 = -1'000'000; // the ball stands still in the water column the figure dives down
    b.g.Z1[1] = 2;
    b.jugar("-");
    EXPECT_EQ(b.figura(), (Punto{2, 5}));
    EXPECT_EQ(b.g.F, 1);
}

// The diagonal step into water starts the water count at 1, whatever it held before: the
// figure sinks on the 5000th water tick after the step.
TEST(Agua, ElPasoDiagonalEmpiezaLaCuentaEn1) {
    Banco b({".S.#", "#~~#", "#~~#", "#~~#", "####"}, 1);
    b.g.AGUA = 4000;
    b.jugar("6");
    ASSERT_EQ(b.figura(), (Punto{3, 2}));
    EXPECT_EQ(b.g.AGUA, 1);
    b.ticks(4999);
    EXPECT_EQ(b.figura(), (Punto{3, 2}));
    b.ticks(1);
    EXPECT_EQ(b.figura(), (Punto{3, 3}));
}

// Any cell below that is not water clears the count, not only a wall: after a long stay over
// an empty cell, swimming over deep water does not sink the figure at once.
TEST(Agua, LaCuentaSeBorraSobreCualquierCeldaQueNoSeaAgua) {
    for (char debajo : {'.', 'o', 't'}) {
        std::string fila2 = "#.~#";
        fila2[1] = debajo;
        Banco b({"#W~#", fila2, "#~~#", "####"}, 1);
        b.g.AGUA = 0;
        b.ticks(6000);
        EXPECT_EQ(b.g.AGUA, 0) << debajo;
        b.jugar("6");
        EXPECT_EQ(b.figura(), (Punto{3, 1})) << debajo;
        b.ticks(4998);
        EXPECT_EQ(b.figura(), (Punto{3, 1})) << debajo;
    }
}

// Block 17 looks at the water below by itself: coming down beside a wall over water, where
// neither block 16 nor block 18 acts, drowns a figure without the suit and dives with it.
TEST(Agua, BajadaJuntoAParedSobreElAgua) {
    const std::vector<std::string> etapa = {"......", "...#..", "S..#..", "#.~~..", "#.###."};
    {
        Banco b(etapa);
        b.jugar("9");
        EXPECT_EQ(b.figura(), (Punto{3, 3}));
        EXPECT_EQ(b.g.F, -2);
    }
    {
        Banco b(etapa, 1);
        b.jugar("9");
        EXPECT_EQ(b.figura(), (Punto{3, 4}));
        EXPECT_EQ(b.g.F, 1);
    }
}

// Block 16's step into a narrow water cell writes a space over the cell the figure stood in,
// also where the figure had just walked in and was never drawn.
TEST(Agua, PasoALaCeldaEstrechaBorraLaDeArriba) {
    Banco b({"S..", ".~.", ".~.", ".#."}, 1);
    ASSERT_EQ(b.ch(2, 1), 219);
    b.jugar("6");
    EXPECT_EQ(b.figura(), (Punto{2, 3}));
    EXPECT_EQ(b.g.F, 1);
    EXPECT_EQ(b.ch(2, 1), ' ');
}

} // namespace
