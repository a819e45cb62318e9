// Whole campaigns from a stage folder written here, played with key scripts: wins, a death
// with its death screen and replay, passwords.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "game/play/claves.hpp"
#include "game/play/tests/banco.hpp"
#include "game/play/tests/textos.hpp"
#include "game/shell/campana.hpp"

using namespace banco;
using namespace quimbaro;
namespace fs = std::filesystem;

namespace {

std::string a_la_derecha(const std::string& fin) {
    return std::string(80 - fin.size(), '.') + fin;
}

std::string texto(float v) {
    return std::to_string(static_cast<long>(v));
}

struct Recorrido : testing::Test {
    std::unique_ptr<plat::Pc> pcp = std::make_unique<plat::Pc>();
    plat::Pc& pc = *pcp;
    Teclado fe;
    std::unique_ptr<Juego> gp = std::make_unique<Juego>(pc);
    Juego& g = *gp;
    fs::path dir, antes;
    // Rows 1 and 2 of each death screen, when it waits for Enter.
    std::vector<std::pair<std::string, std::string>> muertes;
    bool en_pantalla_de_muerte = false;

    static std::string fila(const plat::Pc& p, int y) {
        std::string t = plat::row_text(p, y);
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    }

    Recorrido() {
        pc.fe = &fe;
        antes = fs::current_path();
        dir = fs::temp_directory_path() /
              ("recorrido_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        fs::current_path(dir);
        // The death screen reads its line in a one-cell window at (1, 3); play polls again.
        fe.at_wait = [this](plat::Pc& p, plat::Wait w) {
            if (w == plat::Wait::KeyPoll) en_pantalla_de_muerte = false;
            if (w != plat::Wait::LineInput || en_pantalla_de_muerte) return;
            if (p.wx1 == 1 && p.wy1 == 3 && p.wx2 == 1 && p.wy2 == 3) {
                en_pantalla_de_muerte = true;
                muertes.emplace_back(fila(p, 1), fila(p, 2));
            }
        };
    }
    ~Recorrido() override {
        fs::current_path(antes);
        fs::remove_all(dir);
    }
    void escribir(const std::string& nombre, const std::string& bytes) {
        std::ofstream(nombre, std::ios::binary) << bytes;
    }
    void campana(const std::vector<std::vector<std::string>>& etapas) {
        std::string lista;
        for (std::size_t i = 0; i < etapas.size(); ++i) {
            std::string nombre = "etapa" + std::to_string(i + 1) + ".pas";
            escribir(nombre, archivo(etapas[i]));
            lista += nombre + "\r\n";
        }
        escribir("etapas.dat", lista);
        escribir("etapa1.dat", std::to_string(etapas.size()) + "\r\n");
    }

    // Plays the campaign to its end; the script must be used up exactly.
    void jugar(const std::string& guion) {
        fe.guion(pc, guion);
        CAMPANA(g);
        EXPECT_EQ(fe.next, fe.keys.size()) << "keys left over";
    }
};

const std::vector<std::string> kUno = {a_la_derecha("S.."), std::string(80, '#')};
// Stage 2: the figure on a ledge of four cells at the right; to the left a deep hole.
const std::vector<std::string> kDos = {a_la_derecha("S..."), a_la_derecha("####"), "", "",
                                       std::string(80, '#')};

// Two stages won in turn; a fall in the second shows the death screen and replays it.
TEST_F(Recorrido, GanaConUnaMuerte) {
    campana({kUno, kDos});
    jugar("6 6 4 4 Enter 6 6 6");
    EXPECT_EQ(g.AA, 2);
    EXPECT_EQ(g.F, 0);
    ASSERT_EQ(muertes.size(), 1u);
    EXPECT_NE(std::find(kBurlas.begin(), kBurlas.end(), muertes[0].first), kBurlas.end());
    EXPECT_NE(std::find(kCaidas.begin(), kCaidas.end(), muertes[0].second), kCaidas.end());
    EXPECT_EQ(g.X, 80);
}

// A wrong password replays the stage; a password jumps to its stage, before or after.
TEST_F(Recorrido, Claves) {
    campana({kUno, kDos, kUno});
    jugar("c 999 Enter 6 6 c " + texto(kClave[2]) + " Enter c " + texto(kClave[1]) +
          " Enter 6 6 6 6 6");
    EXPECT_EQ(g.AA, 3);
    EXPECT_TRUE(muertes.empty());
}

// A password beyond the campaign's last stage ends it.
TEST_F(Recorrido, ClaveMasAllaDelFinal) {
    campana({kUno, kDos});
    jugar("c " + texto(kClave[9]) + " Enter");
    EXPECT_EQ(g.AA, 9);
    EXPECT_EQ(g.F, 0);
}

// A wrong password in stage 1 and a ball at column 79 of the figure's row leave stage 0:
// after the death screen stage 1 is played again.
TEST_F(Recorrido, EtapaCeroEsLaUno) {
    std::vector<std::string> uno = {"....S" + a_la_derecha("o").substr(5), std::string(80, '#')};
    campana({uno, kUno});
    // Once the ball has flown off column 79, the password of stage 2.
    jugar("c 999 Enter Enter wait:300 c " + texto(kClave[1]) + " Enter 6 6");
    ASSERT_EQ(muertes.size(), 1u);
    EXPECT_NE(std::find(kBalazos.begin(), kBalazos.end(), muertes[0].second), kBalazos.end());
    EXPECT_EQ(g.AA, 2);
}

// ESC ends the campaign in any stage, without a death screen.
TEST_F(Recorrido, EscTermina) {
    campana({kUno, kDos, kUno});
    jugar("6 6 Esc");
    EXPECT_EQ(g.AA, 3);
    EXPECT_TRUE(muertes.empty());
}

} // namespace
