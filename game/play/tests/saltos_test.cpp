// The vertical, forward and backward jumps and the coming-down block, through the real tick.
#include "game/play/tests/banco.hpp"

using namespace banco;
using namespace quimbaro;

namespace {

std::string a_la_derecha(const std::string& fila) {
    return std::string(80 - fila.size(), '.') + fila;
}

// Forward and backward jumps and block 17 (one tick per key).
class Saltar : public testing::TestWithParam<Caso> {};

TEST_P(Saltar, FiguraTerminaDondeDebe) {
    jugar_caso(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Reglas, Saltar,
    testing::Values(
        Caso{"adelante_en_llano", {"......", "S...@.", "######"}, "9", 1},
        Caso{"atras_en_llano", {"......", ".@...S", "######"}, "7", 1},
        // A wall three columns ahead, one row up, stops the second flight step; the figure
        // is left raised and block 17 brings it down one row.
        Caso{"adelante_contra_pared", {"......", "...#..", "S.@...", "######"}, "9", 1},
        Caso{"atras_contra_pared", {"......", "..#...", "...@.S", "######"}, "7", 1},
        Caso{"adelante_contra_pared_sin_suelo",
             {"......", "...#..", "S.....", "#.....", "..@...", "######"},
             "9",
             -1,
             0,
             true},
        // Moved to column 80 the dead figure stays dead of its fall, water below or not.
        Caso{"muerte_en_el_borde_sigue_siendo_caida",
             {"......", "...#..", "S.....", "#.....", "..@...", std::string(79, '#') + "~",
              std::string(80, '#')},
             "9",
             -1,
             0,
             true},
        Caso{"adelante_a_plataforma_alta", {"......", "...@..", "S#####", "######"}, "9", 1},
        Caso{"atras_a_plataforma_alta", {"......", "..@...", "#####S", "######"}, "7", 1},
        // No room to rise: nothing but the redraw, or block 17 for a figure in the air.
        Caso{"adelante_bajo_techo_diagonal", {".#....", "S.....", "######"}, "9", 1},
        Caso{"adelante_bajo_techo", {"#.....", "S.....", "######"}, "9", 1},
        Caso{"adelante_bajo_techo_colgado", {".#....", "S.....", "@.....", "######"}, "9", 1},
        Caso{"atras_bajo_techo_colgado", {"....#.", ".....S", ".....@", "######"}, "7", 1},
        // The borders stop the flight: the figure never leaves columns 1 to 80.
        Caso{"atras_junto_al_borde_izquierdo", {"......", "@S....", "######"}, "7", 1},
        Caso{"adelante_junto_al_borde_derecho",
             {a_la_derecha("...."), a_la_derecha("S..@"), std::string(80, '#')},
             "9",
             1},
        // Over a gap the landing is a deadly fall; over water it drowns or dives.
        Caso{"adelante_sobre_hueco",
             {"......", "S.....", "#.....", "#.....", "#...@.", "######"},
             "9",
             -1,
             0,
             true},
        Caso{"adelante_sobre_agua_sin_traje",
             {"......", "S.....", "#...@.", "#~~~~~", "######"},
             "9",
             -2},
        Caso{"adelante_sobre_agua_con_traje",
             {"......", "S.....", "#.....", "#~~~w~", "######"},
             "9",
             1,
             1},
        Caso{"en_el_agua_no_salta", {"#~~~~~", "#W~~~~", "######"}, "9 7", 1, 1}),
    nombre_de);

// Cannonball steps per tick, counted by the timer of a stage without cannons.
struct Pasos {
    const char* nombre;
    std::vector<std::string> etapa;
    const char* teclas;
    int pasos;
};

// One tick of 1 step; the vertical hold 6 x 1100; the forward jump 1150 + 2 x 1151 + 1150,
// the backward one 1150 + 2 x 1150 + 1150.
TEST(Saltos, PasosDeBalaPorSalto) {
    const Pasos casos[] = {
        {"adelante", {"......", "S.....", "######"}, "9", 1 + 1150 + 2 * 1151 + 1150},
        {"atras", {"......", ".....S", "######"}, "7", 1 + 1150 + 2 * 1150 + 1150},
        {"adelante_un_paso_de_vuelo",
         {"...#..", "S.....", "######"},
         "9",
         1 + 1150 + 2 * 1151 + 1150},
        {"vertical", {"...", ".S.", "###"}, "8", 1 + 6 * 1100},
        {"vertical_bajo_techo", {".#.", ".S.", "###"}, "8", 1},
        {"adelante_bajo_techo", {".#.", "S..", "###"}, "9", 1},
    };
    for (const auto& c : casos) {
        Banco b(c.etapa);
        int32_t antes = b.g.Z4;
        b.teclas(c.teclas);
        b.ticks(1);
        EXPECT_EQ(b.g.Z4 - antes, c.pasos) << c.nombre;
    }
}

// A ball on the raised figure: no flight steps, but the wait and the descent still follow.
TEST(Saltos, BalaEnLaSubidaCortaElVuelo) {
    Banco b({".*...o", "S.....", "######"});
    b.g.Z4 = -1'000'000; // the ball stands still at '*'
    int32_t antes = b.g.Z4;
    b.jugar("9");
    EXPECT_EQ(b.g.Z4 - antes, 1 + 1150 + 1150);
    EXPECT_EQ(b.figura(), (Punto{3, 2}));
    EXPECT_EQ(b.g.F, -3);
}

// A ball met in the first flight step ends the flight there.
TEST(Saltos, BalaEnElVueloLoTermina) {
    Banco b({"......", "..*..o", "S.....", "######"});
    b.g.Z4 = -1'000'000;
    int32_t antes = b.g.Z4;
    b.jugar("9");
    EXPECT_EQ(b.g.Z4 - antes, 1 + 1150 + 1151 + 1150);
    EXPECT_EQ(b.figura(), (Punto{4, 3}));
    EXPECT_EQ(b.g.F, -3);
}

// The vertical jump: keys read during the hold (timed in emulated ms from the "8").
struct Vertical {
    const char* nombre;
    std::vector<std::string> etapa;
    const char* teclas;
    int pasos; // cannonball steps of the tick
    int16_t F; // status afterwards
};

class SaltoVertical : public testing::TestWithParam<Vertical> {};

TEST_P(SaltoVertical, FiguraTerminaDondeDebe) {
    const auto& c = GetParam();
    Banco b(c.etapa);
    int32_t antes = b.g.Z4;
    b.teclas(c.teclas);
    b.ticks(1);
    EXPECT_EQ(b.figura(), b.fin());
    EXPECT_EQ(b.g.Z4 - antes, c.pasos);
    EXPECT_EQ(b.g.F, c.F);
}

INSTANTIATE_TEST_SUITE_P(
    Reglas, SaltoVertical,
    testing::Values(
        Vertical{"sin_tecla", {"...", ".S.", "###"}, "8", 1 + 6 * 1100, 1},
        // A wall beside the raised figure and its key: the figure grabs it and stays up.
        Vertical{"agarra_pared_derecha", {".@#", ".S.", "###"}, "8 wait:700 6", 1 + 2 * 1100, 1},
        Vertical{"agarra_pared_izquierda", {"#@.", ".S.", "###"}, "8 wait:1200 4", 1 + 3 * 1100, 1},
        // Only a wall is grabbed: water or a trapdoor beside the raised figure is not.
        Vertical{"no_agarra_agua", {"..~", ".S@", "###"}, "8 wait:700 6", 1 + 6 * 1100, 1},
        Vertical{"no_agarra_trampa", {"T..", "@S.", "###"}, "8 wait:700 4", 1 + 6 * 1100, 1},
        // Without a wall there the key waits for the landing and is carried out then.
        Vertical{"sin_pared_anda_al_aterrizar",
                 {"....", ".S@.", "####"},
                 "8 wait:700 6",
                 1 + 6 * 1100,
                 1},
        Vertical{"sin_pared_anda_a_la_izquierda",
                 {"....", "@S..", "####"},
                 "8 wait:700 4",
                 1 + 6 * 1100,
                 1},
        Vertical{"salta_adelante_al_aterrizar",
                 {"........", ".S...@..", "########"},
                 "8 wait:700 9",
                 1 + 6 * 1100 + 1150 + 2 * 1151 + 1150,
                 1},
        // At most one key a pass, and a later one replaces an earlier one.
        Vertical{"la_ultima_tecla_vale",
                 {"........", ".S@.....", "########"},
                 "8 wait:700 9 wait:600 6",
                 1 + 6 * 1100,
                 1},
        // Two keys at the last pass: only the first is read; the other waits for the next tick.
        Vertical{"dos_teclas_en_la_ultima_pasada",
                 {"........", ".S@.....", "########"},
                 "8 wait:2700 6 9",
                 1 + 6 * 1100,
                 1},
        // A key read during the hold counts for the tick's later steps, ESC among them.
        Vertical{"esc_durante_el_salto", {"...", ".S.", "###"}, "8 wait:700 Esc", 1 + 6 * 1100, 0}),
    [](const testing::TestParamInfo<Vertical>& i) { return std::string(i.param.nombre); });

// During the hold the figure is one row up, drawn there, and its starting cell is blank.
TEST(Saltos, VerticalSeVeArriba) {
    Banco b({"...", ".S.", "###"});
    int pasadas_arriba = 0;
    b.fe.at_wait = [&](plat::Pc& pc, plat::Wait w) {
        if (w == plat::Wait::Delay && b.g.Y == 1 && pc.cell(2, 1).ch == 1 &&
            pc.cell(2, 2).ch == ' ')
            ++pasadas_arriba;
    };
    b.jugar("8");
    b.fe.at_wait = nullptr;
    EXPECT_EQ(pasadas_arriba, 6);
    EXPECT_EQ(b.figura(), (Punto{2, 2}));
    EXPECT_EQ(b.ch(2, 2), 1);
    EXPECT_EQ(b.ch(2, 1), ' ');
}

// After a grab the figure hangs beside the wall and climbs on with "8".
TEST(Saltos, TrasAgarrarSigueTrepando) {
    Banco b({"..#", "..#", ".S.", "###"});
    b.teclas("8 wait:700 6");
    b.ticks(1);
    ASSERT_EQ(b.figura(), (Punto{2, 2}));
    b.jugar("8");
    EXPECT_EQ(b.figura(), (Punto{2, 1}));
}

// The forward jump shows each flight step: the figure is drawn where it is during each wait.
TEST(Saltos, AdelanteDibujaCadaPaso) {
    Banco b({"......", "S.....", "######"});
    std::vector<Punto> vistos;
    b.fe.at_wait = [&](plat::Pc& pc, plat::Wait w) {
        if (w == plat::Wait::Delay && pc.cell(b.g.X, b.g.Y).ch == 1) vistos.push_back(b.figura());
    };
    b.jugar("9");
    b.fe.at_wait = nullptr;
    EXPECT_EQ(vistos, (std::vector<Punto>{{2, 1}, {3, 1}, {4, 1}}));
    EXPECT_EQ(b.figura(), (Punto{5, 2}));
    for (int x = 2; x <= 4; ++x) EXPECT_EQ(b.ch(x, 1), ' ') << x;
    EXPECT_EQ(b.ch(1, 2), ' ');
    EXPECT_EQ(b.ch(5, 2), 1);
}

// A key carried out after the vertical jump's landing: the landing cell is blanked again, so
// the jump or drop that follows is not shown beside a second figure.
TEST(Saltos, ElSueloDelSaltoVerticalQuedaEnBlanco) {
    struct {
        const char* nombre;
        std::vector<std::string> etapa;
        const char* teclas;
    } casos[] = {
        {"salto_adelante", {"........", ".S......", "########"}, "8 wait:2700 9"},
        {"paso_al_vacio", {"........", ".S......", "#......."}, "8 wait:2700 6"},
    };
    for (auto& c : casos) {
        Banco b(c.etapa);
        int demoras = 0;
        int con_fantasma = 0;
        b.fe.at_wait = [&](plat::Pc& pc, plat::Wait w) {
            if (w != plat::Wait::Delay || ++demoras <= 6) return;
            if (pc.cell(2, 2).ch == 1 && b.figura() != Punto{2, 2}) ++con_fantasma;
        };
        b.teclas(c.teclas);
        b.ticks(1);
        b.fe.at_wait = nullptr;
        EXPECT_GT(demoras, 6) << c.nombre;
        EXPECT_EQ(con_fantasma, 0) << c.nombre;
    }
}

} // namespace
