// A second look at the engine: what each movement draws and in which colours, how long it
// waits, and orderings that the rule-family tables leave open.
#include <functional>
#include <sstream>

#include "game/play/claves.hpp"
#include "game/play/tests/banco.hpp"

using namespace banco;
using namespace quimbaro;

namespace {

// A front-end that calls back at every platform call that costs emulated time. Giving only
// GOTOXY a cost makes each callback see the cursor where the call before left it.
struct Espia : Teclado {
    std::function<void(plat::Pc&)> al_cobrar;
    void on_time(plat::Pc& pc) override {
        if (al_cobrar) al_cobrar(pc);
        pc.next_sync_ns = pc.now_ns + 1;
    }
};

void solo_gotoxy_cuesta(plat::Pc& pc) {
    pc.cost_ns.fill(0);
    pc.cost_ns[static_cast<int>(plat::Call::GotoXY)] = 1;
    pc.next_sync_ns = pc.now_ns + 1;
}

// Colours that tell the background, the figure, the walls and the water apart, with the
// stage drawn again in them.
void colores(Banco& b) {
    b.g.CF = 2, b.g.CM = 14, b.g.CP = 7, b.g.CA = 1;
    b.cargar();
}

// ---- waits ----

// The half-second DELAYs and the cannonball steps of one tick, movement by movement, on
// stages without cannons (the timer then only counts). Other calls cost nothing here, so the
// emulated time of the tick is the sum of its DELAYs.
struct Espera {
    const char* nombre;
    std::vector<std::string> etapa;
    const char* teclas;
    int traje;
    int demoras; // DELAY(500) calls
    int pasos;   // cannonball steps
};

class Esperas : public testing::TestWithParam<Espera> {};

TEST_P(Esperas, DemorasYPasosDelTick) {
    const auto& c = GetParam();
    Banco b(c.etapa, c.traje);
    b.pc.cost_ns.fill(0);
    int demoras = 0;
    b.fe.at_wait = [&](plat::Pc&, plat::Wait w) {
        if (w == plat::Wait::Delay) ++demoras;
    };
    const uint64_t t0 = b.pc.now_ns;
    const int32_t z0 = b.g.Z4;
    b.teclas(c.teclas);
    b.ticks(1);
    b.fe.at_wait = nullptr;
    EXPECT_EQ(demoras, c.demoras);
    EXPECT_EQ(b.pc.now_ns - t0, static_cast<uint64_t>(c.demoras) * 500'000'000u);
    EXPECT_EQ(b.g.Z4 - z0, c.pasos);
}

INSTANTIATE_TEST_SUITE_P(
    Movimientos, Esperas,
    testing::Values(
        Espera{"adelante", {"......", "S.....", "######"}, "9", 0, 3, 1 + 1150 + 2 * 1151 + 1150},
        Espera{"atras", {"......", ".....S", "######"}, "7", 0, 3, 1 + 4 * 1150},
        // Left hanging against the wall, block 17 adds its half second and no steps.
        Espera{"adelante_y_bajada",
               {"......", "...#..", "S.....", "######"},
               "9",
               0,
               4,
               1 + 1150 + 2 * 1151 + 1150},
        // A refused jump from the air: only block 17.
        Espera{"bajada_sin_salto", {".#....", "S.....", "......", "######"}, "9", 0, 1, 1},
        Espera{"vertical", {"...", ".S.", "###"}, "8", 0, 6, 1 + 6 * 1100},
        Espera{"vertical_agarrado", {".@#", ".S.", "###"}, "8 wait:700 6", 0, 2, 1 + 2 * 1100},
        // The one-row drop waits for nothing; the fall after it waits first, then per row.
        Espera{"paso_al_vacio", {".S..", "....", "..#.", "####"}, "6", 0, 0, 1},
        Espera{"paso_al_vacio_y_caida",
               {".S..", "....", "....", "....", "####"},
               "6",
               0,
               1 + 2,
               1 + 2 * 1300},
        Espera{"paso_a_la_izquierda_y_caida",
               {"..S.", "....", "....", "....", "####"},
               "4",
               0,
               1 + 2,
               1 + 2 * 1300},
        // Block 15 starts its fall at once.
        Espera{"bajando_y_caida", {".S#", "...", "...", "...", "###"}, "2", 0, 2, 1 + 2 * 1300},
        // The fall's single pass in place, then the dive's own half second and 3 x 699 steps.
        Espera{"buceo", {".S.", "~~~", "~~~", "~~~", "~~~", "###"}, "", 1, 2, 1 + 1300 + 3 * 699},
        Espera{"trampa", {".S.", ".T.", "...", "...", ".#."}, "", 0, 3, 1 + 3 * 1300},
        // Block 4 comes before block 9: a climb that ends with nothing beside the figure
        // does not turn into a vertical jump in the same tick.
        Espera{"trepar_sobre_la_pared", {"...", "...", ".S#", "###"}, "8", 0, 0, 1},
        // Block 17 drowns the figure over water; block 18 then makes its single pass in place.
        Espera{"adelante_sobre_el_agua",
               {"......", "S.....", "#.....", "#~~~~~", "######"},
               "9",
               0,
               3 + 1 + 1,
               1 + 1150 + 2 * 1151 + 1150 + 1300}),
    [](const testing::TestParamInfo<Espera>& i) { return std::string(i.param.nombre); });

// ---- drawing ----

// The tick frame: a tick that reads a key blanks the figure's cell before the rules run and
// draws the figure again at the end; both halves of an arrow key do so. A tick without a key
// leaves the figure on the screen throughout.
TEST(Dibujo, ElTickBorraLaFiguraSiLeeUnaTecla) {
    struct {
        const char* nombre;
        std::vector<std::string> etapa;
        const char* teclas; // one word per tick
        std::vector<bool> borrada;
    } casos[] = {
        {"sin_tecla", {".S.", "###"}, "-", {false}},
        {"tecla_que_no_mueve", {".S.", "###"}, "5", {true}},
        {"flecha", {".S.", "###"}, "Right -", {true, true, false}},
    };
    for (auto& c : casos) {
        Banco b(c.etapa);
        b.jugar("-"); // the set-up blanked the start cell; the first tick draws the figure
        Espia espia;
        b.pc.fe = &espia;
        solo_gotoxy_cuesta(b.pc);
        bool borrada = false;
        // A figure blanked on the screen is seen at some GOTOXY of the tick.
        espia.al_cobrar = [&](plat::Pc& pc) { borrada |= pc.cell(b.g.X, b.g.Y).ch != 1; };
        std::vector<bool> vistas;
        std::istringstream in(c.teclas);
        std::string w;
        while (in >> w) {
            if (w != "-")
                for (uint16_t k : Teclado::teclas_de(w)) b.pc.push_key(k);
            do {
                borrada = false;
                DOS(b.g);
                vistas.push_back(borrada);
            } while (b.pc.key_waiting());
        }
        espia.al_cobrar = nullptr;
        EXPECT_EQ(vistas, c.borrada) << c.nombre;
        EXPECT_EQ(b.ch(b.g.X, b.g.Y), 1) << c.nombre;
    }
}

// Every pass of a fall shows the figure in CM on CF where it stands during the wait, and the
// rows it has left are blanked on CF.
TEST(Dibujo, CadaPasadaDeLaCaida) {
    Banco b({".S.", ".T.", "...", "...", ".#."});
    colores(b);
    std::vector<Punto> vistos;
    b.fe.at_wait = [&](plat::Pc& pc, plat::Wait w) {
        if (w != plat::Wait::Delay) return;
        const plat::Cell& c = pc.cell(b.g.X, b.g.Y);
        EXPECT_EQ(c.ch, 1) << b.g.Y;
        EXPECT_EQ(c.attr, atributo(b.g.CM, b.g.CF)) << b.g.Y;
        for (int y = 1; y < b.g.Y; ++y) {
            EXPECT_EQ(pc.cell(2, y).ch, ' ') << y;
            EXPECT_EQ(pc.cell(2, y).attr >> 4, b.g.CF) << y;
        }
        vistos.push_back(b.figura());
    };
    b.jugar("-");
    b.fe.at_wait = nullptr;
    EXPECT_EQ(vistos, (std::vector<Punto>{{2, 1}, {2, 2}, {2, 3}}));
    EXPECT_EQ(b.attr(2, 4), atributo(b.g.CM, b.g.CF));
}

// The one-row drop after a step draws the figure in its new row before the wait that comes
// ahead of the fall.
TEST(Dibujo, PasoAlVacioSeVeAntesDeLaEspera) {
    struct {
        std::vector<std::string> etapa;
        const char* tecla;
        Punto caida; // where the figure stands during the drop's wait
    } casos[] = {
        {{".S..", "....", "....", "####"}, "6", {3, 2}},
        {{"..S.", "....", "....", "####"}, "4", {2, 2}},
    };
    for (auto& c : casos) {
        Banco b(c.etapa);
        bool primera = true, visto = false;
        b.fe.at_wait = [&](plat::Pc& pc, plat::Wait w) {
            if (w != plat::Wait::Delay || !primera) return;
            primera = false;
            visto = b.figura() == c.caida && pc.cell(c.caida.x, c.caida.y).ch == 1;
        };
        b.jugar(c.tecla);
        b.fe.at_wait = nullptr;
        EXPECT_TRUE(visto) << c.tecla;
        EXPECT_EQ(b.g.F, -1) << c.tecla;
    }
}

// The backward jump blanks each cell it leaves, the raised row included, like the forward one.
TEST(Dibujo, SaltoAtrasDejaSuCaminoEnBlanco) {
    Banco b({"......", ".....S", "######"});
    b.jugar("- 7");
    EXPECT_EQ(b.figura(), (Punto{2, 2}));
    for (int x = 3; x <= 5; ++x) EXPECT_EQ(b.ch(x, 1), ' ') << x;
    EXPECT_EQ(b.ch(6, 2), ' ');
    EXPECT_EQ(b.ch(2, 2), 1);
}

// The dive: the figure is seen above the water during its first half second; the cell above
// the water is blanked in the colours of the fall, the water cells it passes on CA, and it
// ends in CM on CA. Each wait of a dive step keeps the cursor at (80, 24) and writes nothing.
TEST(Dibujo, Buceo) {
    Banco b({".S.", "~~~", "~~~", "~~~", "~~~", "~~~", "###"}, 1);
    colores(b);
    Espia espia;
    b.pc.fe = &espia;
    solo_gotoxy_cuesta(b.pc);
    int en_la_esquina = 0;
    espia.al_cobrar = [&](plat::Pc& pc) {
        if (pc.cx == 80 && pc.cy == 24) ++en_la_esquina;
    };
    bool visto_arriba = false;
    espia.at_wait = [&](plat::Pc& pc, plat::Wait w) {
        // The dive's own wait is the last one, with the figure still above the water.
        if (w == plat::Wait::Delay)
            visto_arriba = pc.cell(2, 1).ch == 1 && pc.cell(2, 1).attr == atributo(14, 2);
    };
    const plat::Cell esquina = b.pc.cell(80, 24);
    b.jugar("-");
    espia.al_cobrar = nullptr;
    espia.at_wait = nullptr;
    EXPECT_TRUE(visto_arriba);
    EXPECT_EQ(en_la_esquina, 3000 + 6000 + 9000);
    EXPECT_EQ(b.pc.cell(80, 24), esquina);
    EXPECT_EQ(b.figura(), (Punto{2, 5}));
    EXPECT_EQ(b.g.F, 1);
    EXPECT_EQ(b.ch(2, 1), ' ');
    EXPECT_EQ(b.attr(2, 1) >> 4, b.g.CF);
    for (int y = 2; y <= 4; ++y) {
        EXPECT_EQ(b.ch(2, y), ' ') << y;
        EXPECT_EQ(b.attr(2, y) >> 4, b.g.CA) << y;
    }
    EXPECT_EQ(b.ch(2, 5), 1);
    EXPECT_EQ(b.attr(2, 5), atributo(b.g.CM, b.g.CA));
    EXPECT_EQ(b.ch(2, 6), 219); // water below the end of the dive is untouched
}

// A free-standing water column: block 16 clears the land cell and steps the figure into the
// top water cell; the dive that follows clears that cell as "the cell above the water", so it
// shows as a blank on CF, not as water, while the grid keeps the water.
TEST(Dibujo, ColumnaDeAguaDejaSuCeldaDeArribaEnBlanco) {
    Banco b({".S.", ".~.", ".~.", ".~.", ".#."}, 1);
    colores(b);
    b.jugar("-");
    EXPECT_EQ(b.figura(), (Punto{2, 4}));
    EXPECT_EQ(b.g.F, 1);
    EXPECT_EQ(b.ch(2, 1), ' ');
    EXPECT_EQ(b.attr(2, 1) >> 4, b.g.CF);
    EXPECT_EQ(b.ch(2, 2), ' ');
    EXPECT_EQ(b.attr(2, 2) >> 4, b.g.CF);
    EXPECT_EQ(b.g.Q[2][2], kAgua);
    EXPECT_EQ(b.ch(2, 3), ' ');
    EXPECT_EQ(b.attr(2, 3) >> 4, b.g.CA);
    EXPECT_EQ(b.attr(2, 4), atributo(b.g.CM, b.g.CA));
}

// Block 17: the figure is seen in the air for its half second, then that cell is blanked and
// the figure is drawn one row lower at the end of the tick.
TEST(Dibujo, BajadaTrasElSalto) {
    Banco b({"......", "...#..", "S.....", "######"});
    colores(b);
    Punto ultima{};
    bool visible = false;
    b.fe.at_wait = [&](plat::Pc& pc, plat::Wait w) {
        if (w != plat::Wait::Delay) return;
        ultima = b.figura();
        visible = pc.cell(b.g.X, b.g.Y).ch == 1;
    };
    b.jugar("9");
    b.fe.at_wait = nullptr;
    EXPECT_EQ(ultima, (Punto{3, 2}));
    EXPECT_TRUE(visible);
    EXPECT_EQ(b.ch(3, 2), ' ');
    EXPECT_EQ(b.ch(3, 3), 1);
    EXPECT_EQ(b.figura(), (Punto{3, 3}));
}

// Sinking: the cell left shows water (a space on CA) and the figure is drawn in CM on CA one
// row lower.
TEST(Dibujo, HundirseEnElAgua) {
    Banco b({"#~#", "#W#", "#~#", "#~#", "###"}, 1);
    colores(b);
    b.g.AGUA = 5000;
    b.jugar("-");
    EXPECT_EQ(b.figura(), (Punto{2, 3}));
    EXPECT_EQ(b.ch(2, 2), ' ');
    EXPECT_EQ(b.attr(2, 2) >> 4, b.g.CA);
    EXPECT_EQ(b.ch(2, 3), 1);
    EXPECT_EQ(b.attr(2, 3), atributo(b.g.CM, b.g.CA));
}

// Two start cells: the figure starts at the later one; the other keeps its figure on the
// screen and its code in the grid, where it stands in the way like any non-empty cell.
TEST(Dibujo, DosInicios) {
    Banco b({"S.S.", "####"});
    EXPECT_EQ(b.figura(), (Punto{3, 1}));
    EXPECT_EQ(b.ch(1, 1), 1);
    EXPECT_EQ(b.ch(3, 1), ' ');
    EXPECT_EQ(b.g.Q[1][1], kInicio);
    b.jugar("4 4");
    EXPECT_EQ(b.figura(), (Punto{2, 1}));
}

// A cannon with a wall directly to its left: the ball's first move blanks the wall's glyph on
// the screen, and the grid keeps the wall.
TEST(Dibujo, BalaSobreLaPared) {
    Banco b({"..#o", "", "S", "#"});
    colores(b);
    b.g.Z4 = 2000;
    BALAS(b.g);
    EXPECT_EQ(b.ch(3, 1), ' ');
    EXPECT_EQ(b.attr(3, 1) >> 4, b.g.CF);
    EXPECT_EQ(b.g.Q[3][1], kPared);
    EXPECT_EQ(b.ch(2, 1), '*');
    EXPECT_EQ(b.attr(2, 1), atributo(b.g.CP, b.g.CF));
}

// ---- the death screen ----

// Both lines in the play's last text colour (blinking included) on black; the whole screen
// black; the line is read in the one-cell window at (1, 3) in black on black, each typed
// character over the one before; the whole screen is the window again afterwards.
TEST(PantallaDeMuerte, ColoresYVentana) {
    for (int cm : {14, 4 + 16}) {
        Banco b({"S", "#"});
        b.g.F = -2;
        b.g.CM = static_cast<uint8_t>(cm);
        b.pc.TEXTCOLOR(cm);
        b.pc.TEXTBACKGROUND(3);
        std::vector<uint8_t> eco;
        b.fe.at_wait = [&](plat::Pc& pc, plat::Wait w) {
            if (w != plat::Wait::LineInput) return;
            EXPECT_EQ(pc.wx1, 1);
            EXPECT_EQ(pc.wy1, 3);
            EXPECT_EQ(pc.wx2, 1);
            EXPECT_EQ(pc.wy2, 3);
            EXPECT_EQ(pc.attr, 0x00);
            eco.push_back(pc.cell(1, 3).ch);
            if (pc.cell(1, 3).ch != ' ') {
                EXPECT_EQ(pc.cell(1, 3).attr, 0x00);
            }
            EXPECT_EQ(pc.cell(2, 3).ch, ' ');
        };
        b.teclas("xyz Enter");
        PERD(b.g);
        b.fe.at_wait = nullptr;
        // Seen before each key is taken: nothing yet, then each typed character in turn.
        EXPECT_EQ(eco, (std::vector<uint8_t>{' ', 'x', 'y', 'z'})) << cm;
        for (int y = 1; y <= 2; ++y)
            for (int x = 1; x <= 80; ++x) {
                if (b.ch(x, y) == ' ') continue;
                EXPECT_EQ(b.attr(x, y), con_parpadeo(cm, 0)) << x << "," << y;
            }
        for (int y = 1; y <= 25; ++y)
            for (int x = 1; x <= 80; ++x) ASSERT_EQ(b.attr(x, y) & 0x70, 0) << x << "," << y;
        EXPECT_EQ(b.pc.wx1, 1);
        EXPECT_EQ(b.pc.wy1, 1);
        EXPECT_EQ(b.pc.wx2, 80);
        EXPECT_EQ(b.pc.wy2, 25);
    }
}

// ---- when the key is used up ----

// "2" into the water with the suit uses the key up: a one-cell-deep pool over a hole does not
// let block 15 take the figure on down in the same tick.
TEST(Tecla, BajarAlAguaLaGasta) {
    Banco b({"#S#", "#~#", "#.#", "#.#", "###"}, 1);
    b.jugar("2");
    EXPECT_EQ(b.figura(), (Punto{2, 2}));
    EXPECT_EQ(b.g.F, 1);
    EXPECT_EQ(b.g.G, ' ');
}

// Picking up the suit over a gap uses the key up: neither a further step nor a drop follows.
TEST(Tecla, RecogerElTrajeLaGasta) {
    struct {
        std::vector<std::string> etapa;
        const char* tecla;
    } casos[] = {
        {{"St..", "#...", "....", "####"}, "6"},
        {{"..tS", "...#", "....", "####"}, "4"},
    };
    for (auto& c : casos) {
        Banco b(c.etapa);
        Punto t = b.en('t');
        b.jugar(c.tecla);
        EXPECT_EQ(b.figura(), t) << c.tecla;
        EXPECT_EQ(b.g.F, 1) << c.tecla;
        EXPECT_EQ(b.g.TRAJE, 1) << c.tecla;
    }
}

} // namespace
