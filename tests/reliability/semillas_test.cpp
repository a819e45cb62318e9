/*
 * Replays stored fuzz seeds as ordinary tests, then tests the rule checks themselves. A harness
 * takes the bytes of one seed and returns a string, empty when no rule was broken, so a failing
 * seed shows its message in the test output. The first test runs once per harness, inside a
 * temporary current folder, and needs QUIMBARO_SOURCE_DIR to find the seeds. The second starts
 * from a game that passes, breaks one rule at a time and expects a message.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz/arnes/arnes.hpp"
#include "game/play/juego.hpp"

namespace fs = std::filesystem;

namespace {

struct Objetivo {
    // Names the seed folder under fuzz/, ends the temporary folder's name and becomes the test's
    // name, so it must be unique and hold only characters GoogleTest accepts there.
    const char* nombre;
    std::string (*arnes)(arnes::Entrada);
};

const Objetivo kObjetivos[] = {
    {"etapa", arnes::etapa},
    {"campana", arnes::campana},
    {"editor", arnes::editor},
    {"numero", arnes::numero},
    {"guion", arnes::guion},
    {"teclado", arnes::teclado},
    {"comprobador", arnes::comprobador},
};

std::vector<uint8_t> leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A private empty folder as the current one, as the fuzz targets have.
struct Carpeta {
    // prev is initialised before the constructor body runs, so it holds the folder to go back to.
    fs::path dir, prev = fs::current_path();
    explicit Carpeta(const std::string& nombre) {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("semillas_" + std::to_string(::getpid()) + nombre);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~Carpeta() {
        // Leaves the folder before deleting it, so that the process is not left in a current
        // folder that no longer exists.
        fs::current_path(prev);
        fs::remove_all(dir);
    }
};

class Semillas : public ::testing::TestWithParam<Objetivo> {};

} // namespace

// Every seed of a target keeps every rule its harness checks; findings are kept among the
// seeds, so this is their regression run too.
TEST_P(Semillas, EverySeedKeepsTheRules) {
    const char* src = std::getenv("QUIMBARO_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    // Read only after Carpeta has changed the current folder, so QUIMBARO_SOURCE_DIR has to be an
    // absolute path.
    const fs::path dir = fs::path(src) / "fuzz" / GetParam().nombre / "semillas";
    Carpeta carpeta(GetParam().nombre);
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const auto bytes = leer(e.path());
        EXPECT_EQ(GetParam().arnes(bytes), "") << e.path().filename();
        ++n;
    }
    // Without this, an empty seed folder would pass with nothing run.
    EXPECT_GT(n, 0) << "no seeds in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Objetivos, Semillas, ::testing::ValuesIn(kObjetivos),
                         [](const auto& i) { return std::string(i.param.nombre); });

// The rules the harnesses check can fail: each breach below is reported.
TEST(Reglas, EachBreachIsSeen) {
    struct Caso {
        const char* nombre;
        // A plain function pointer, so the lambdas below can capture nothing and reach the screen
        // through g.pc.
        void (*romper)(quimbaro::Juego&);
    };
    const Caso casos[] = {
        {"a 0 written in column 0 of Q", [](quimbaro::Juego& g) { g.Q[0][7] = 0; }},
        {"row 0 of Q written", [](quimbaro::Juego& g) { g.Q[12][0] = quimbaro::kPared; }},
        {"a living figure past column 80", [](quimbaro::Juego& g) { g.X = 81; }},
        {"a figure below row 24", [](quimbaro::Juego& g) { g.Y = 25; }},
        {"a ball in column 80", [](quimbaro::Juego& g) { g.Z3 = 1, g.Z1[1] = 80, g.Z2[1] = 3; }},
        {"a ball in row 0", [](quimbaro::Juego& g) { g.Z3 = 1, g.Z1[1] = 5, g.Z2[1] = 0; }},
        {"51 cannons", [](quimbaro::Juego& g) { g.Z3 = 51; }},
        {"an unknown cell code", [](quimbaro::Juego& g) { g.Q[40][10] = 7; }},
        {"the cursor left of the window", [](quimbaro::Juego& g) { g.pc.cx = 0; }},
        {"a screen row below the screen written",
         [](quimbaro::Juego& g) { g.pc.cell(3, 30).ch = 'x'; }},
    };
    for (const auto& c : casos) {
        plat::NullFrontend fe;
        plat::Pc pc;
        pc.fe = &fe;
        quimbaro::Juego g(pc);
        arnes::marcar(g);
        g.X = 4, g.Y = 4, g.F = 1;
        // The joined text is empty only if both checks are silent. This shows that a message after
        // romper comes from the breach and not from the starting state.
        ASSERT_EQ(arnes::revisar_juego(g, true, true) + arnes::revisar_pantalla(pc, true), "");
        c.romper(g);
        EXPECT_NE(arnes::revisar_juego(g, true, true) + arnes::revisar_pantalla(pc, true), "")
            << c.nombre;
    }
}
