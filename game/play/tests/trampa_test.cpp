// Trapdoors: opening three cells wide at the end of the tick, the blanking above, the fall.
#include "game/play/tests/banco.hpp"

using namespace banco;
using namespace quimbaro;

namespace {

// Walking onto a trapdoor: the drop test sees it as solid, the end of the tick opens it.
TEST(Trampa, AbreTresCeldasYBlanqueaArriba) {
    Banco b({"...#~...", "S.......", "#T#.....", "........", "########"});
    b.jugar("6");
    EXPECT_EQ(b.figura(), (Punto{2, 4}));
    EXPECT_EQ(b.g.F, -1);
    for (int x = 1; x <= 3; ++x) {
        EXPECT_EQ(b.g.Q[x][3], kVacio) << x;
        EXPECT_EQ(b.ch(x, 3), ' ') << x;
    }
    EXPECT_EQ(b.g.Q[4][3], kVacio);
    EXPECT_EQ(b.ch(4, 3), 219); // the row beyond the three is untouched
    // Row above the figure: three cells from the one right of it blanked on the screen only.
    for (int x = 3; x <= 5; ++x) EXPECT_EQ(b.ch(x, 1), ' ') << x;
    EXPECT_EQ(b.ch(6, 1), 219);
    EXPECT_EQ(b.g.Q[4][1], kPared);
    EXPECT_EQ(b.g.Q[5][1], kAgua);
}

// The trapdoor's fall by what lies below it (the status is left as it was).
TEST(Trampa, CaidaPorLoQueHayDebajo) {
    struct {
        const char* nombre;
        std::vector<std::string> etapa;
        Punto fin;
        int16_t F;
    } casos[] = {
        {"pared_justo_debajo", {".S.", ".T.", ".#."}, {2, 2}, -1},
        {"suelo_lejos", {".S.", ".T.", "...", "...", "...", "###"}, {2, 5}, -1},
        {"sobre_el_traje", {".S.", ".T.", "...", ".t."}, {2, 3}, 1},
        {"sobre_otra_trampa", {".S.", ".T.", "...", ".T.", "..."}, {2, 3}, 1},
        {"sobre_agua_sin_traje", {".S.", ".T.", "...", ".~.", ".#."}, {2, 3}, -2},
    };
    for (auto& c : casos) {
        Banco b(c.etapa);
        b.jugar("-");
        EXPECT_EQ(b.figura(), c.fin) << c.nombre;
        EXPECT_EQ(b.g.F, c.F) << c.nombre;
    }
}

// A fall that ends on a second trapdoor stops there; the next tick opens that one too.
TEST(Trampa, OtraTrampaAbreEnElTickSiguiente) {
    Banco b({".S.", ".T.", "...", ".T.", "...", ".@.", "###"});
    b.jugar("-");
    EXPECT_EQ(b.figura(), (Punto{2, 3}));
    EXPECT_EQ(b.g.Q[2][4], kTrampa);
    b.jugar("-");
    EXPECT_EQ(b.figura(), b.en('@'));
    EXPECT_EQ(b.g.Q[2][4], kVacio);
}

// At the borders nothing is cleared outside the grid and nothing blanked off the screen: the
// writes neither wrap into the next row nor land at the cursor.
TEST(Trampa, EnLosBordes) {
    {
        Banco b({"S.......", "T##.....", "........", "########"});
        b.jugar("-");
        EXPECT_EQ(b.figura(), (Punto{1, 3}));
        EXPECT_EQ(b.g.Q[1][2], kVacio);
        EXPECT_EQ(b.g.Q[2][2], kVacio);
        EXPECT_EQ(b.g.Q[3][2], kPared);
        EXPECT_EQ(b.ch(2, 2), ' ');
        EXPECT_EQ(b.ch(3, 2), 219);
        EXPECT_EQ(b.ch(2, 1), 219);
    }
    {
        std::string fila1(80, '.'), fila2(80, '.');
        fila1[79] = 'S';
        fila2[78] = '#';
        fila2[79] = 'T';
        Banco b({fila1, fila2, std::string(80, '.'), std::string(80, '#')});
        b.jugar("-");
        EXPECT_EQ(b.figura(), (Punto{80, 3}));
        EXPECT_EQ(b.g.Q[79][2], kVacio);
        EXPECT_EQ(b.ch(79, 2), ' ');
        EXPECT_EQ(b.ch(78, 2), 219);
        EXPECT_EQ(b.ch(1, 3), 219); // column 81 would have wrapped to here
    }
    {
        // The figure in row 1: the row above it is row 0, off the screen.
        Banco b({".S.", ".T.", "...", "###"});
        b.jugar("-");
        EXPECT_EQ(b.figura(), (Punto{2, 3}));
        for (int x = 1; x <= 80; ++x) {
            if (x == 2) continue;
            EXPECT_EQ(b.ch(x, 1), 219) << x;
        }
        for (int x = 4; x <= 80; ++x) EXPECT_EQ(b.ch(x, 2), 219) << x;
    }
}

// A deadly fall from a step moved to column 80 is final too: a trapdoor under the right edge
// in the landing row does not open.
TEST(Trampa, NoActuaTrasUnaCaidaMortal) {
    std::string suelo(80, '#');
    suelo[79] = 'T';
    struct {
        std::vector<std::string> etapa;
        const char* tecla;
    } casos[] = {
        {{".S..", "....", "....", suelo, std::string(80, '#')}, "6"},
        {{"..S.", "....", "....", suelo, std::string(80, '#')}, "4"},
    };
    for (auto& c : casos) {
        Banco b(c.etapa);
        b.jugar(c.tecla);
        EXPECT_EQ(b.figura(), (Punto{80, 3})) << c.tecla;
        EXPECT_EQ(b.g.F, -1) << c.tecla;
        EXPECT_EQ(b.g.Q[80][4], kTrampa) << c.tecla;
    }
}

// A death moved to column 80 is final: a trapdoor under the right edge does not open and
// turn the drowning into a fall.
TEST(Trampa, NoActuaSobreUnMuerto) {
    std::string fila1(80, '.'), fila2(80, '~');
    fila1[1] = 'S';
    fila2[79] = 'T';
    Banco b({fila1, fila2, std::string(80, '.'), std::string(80, '#')});
    b.jugar("-");
    EXPECT_EQ(b.figura(), (Punto{80, 1}));
    EXPECT_EQ(b.g.F, -2);
    EXPECT_EQ(b.g.Q[80][2], kTrampa);
}

// The trapdoor comes after the tick's cannonball step: a ball that step has just drawn in the
// row above the figure is blanked with the rest of that row's three cells.
TEST(Trampa, DespuesDelPasoDeBalasDelTick) {
    Banco b({".....o", ".S....", ".T....", ".#...."});
    b.g.Z4 = 2000;
    b.jugar("-");
    EXPECT_EQ(b.g.Z1[1], 4);
    EXPECT_EQ(b.ch(4, 1), ' ');
    EXPECT_EQ(b.figura(), (Punto{2, 3}));
    EXPECT_EQ(b.g.F, -1);
}

} // namespace
