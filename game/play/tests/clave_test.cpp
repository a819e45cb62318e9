// The stage password, ESC, and how a stage run ends: won, left, or dead.
#include <cstdio>
#include <set>

#include "game/play/claves.hpp"
#include "game/play/tests/banco.hpp"

using namespace banco;
using namespace quimbaro;

namespace {

std::string fila(const plat::Pc& pc, int y) {
    std::string s = plat::row_text(pc, y);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string texto(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
    return buf;
}

// Fourteen different whole numbers of six digits, held exactly as floating point.
TEST(Claves, CatorceDistintasDeSeisCifras) {
    std::set<float> vistas;
    for (float c : kClave) {
        EXPECT_GE(c, 100000.0f);
        EXPECT_LE(c, 999999.0f);
        EXPECT_EQ(static_cast<double>(c), static_cast<double>(static_cast<long>(c)));
        vistas.insert(c);
    }
    EXPECT_EQ(vistas.size(), 14u);
    for (int k = 1; k <= kClaves; ++k) EXPECT_EQ(etapa_de_clave(kClave[k - 1]), k);
    EXPECT_EQ(etapa_de_clave(0), 0);
}

// What is typed after "c" (script words), and the stage number it leaves with AA = 5 before
// (the campaign adds 1 to it). The run always ends at column 80.
TEST(Clave, LoTecleadoYLaEtapaQueSigue) {
    const std::string tres = texto(kClave[2]);
    const std::string tres_exp = tres.substr(0, 1) + "." + tres.substr(1);
    struct {
        std::string tecleado;
        int16_t aa;
    } casos[] = {
        {tres, 2},
        {tres + ".0", 2},
        {tres + ".000", 2},
        {"+" + tres, 2},
        {tres_exp + "e5", 2},
        {tres_exp + "E+05", 2},
        {tres + "0e-1", 2},
        {"Space Space " + tres, 2},
        {tres + " Space 123", 2},
        {texto(kClave[13]), 13},
        {texto(kClave[0]), 0},
        {texto(kClave[4]), 4}, // the current stage's own password replays it
        {"", 4},               // an empty line reads as 0: the same stage again
        {"123456", 4},
        {tres + "1", 4},
        {tres + ".5", 4},
        {"abc", 4},
        {tres + "x", 4}, // not a number as a whole: 0
        {"-" + tres, 4},
    };
    for (auto& c : casos) {
        Banco b({"S..", "###"});
        b.g.AA = 5;
        b.teclas("c " + c.tecleado + " Enter");
        b.ticks(1);
        EXPECT_EQ(b.g.AA, c.aa) << c.tecleado;
        EXPECT_EQ(b.g.X, 80) << c.tecleado;
        EXPECT_EQ(b.g.F, 1) << c.tecleado;
        EXPECT_EQ(b.fe.next, b.fe.keys.size()) << c.tecleado;
        EXPECT_EQ(fila(b.pc, 1).substr(0, 19), "Tipee su password: ") << c.tecleado;
    }
}

// The prompt in colour CF + 1 over the top row, with the typed text after it.
TEST(Clave, ElPrompt) {
    Banco b({"S..", "###"});
    b.g.CF = 2;
    b.teclas("c 42 Enter");
    b.ticks(1);
    EXPECT_EQ(fila(b.pc, 1).substr(0, 21), "Tipee su password: 42");
    EXPECT_EQ(b.attr(1, 1) & 0x0F, 3);
    EXPECT_EQ(b.g.C2, 42.0);
}

// Only lower-case "c" opens the prompt.
TEST(Clave, MayusculaNoHaceNada) {
    Banco b({"S..", "###"});
    b.jugar("C");
    EXPECT_EQ(b.g.X, 1);
    EXPECT_EQ(b.g.AA, 1);
    EXPECT_EQ(fila(b.pc, 1).find("Tipee"), std::string::npos);
}

// From the water too: the water rules keep "c".
TEST(Clave, DesdeElAgua) {
    Banco b({"#W~#", "####"}, 1);
    b.g.AA = 5;
    b.teclas("c " + texto(kClave[6]) + " Enter");
    b.ticks(1);
    EXPECT_EQ(b.g.AA, 6);
    EXPECT_EQ(b.g.X, 80);
}

// "p" pauses at its place in the tick, on land and in water; the key that ends the pause is
// the next tick's key.
TEST(Pausa, EnSuLugarDelTick) {
    struct {
        const char* nombre;
        std::vector<std::string> etapa;
        int traje;
    } casos[] = {
        {"en_tierra", {"S..", "###"}, 0},
        {"en_el_agua", {"W~~#", "####"}, 1},
    };
    for (auto& c : casos) {
        Banco b(c.etapa, c.traje);
        b.teclas("p wait:100 6");
        b.ticks(1);
        EXPECT_EQ(b.figura(), (Punto{1, 1})) << c.nombre;
        EXPECT_EQ(fila(b.pc, 1).substr(1, 14), std::string(14, ' ')) << c.nombre;
        EXPECT_TRUE(b.pc.key_waiting()) << c.nombre;
        b.ticks(1);
        EXPECT_EQ(b.figura(), (Punto{2, 1})) << c.nombre;
    }
    Banco b({"S..", "###"});
    b.jugar("P");
    EXPECT_EQ(fila(b.pc, 1).find("PAUSADO"), std::string::npos);
}

// ESC: the stage number becomes the campaign's count and the run ends without a death, also
// in the tick of a death; from the water it does nothing.
TEST(Esc, TerminaLaCampana) {
    struct {
        const char* nombre;
        std::vector<std::string> etapa;
        int traje;
        int16_t F;
        int16_t aa;
    } casos[] = {
        {"en_tierra", {"S..", "###"}, 0, 0, 3},
        {"en_el_tick_de_una_muerte", {".S.", "~~~", "###"}, 0, 0, 3},
        {"en_el_agua", {"#W~#", "####"}, 1, 1, 1},
    };
    for (auto& c : casos) {
        Banco b(c.etapa, c.traje);
        b.g.N = 3;
        b.jugar("Esc");
        EXPECT_EQ(b.g.F, c.F) << c.nombre;
        EXPECT_EQ(b.g.AA, c.aa) << c.nombre;
    }
}

// Whole stage runs: how each ends, and whether the death screen came (it reads a line).
struct Final {
    const char* nombre;
    std::vector<std::string> etapa;
    std::string teclas;
    int16_t F;
    bool pantalla_de_muerte;
};

class Carrera : public testing::TestWithParam<Final> {};

TEST_P(Carrera, TerminaComoDebe) {
    const auto& c = GetParam();
    Banco b(c.etapa);
    int lineas = 0;
    b.fe.at_wait = [&](plat::Pc&, plat::Wait w) {
        if (w == plat::Wait::LineInput && b.g.F < 0) ++lineas;
    };
    b.cargar(false);
    b.teclas(c.teclas);
    JUEGO(b.g);
    b.fe.at_wait = nullptr;
    EXPECT_EQ(b.g.F, c.F);
    EXPECT_EQ(lineas > 0, c.pantalla_de_muerte);
    EXPECT_EQ(b.fe.next, b.fe.keys.size());
}

std::string fila_hasta_80(std::string fin) {
    return std::string(80 - fin.size(), '.') + fin;
}

INSTANTIATE_TEST_SUITE_P(
    Etapa, Carrera,
    testing::Values(
        Final{"gana_en_la_columna_80", {fila_hasta_80("S."), std::string(80, '#')}, "6", 0, false},
        Final{"gana_saltando", {"", fila_hasta_80("S..."), std::string(80, '#')}, "9", 0, false},
        Final{"gana_con_la_clave", {"S..", "###"}, "c " + texto(kClave[1]) + " Enter", 0, false},
        Final{"esc", {"S..", "###"}, "Esc", 0, false},
        // Column 80 reached in a tick that also drowns: a death, not a win.
        Final{"columna_80_y_muerte",
              {fila_hasta_80("S."), fila_hasta_80("~~"), std::string(80, '#')},
              "6 wait:100 Enter",
              -2,
              true},
        Final{"muerte_en_el_primer_tick", {".S.", "~~~", "###"}, "wait:100 Enter", -2, true},
        // After a password the end-of-tick test looks at column 79 of the figure's row.
        Final{"clave_y_bala_en_la_columna_79",
              {"S" + fila_hasta_80("o").substr(1), "###"},
              "c 1 Enter wait:100 Enter",
              -3,
              true},
        Final{"caida", {"S...", "#...", "....", "####"}, "6 6 wait:3000 Enter", -1, true}),
    [](const testing::TestParamInfo<Final>& i) { return std::string(i.param.nombre); });

// The prompt is written from (1, 1) in colour CF + 1 on the background current in the tick
// (after a dive in the same tick that is still the water colour), and the typed text follows
// it in the same colour.
TEST(Clave, ColorDelPrompt) {
    struct {
        const char* nombre;
        std::vector<std::string> etapa;
        int traje;
        int cf;
        int fondo; // background of the prompt
    } casos[] = {
        {"negro", {"S..", "###"}, 0, 0, 0},
        {"gris", {"S..", "###"}, 0, 7, 7},
        {"blanco_da_negro_parpadeante", {"S..", "###"}, 0, 15, 7},
        {"tras_un_buceo", {".S.", "~~~", "~~~", "###"}, 1, 2, 1},
    };
    for (auto& c : casos) {
        Banco b(c.etapa, c.traje);
        b.g.CF = static_cast<uint8_t>(c.cf), b.g.CM = 14, b.g.CA = 1;
        b.pc.TEXTBACKGROUND(c.cf);
        b.teclas("c 42 Enter");
        b.ticks(1);
        const std::string prompt = "Tipee su password: 42";
        for (std::size_t i = 0; i < prompt.size(); ++i) {
            const int x = static_cast<int>(i) + 1;
            EXPECT_EQ(b.ch(x, 1), static_cast<uint8_t>(prompt[i])) << c.nombre << " " << x;
            EXPECT_EQ(b.attr(x, 1), con_parpadeo(c.cf + 1, c.fondo)) << c.nombre << " " << x;
        }
        EXPECT_EQ(b.g.X, 80) << c.nombre;
    }
}

} // namespace
