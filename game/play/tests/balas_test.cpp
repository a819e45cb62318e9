// Cannons and cannonballs: the set-up's list, the step timer, flight, re-arming and hits.
#include <climits>

#include "game/play/reglas.hpp"
#include "game/play/tests/banco.hpp"

using namespace banco;
using namespace quimbaro;

namespace {

// n cannonball steps that each move the balls.
void mover(Banco& b, int n = 1) {
    for (int i = 0; i < n; ++i) {
        b.g.Z4 = 2000;
        BALAS(b.g);
    }
}

bool hay_balas_en_pantalla(const Banco& b) {
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x)
            if (b.ch(x, y) == '*') return true;
    return false;
}

// The set-up: the start cell, the cannon list in column-then-row order, and F.
TEST(Uno, InicioYListaDeCanones) {
    std::vector<std::string> etapa(7, std::string(12, '.'));
    etapa[4][9] = 'o'; // (10, 5)
    etapa[6][2] = 'o'; // (3, 7)
    etapa[1][4] = 'S';
    Banco b(etapa);
    EXPECT_EQ(b.figura(), (Punto{5, 2}));
    EXPECT_EQ(b.g.Q[5][2], kVacio);
    EXPECT_EQ(b.ch(5, 2), ' '); // the figure drawn by the stage drawing is gone
    ASSERT_EQ(b.g.Z3, 2);
    EXPECT_EQ(b.g.Z1[1], 2);
    EXPECT_EQ(b.g.Z2[1], 7);
    EXPECT_EQ(b.g.Z1[2], 9);
    EXPECT_EQ(b.g.Z2[2], 5);
    EXPECT_EQ(b.g.F, 3);
}

TEST(Uno, DondeEmpiezaLaFigura) {
    struct {
        const char* nombre;
        std::vector<std::string> etapa;
        Punto inicio;
    } casos[] = {
        // The last start cell in column order: the rightmost, and in it the lowest.
        {"varios_inicios", {"..S.", ".S..", "..S.", "S..."}, {3, 3}},
        // Without a start cell, the top left corner.
        {"sin_inicio", {"....", ".#.."}, {1, 1}},
    };
    for (auto& c : casos) {
        Banco b(c.etapa);
        EXPECT_EQ(b.figura(), c.inicio) << c.nombre;
        EXPECT_EQ(b.g.Q[c.inicio.x][c.inicio.y], kVacio) << c.nombre;
    }
    // The other start cells keep their code.
    Banco b({"..S.", ".S..", "..S.", "S..."});
    EXPECT_EQ(b.g.Q[3][1], kInicio);
    EXPECT_EQ(b.g.Q[2][2], kInicio);
}

// Beyond 50 cannons the rest are cells without a ball; the list never holds more.
TEST(Uno, CincuentaCanonesComoMucho) {
    std::string fila(26, 'o');
    Banco b({"S", fila, fila});
    ASSERT_EQ(b.g.Z3, 50);
    EXPECT_EQ(b.g.F, 51);
    EXPECT_EQ(b.g.Z1[49], 24);
    EXPECT_EQ(b.g.Z2[49], 2);
    EXPECT_EQ(b.g.Z1[50], 24);
    EXPECT_EQ(b.g.Z2[50], 3);
}

// A shorter list after a longer one: no entry of the earlier stage is left to fly.
TEST(Uno, NoQuedanBalasDeOtraEtapa) {
    Banco b({"S", "...o..o..o"});
    ASSERT_EQ(b.g.Z3, 3);
    b.filas = {"S", "...o"};
    b.cargar();
    EXPECT_EQ(b.g.Z3, 1);
    EXPECT_EQ(b.g.Z1[2], 0);
    EXPECT_EQ(b.g.Z1[3], 0);
}

// The timer: 2000 steps move nothing, the 2001st moves every ball and resets it.
TEST(Balas, SePasanCada2001Pasos) {
    Banco b({".....o", "...o..", "", "S", "#"});
    for (int i = 0; i < 2000; ++i) BALAS(b.g);
    EXPECT_EQ(b.g.Z4, 2000);
    EXPECT_EQ(b.g.Z1[1], 3);
    EXPECT_EQ(b.g.Z1[2], 5);
    EXPECT_FALSE(hay_balas_en_pantalla(b));
    BALAS(b.g);
    EXPECT_EQ(b.g.Z4, 0);
    EXPECT_EQ(b.g.Z1[1], 2);
    EXPECT_EQ(b.g.Z1[2], 4);
    EXPECT_EQ(b.ch(2, 2), '*');
    EXPECT_EQ(b.ch(4, 1), '*');
    EXPECT_EQ(b.attr(4, 1), atributo(b.g.CP, b.g.CF));
    EXPECT_EQ(b.ch(3, 2), ' ');
    EXPECT_EQ(b.ch(5, 1), ' ');
}

// Without cannons the step only counts: nothing drawn, F untouched, the timer saturates.
TEST(Balas, SinCanonesSoloCuenta) {
    Banco b({"S", "#"});
    for (int i = 0; i < 5000; ++i) BALAS(b.g);
    EXPECT_EQ(b.g.Z4, 5000);
    EXPECT_EQ(b.g.F, 1);
    EXPECT_FALSE(hay_balas_en_pantalla(b));
    b.g.Z4 = INT32_MAX - 1;
    for (int i = 0; i < 3; ++i) BALAS(b.g);
    EXPECT_EQ(b.g.Z4, INT32_MAX);
}

// Flight and re-arming, one move at a time: the ball's column after each move.
TEST(Balas, VueloYRearme) {
    struct {
        const char* nombre;
        std::vector<std::string> etapa;
        std::vector<int> columnas; // of ball 1 after each move
    } casos[] = {
        {"rearma_en_su_canon", {"#...o", "", "S", "#"}, {3, 2, 4, 3, 2, 4}},
        // The start cell empty and a wall next to it: the ball stays there for good.
        {"queda_en_su_inicio", {"#.o", "", "S", "#"}, {2, 2, 2}},
        // Starting on a wall left of the cannon: it flies on from there.
        {"empieza_sobre_pared", {"..#o", "", "S", "#"}, {2, 1, 3, 2, 1, 3}},
        {"empieza_sobre_dos_paredes", {".##o", "", "S", "#"}, {3, 3, 3}},
        // Past column 1, as if column 0 were a wall: the nearest cannon from column 2 on.
        {"sin_pared_en_la_fila", {"....o", "", "S", "#"}, {3, 2, 1, 4, 3}},
        {"el_canon_mas_cercano", {"...o..o", "", "S", "#"}, {2, 1, 3, 2, 1, 3}},
    };
    for (auto& c : casos) {
        Banco b(c.etapa);
        std::vector<int> vistas;
        for (std::size_t i = 0; i < c.columnas.size(); ++i) {
            mover(b);
            vistas.push_back(b.g.Z1[1]);
            EXPECT_EQ(b.ch(b.g.Z1[1], 1), '*') << c.nombre << " move " << i + 1;
        }
        EXPECT_EQ(vistas, c.columnas) << c.nombre;
        EXPECT_EQ(b.g.F, b.g.Z3 + 1) << c.nombre;
    }
}

// Two cannons in one row: after its first wall the farther cannon's ball restarts from the
// nearer cannon, in step with that cannon's own ball.
TEST(Balas, DosCanonesEnUnaFila) {
    Banco b({"#...o..o", "", "S", "#"});
    mover(b, 6);
    EXPECT_EQ(b.g.Z1[1], 4);
    EXPECT_EQ(b.g.Z1[2], 4);
    mover(b);
    EXPECT_EQ(b.g.Z1[1], 3);
    EXPECT_EQ(b.g.Z1[2], 3);
}

// What a ball leaves on the screen: a blank on CF over any glyph, on CA over water, and the
// background of the cell it left under the ball itself. The grid keeps its codes.
TEST(Balas, LoQueDejaEnPantalla) {
    Banco b({"~t.To", "", "S", "#"});
    b.g.CF = 0, b.g.CP = 7, b.g.CA = 1;
    mover(b, 3);
    for (int x = 2; x <= 4; ++x) {
        EXPECT_EQ(b.ch(x, 1), ' ') << x;
        EXPECT_EQ(b.attr(x, 1) >> 4, b.g.CF) << x;
    }
    EXPECT_EQ(b.ch(1, 1), '*');
    EXPECT_EQ(b.attr(1, 1), atributo(b.g.CP, b.g.CF)); // into water from dry land: on CF
    mover(b);
    EXPECT_EQ(b.ch(1, 1), ' ');
    EXPECT_EQ(b.attr(1, 1) >> 4, b.g.CA);
    EXPECT_EQ(b.ch(4, 1), '*');
    EXPECT_EQ(b.attr(4, 1), atributo(b.g.CP, b.g.CA)); // out of the water: on CA
    EXPECT_EQ(b.g.Q[1][1], kAgua);
    EXPECT_EQ(b.g.Q[2][1], kTraje);
    EXPECT_EQ(b.g.Q[4][1], kTrampa);
    EXPECT_EQ((b.pc.attr >> 4) & 7, b.g.CF);
}

// A cannon in column 1: its ball would start in column 0; it never shows and never hits.
TEST(Balas, CanonEnLaColumna1) {
    Banco b({"o...", "####"});
    ASSERT_EQ(b.figura(), (Punto{1, 1})); // no start cell: the figure stands on the cannon
    b.ticks(10000);
    EXPECT_EQ(b.g.F, 2);
    EXPECT_FALSE(hay_balas_en_pantalla(b));
}

// A ball whose cannon is gone (a trapdoor opened beside it) stays inside the grid.
TEST(Balas, SinCanonQueLaRearme) {
    for (const char* fila : {"...o", ".#.o", "#..o"}) {
        Banco b({fila, "", "S", "#"});
        b.g.Q[4][1] = kVacio;
        for (int i = 0; i < 200; ++i) {
            mover(b);
            ASSERT_GE(b.g.Z1[1], 1) << fila;
            ASSERT_LE(b.g.Z1[1], 80) << fila;
            ASSERT_EQ(b.ch(b.g.Z1[1], 1), '*') << fila;
        }
        EXPECT_EQ(b.g.F, 2);
    }
}

// The step's hit test over lists of any length: each ball of the list can hit, a ball
// beyond the list's length cannot, and a ball matching only the column or only the row is no
// hit.
TEST(Balas, PruebaDeImpactoPorLongitud) {
    Banco b({"", "", "", "", "", "", "", "", "", "S", "#"});
    const int x = b.g.X, y = b.g.Y;
    for (int n : {1, 7, 8, 9, 10, 15, 16, 17, 31, 49, 50}) {
        for (int i = 1; i <= kMaxCanones; ++i) b.g.Z1[i] = 40, b.g.Z2[i] = 3;
        b.g.Z3 = static_cast<int16_t>(n);
        b.g.Z4 = -1'000'000;
        for (int i = 1; i <= n; ++i) {
            b.g.F = 1;
            b.g.Z1[i] = static_cast<int16_t>(x);
            BALAS(b.g);
            EXPECT_EQ(b.g.F, 1) << "n " << n << " ball " << i << " column only";
            b.g.Z2[i] = static_cast<int16_t>(y);
            BALAS(b.g);
            EXPECT_EQ(b.g.F, -3) << "n " << n << " ball " << i;
            b.g.F = 1;
            b.g.Z1[i] = 40;
            BALAS(b.g);
            EXPECT_EQ(b.g.F, 1) << "n " << n << " ball " << i << " row only";
            b.g.Z2[i] = 3;
        }
        if (n < kMaxCanones) {
            b.g.Z1[n + 1] = static_cast<int16_t>(x), b.g.Z2[n + 1] = static_cast<int16_t>(y);
            BALAS(b.g);
            EXPECT_EQ(b.g.F, 1) << "n " << n << " ball beyond the list";
        }
    }
}

// Hits: a ball on the figure's cell in any step, and a ball just left of it at the end of
// the tick. The step changes F only to report a hit.
TEST(Balas, Impactos) {
    {
        // Standing still, the ball arrives on the 4th move: the step's own hit test.
        Banco b({"S....o", "######"});
        int ticks = 0;
        while (b.g.F > 0 && ticks < 100000) {
            b.ticks(1);
            ++ticks;
        }
        EXPECT_EQ(ticks, 4 * 2001);
        EXPECT_EQ(b.g.F, -3);
        EXPECT_EQ(b.figura(), (Punto{1, 1}));
    }
    {
        // The ball drawn over the figure in the same step.
        Banco b({"S.o", "###"});
        mover(b);
        EXPECT_EQ(b.g.F, -3);
        EXPECT_EQ(b.ch(1, 1), '*');
    }
    {
        // A ball in the cell left of the figure at the end of a tick.
        Banco b({"*S..o", "#####"});
        b.g.Z4 = -1'000'000;
        b.jugar("-");
        EXPECT_EQ(b.g.F, -3);
        EXPECT_EQ(b.g.X, 81);
    }
    {
        // Figure and ball swap cells in one tick: the end-of-tick test still catches it.
        Banco b({".S*.o", "##..."});
        b.g.Z4 = 2000;
        b.jugar("6");
        EXPECT_EQ(b.g.Z1[1], 2);
        EXPECT_EQ(b.g.F, -3);
        EXPECT_EQ(b.g.X, 81);
    }
    {
        // A ball right of the figure, or in another row, is no hit.
        Banco b({".S*...o", ".....o.", "#######"});
        b.g.Z4 = -1'000'000;
        b.g.Z1[1] = 1; // diagonally below left of the figure
        b.jugar("- -");
        EXPECT_EQ(b.g.F, 3);
    }
    {
        // A re-arm while the status holds a death leaves the death.
        Banco b({"#.o", "", "S", "#"});
        b.g.F = -1;
        mover(b, 3);
        EXPECT_EQ(b.g.F, -1);
    }
}

// A cannon in any row of the grid, the first and the 24th included, gives one entry of the
// list, in column order and within a column from the top.
TEST(Uno, CanonesEnLasFilasDelBorde) {
    std::vector<std::string> etapa(24, "");
    etapa[0] = "....o";
    etapa[23] = "....o";
    etapa[11] = std::string(79, '.') + "o";
    etapa[5] = "S";
    Banco b(etapa);
    ASSERT_EQ(b.g.Z3, 3);
    EXPECT_EQ(b.g.F, 4);
    const Punto lista[] = {{4, 1}, {4, 24}, {79, 12}};
    for (int i = 1; i <= 3; ++i) EXPECT_EQ((Punto{b.g.Z1[i], b.g.Z2[i]}), lista[i - 1]) << i;
}

// The re-arm search starts two cells right of the wall: a ball that reaches the wall from a
// cannon's cell skips that cannon and restarts left of the next one.
TEST(Balas, ElRearmeNoMiraLaCeldaDeLaQueViene) {
    Banco b({"#o.o", "", "S", "#"});
    ASSERT_EQ(b.g.Z3, 2);
    std::vector<int> columnas;
    for (int i = 0; i < 4; ++i) {
        b.g.Z4 = 2000;
        BALAS(b.g);
        columnas.push_back(b.g.Z1[2]);
    }
    EXPECT_EQ(columnas, (std::vector<int>{2, 3, 2, 3}));
}

} // namespace

// A run of steps counted at once ends as the same steps taken one by one: balls, timer, hit,
// screen and clock, whether the run crosses flights, starts at one, or hits the figure.
TEST(Balas, UnaTandaDePasosEsComoPasoAPaso) {
    struct {
        const char* nombre;
        std::vector<std::string> etapa;
        int32_t z4;
        int pasos;
    } casos[] = {
        {"sin_vuelo", {".....o", "...o..", "", "S", "#"}, 0, 1150},
        {"cruza_vuelos", {".....o", "...o..", "", "S", "#"}, 1500, 6600},
        {"vuela_al_empezar", {".....o", "", "S", "#"}, 2000, 3},
        {"da_a_la_figura", {"", "S.o", "#"}, 1990, 5000},
        {"sin_canones", {"S", "#"}, INT32_MAX - 5, 1300},
        {"ninguno", {".....o", "S", "#"}, 1999, 0},
    };
    for (auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Banco uno(c.etapa), tanda(c.etapa);
        uno.g.Z4 = tanda.g.Z4 = c.z4;
        for (int i = 0; i < c.pasos; ++i) BALAS(uno.g);
        balas(tanda.g, c.pasos);
        EXPECT_TRUE(uno.g.momento() == tanda.g.momento());
        EXPECT_EQ(uno.g.Z4, tanda.g.Z4);
        EXPECT_EQ(uno.g.F, tanda.g.F);
        EXPECT_EQ(uno.pc.now_ns, tanda.pc.now_ns);
        EXPECT_TRUE(uno.pc.cells == tanda.pc.cells);
        if (std::string(c.nombre) == "da_a_la_figura") {
            EXPECT_EQ(tanda.g.F, -3);
        }
    }
}
