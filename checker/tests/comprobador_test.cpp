#include "checker/comprobador.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "checker/motor.hpp"
#include "checker/tests/patologicas.hpp"
#include "platform/headless/keyscript.hpp"
#include "platform/headless/scripted_keys.hpp"
#include "stage/tests/dibujo.hpp"

using namespace quimbaro::comprobador;
using namespace stage::prueba;
using quimbaro::comprobador::kMs;

namespace {

Resultado comprobar(const std::string& datos, Limites l = {}) {
    Comprobacion c(datos, l);
    return c.terminar();
}

// A floor along row 23 with a gap of n cells from column 31.
std::map<int, std::string> hoyo(int n) {
    std::map<int, std::string> f = llano();
    f[23] = std::string(30, '#') + std::string(static_cast<std::size_t>(n), ' ') +
            std::string(static_cast<std::size_t>(50 - n), '#');
    return f;
}

struct Caso {
    const char* nombre;
    std::map<int, std::string> filas;
    Veredicto veredicto;
    int x = 0, y = 22;     // where a failed search got furthest
    const char* dice = ""; // in the words of what stops it there
    const char* dice_es = "";
};

std::vector<Caso> casos() {
    std::map<int, std::string> al_borde = llano();
    al_borde[22] = std::string(79, ' ') + "S";

    std::map<int, std::string> muro = llano();
    for (int y = 1; y <= 21; ++y) muro[y] = std::string(39, ' ') + "#";
    muro[22] = "  S" + std::string(36, ' ') + "#";

    std::map<int, std::string> misterio = llano();
    misterio[23] = std::string(30, '#') + std::string(16, '?') + std::string(34, '#');
    std::map<int, std::string> saltable = llano();
    saltable[23] = std::string(30, '#') + "???" + std::string(47, '#');

    const std::string suelo(80, '#');
    std::string agua = std::string(29, '#') + std::string(21, '~') + std::string(30, '#');
    std::map<int, std::string> piscina = {
        {19, "  S      t"}, {20, agua}, {21, agua}, {22, agua}, {23, suelo}};
    std::map<int, std::string> sin_traje = piscina;
    sin_traje[19] = "  S";

    // A ball flies along the figure's row, and the cannon itself is in the way.
    std::map<int, std::string> canon = {
        {22, std::string(19, ' ') + "#    S" + std::string(34, ' ') + "o"},
        {21, std::string(19, ' ') + "#"},
        {23, suelo}};

    return {
        {"won at once", al_borde, Veredicto::Ganada},
        {"walk to the right edge", llano(), Veredicto::Ganada},
        {"a gap of three cells", hoyo(3), Veredicto::Ganada},
        {"a gap of four cells", hoyo(4), Veredicto::Ganada},
        {"a gap of five cells", hoyo(5), Veredicto::Imposible, 31, 22,
         "a gap of 4 cells in the floor ahead (columns 32-35); every way on kills: 6 falls, 9 "
         "falls, 8 6 falls",
         "todo paso adelante mata: 6 cae"},
        {"walled in", muro, Veredicto::Imposible, 39, 22, "a wall 22 cells high to its right",
         "una pared de 22 celdas de alto"},
        {"a floor of mystery cells too wide to jump", misterio, Veredicto::Imposible, 30, 22,
         "16 mystery cells in the floor ahead (columns 31-46); every way on kills or steps by a "
         "mystery cell: 6 steps by a mystery cell",
         "16 celdas misteriosas adelante"},
        {"three mystery cells to jump over", saltable, Veredicto::Ganada},
        {"a pool crossed with the suit", piscina, Veredicto::Ganada},
        {"the same pool without a suit", sin_traje, Veredicto::Imposible, 29, 19,
         "below it water; every way on kills: 6 drowns, 9 drowns, 8 6 drowns", "se ahoga"},
        {"a cannon in the way", canon, Veredicto::Ganada},
    };
}

} // namespace

// The verdict on each stage, where a failed one got stuck, and scripts that win through
// the real game with every seed.
TEST(Comprobacion, VerdictsOnSmallStages) {
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nombre);
        const std::string datos = etapa(c.filas);
        Resultado r = comprobar(datos);
        EXPECT_FALSE(stage::hay_error(r.notas));
        ASSERT_EQ(r.veredicto, c.veredicto) << r.motivo;
        if (!r.ganada()) {
            EXPECT_TRUE(r.guion.empty());
            ASSERT_TRUE(r.donde.conocido);
            if (c.x) {
                EXPECT_EQ(r.donde.x, c.x) << r.donde.texto;
                EXPECT_EQ(r.donde.y, c.y) << r.donde.texto;
            }
            EXPECT_NE(r.donde.texto.find(c.dice), std::string::npos) << r.donde.texto;
            EXPECT_NE(r.donde.texto_es.find(c.dice_es), std::string::npos) << r.donde.texto_es;
            continue;
        }
        EXPECT_FALSE(r.donde.conocido);
        plat::KeyScript ks;
        ASSERT_FALSE(plat::parse_key_script(r.guion, ks).has_value()) << r.guion;
        EXPECT_EQ(static_cast<int>(ks.keys.size()), r.teclas);
        EXPECT_EQ(ks.keys.empty(), std::string(c.nombre) == "won at once") << r.guion;
        // Each seed draws the mystery cells anew; the script wins at the time it was found to.
        for (uint64_t semilla : {1u, 2u, 3u}) {
            Repeticion rep = repetir(datos, r.guion, semilla);
            EXPECT_TRUE(rep.gano) << rep.detalle;
            EXPECT_DOUBLE_EQ(rep.segundos, r.segundos_guion) << rep.detalle;
        }
    }
}

// The cannon of the table must be waited out: walking on at once meets its ball.
TEST(Comprobacion, TheCannonBallMustBeDodged) {
    std::map<int, std::string> canon = {
        {22, std::string(19, ' ') + "#    S" + std::string(34, ' ') + "o"},
        {21, std::string(19, ' ') + "#"},
        {23, std::string(80, '#')}};
    std::string andar = "wait:600";
    for (int i = 0; i < 80; ++i) andar += " 6 wait:200";
    Repeticion rep = repetir(etapa(canon), andar, 1);
    EXPECT_FALSE(rep.gano);
    EXPECT_NE(rep.detalle.find("hit by a cannonball"), std::string::npos) << rep.detalle;
    Resultado r = comprobar(etapa(canon));
    ASSERT_TRUE(r.ganada()) << r.motivo;
    EXPECT_TRUE(repetir(etapa(canon), r.guion, 1).gano);
}

TEST(Comprobacion, ALayoutErrorIsReportedOnItsLineAndNotSearched) {
    std::string s = etapa(llano());
    s.erase(inicio_de_linea(5), 1);
    Resultado r = comprobar(s);
    EXPECT_EQ(r.veredicto, Veredicto::Formato);
    ASSERT_FALSE(r.notas.empty());
    EXPECT_TRUE(r.notas.front().error);
    EXPECT_EQ(r.notas.front().linea, 5);
    EXPECT_EQ(r.estados, 0u);
    EXPECT_TRUE(r.guion.empty());
}

// A search cut short by its budget says so, and is not taken for a proof.
TEST(Comprobacion, ABudgetTooSmallIsNoProof) {
    Limites l;
    l.max_estados = 30;
    Resultado r = comprobar(etapa(hoyo(5)), l);
    EXPECT_EQ(r.veredicto, Veredicto::SinGanar);
    EXPECT_NE(r.motivo.find("within the search budget"), std::string::npos) << r.motivo;
    EXPECT_TRUE(r.donde.conocido);
}

// A replay that does not win says how it ended.
TEST(Repetir, SaysHowARunEnded) {
    struct {
        const char* guion;
        bool gano;
        const char* dice;
    } casos[] = {
        {"wait:600 6 wait:200 6", false, "the script ran out without a win"},
        {"", false, "fell at"}, // walks into the gap
        {"wait:600 6 x:y", false, "the script does not parse"},
    };
    const std::string datos = etapa(hoyo(5));
    std::string al_hoyo = "wait:600";
    for (int i = 0; i < 30; ++i) al_hoyo += " 6 wait:200";
    casos[1].guion = al_hoyo.c_str();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.guion);
        Repeticion rep = repetir(datos, c.guion, 1);
        EXPECT_EQ(rep.gano, c.gano);
        EXPECT_NE(rep.detalle.find(c.dice), std::string::npos) << rep.detalle;
    }
}

// However the stage is drawn, a slice does a bounded amount of work and returns, and the
// check ends; progress only grows; a cancelled check is over at once.
TEST(Comprobacion, SlicesStayBoundedOnPathologicalStages) {
    const std::string* etapas = quimbaro::comprobador::prueba::patologicas();
    constexpr std::size_t kTajada = 64;
    int mas_tajadas = 0;
    for (int i = 0; i < quimbaro::comprobador::prueba::kPatologicas; ++i) {
        SCOPED_TRACE(i);
        const std::string& datos = etapas[i];
        ASSERT_FALSE(stage::hay_error(stage::revisar_formato(datos)));
        Comprobacion c(datos);
        std::size_t antes = 0;
        int tajadas = 0;
        for (bool hecha = false; !hecha; ++tajadas) {
            ASSERT_LT(tajadas, 10000);
            hecha = c.trabajar(kTajada);
            Progreso p = c.progreso();
            // A node's moves, and then the moves tried again to say where the figure got.
            EXPECT_LE(p.estados - antes, kTajada + 8 + 3);
            EXPECT_GE(p.estados, antes);
            EXPECT_LE(p.estados, p.limite);
            EXPECT_EQ(p.terminada, hecha);
            antes = p.estados;
        }
        EXPECT_NE(c.resultado().veredicto, Veredicto::EnCurso);
        mas_tajadas = std::max(mas_tajadas, tajadas);
    }
    EXPECT_GT(mas_tajadas, 100); // the stages do make the search work

    Comprobacion c(etapas[0]);
    for (int i = 0; i < 20; ++i) ASSERT_FALSE(c.trabajar(kTajada));
    const std::size_t hechos = c.progreso().estados;
    c.cancelar();
    EXPECT_TRUE(c.terminada());
    EXPECT_EQ(c.resultado().veredicto, Veredicto::Cancelada);
    EXPECT_TRUE(c.trabajar(kTajada));
    EXPECT_EQ(c.progreso().estados, hechos);
}

namespace {

// A front-end that keeps a pace (it is called every 10 ms of emulated time) and has a
// player typing keys at given times.
struct Ritmo final : plat::ScriptedKeys {
    int sincronias = 0;
    void on_time(plat::Pc& pc) override {
        ++sincronias;
        pc.next_sync_ns = pc.now_ns + 10 * kMs;
    }
};

} // namespace

// The show plays the winning script at the front-end's pace; what the watcher types does
// not disturb it, but ESC ends it; the front-end and files are given back.
TEST(Mostrar, PlaysTheScriptInTheFrontEndsPace) {
    const std::string datos = etapa(hoyo(3));
    Resultado r = comprobar(datos);
    ASSERT_TRUE(r.ganada()) << r.motivo;
    struct {
        const char* nombre;
        uint16_t tecla; // typed every 300 ms from 1 s on
        bool gano;
        const char* dice;
    } casos[] = {
        {"keys typed", '4', true, "won at"},
        {"ESC typed", 27, false, "stopped with ESC"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Ritmo fe;
        for (uint64_t t = 1000; t < 60000; t += 300) fe.add(c.tecla, t * kMs);
        plat::Pc pc;
        pc.fe = &fe;
        pc.next_sync_ns = 0;
        Repeticion m = mostrar(pc, datos, r.guion);
        EXPECT_EQ(m.gano, c.gano);
        EXPECT_NE(m.detalle.find(c.dice), std::string::npos) << m.detalle;
        EXPECT_EQ(pc.fe, &fe);
        EXPECT_EQ(pc.overlay, nullptr);
        // Paced all along: the front-end kept the time (a delay is one call however long).
        EXPECT_GE(fe.sincronias, static_cast<int>(m.segundos * 10));
        if (c.gano) {
            EXPECT_GE(m.segundos, r.segundos_guion);
        } else {
            EXPECT_LT(m.segundos, 1.6); // typed at 1 s, seen at the next wait
        }
    }
}

// A state is restored whole: a move from it ends the same whatever the engine ran before,
// with balls flying, in water and with the suit.
TEST(Motor, AMoveFromASavedStateEndsTheSameWhateverRanBefore) {
    const std::string suelo(80, '#');
    std::string agua = std::string(29, '#') + std::string(21, '~') + std::string(30, '#');
    std::map<int, std::string> f = {{18, std::string(60, ' ') + "o"},
                                    {19, "  S      t" + std::string(50, ' ') + "o"},
                                    {20, agua},
                                    {21, agua},
                                    {22, agua},
                                    {23, suelo}};
    Motor b;
    std::string motivo;
    ASSERT_TRUE(b.preparar(etapa(f), 100, motivo)) << motivo;
    Foto inicio = b.inicio(true, true);
    // Walk right, picking up the suit, towards the pool and the balls.
    std::vector<Foto> camino{inicio};
    uint64_t t = inicio.reloj + kPrimera;
    for (int i = 0; i < 30; ++i) {
        Foto s = camino.back();
        uint64_t espera = 0;
        if (b.mover(s, Accion{'6', 0}, t, espera, false) != Fin::Nodo) break;
        t += espera;
        camino.push_back(s);
    }
    ASSERT_GT(camino.size(), 10u); // past the suit, until a ball or the water stops it
    ASSERT_EQ(camino.back().m.TRAJE, 1);
    for (std::size_t i = 0; i < camino.size(); i += 5) {
        SCOPED_TRACE(i);
        Foto una = camino[i], otra = camino[i];
        uint64_t e1 = 0, e2 = 0;
        const uint64_t cuando = camino[i].reloj + 300 * kMs;
        Fin f1 = b.mover(una, Accion{'9', 0}, cuando, e1, false);
        Foto ruido = camino[camino.size() - 1 - i];
        uint64_t e3 = 0;
        b.mover(ruido, Accion{'8', '4'}, ruido.reloj + 200 * kMs, e3, false);
        Fin f2 = b.mover(otra, Accion{'9', 0}, cuando, e2, false);
        EXPECT_EQ(f1, f2);
        EXPECT_EQ(e1, e2);
        EXPECT_TRUE(una.m == otra.m);
        EXPECT_EQ(una.reloj, otra.reloj);
    }
}
