// Nothing in a tick allocates memory: counted by replacing the global operator new of this
// test program.
#include <atomic>
#include <cstdlib>
#include <new>

#include "game/play/tests/banco.hpp"
#include "tests/support/reservas.hpp"

using namespace banco;

namespace {

TEST(Memoria, UnTickNoReserva) {
    struct {
        const char* nombre;
        std::vector<std::string> etapa;
        int traje;
        const char* teclas;
        int ticks;
    } casos[] = {
        {"balas_volando", {"S.......", "########", ".....o.o", "#...o..."}, 0, "", 20000},
        {"andar_y_trepar", {"....#", "S...#", "#####"}, 0, "6 6 6 8", 4},
        {"saltos", {"..........", "S.........", "##########"}, 0, "9 7", 2},
        {"salto_vertical_con_tecla", {"....", ".S..", "####"}, 0, "8 wait:700 6", 1},
        {"caida_mortal", {"S...", "#...", "....", "####"}, 0, "6 6", 2},
        {"trampa", {".S.", ".T.", "...", "###"}, 0, "", 1},
        {"buceo_y_natacion", {".S...", "~~~~~", "~~~~~", "#####"}, 1, "wait:1 6 4 2", 4},
        {"hundirse", {"#~#", "#W#", "#~#", "###"}, 1, "", 6000},
        {"clave_corta", {"S..", "###"}, 0, "c 42 Enter", 1},
    };
    for (auto& c : casos) {
        Banco b(c.etapa, c.traje);
        b.teclas(c.teclas);
        long antes = g_reservas.load();
        b.ticks(c.ticks);
        EXPECT_EQ(g_reservas.load() - antes, 0) << c.nombre;
        EXPECT_EQ(b.fe.next, b.fe.keys.size()) << c.nombre;
    }
}

// The counter does count: a tick program that did allocate would be seen.
TEST(Memoria, ElContadorCuenta) {
    long antes = g_reservas.load();
    auto* v = new std::vector<int>(100);
    EXPECT_GE(g_reservas.load() - antes, 2);
    delete v;
}

} // namespace
