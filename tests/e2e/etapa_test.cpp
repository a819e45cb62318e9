// quimbaro --stage FILE, run as an author would: one stage at once, won, lost, left.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/e2e/apoyo.hpp"

namespace fs = std::filesystem;

namespace {

using e2e::Carpeta;
using e2e::ejecutar;
using e2e::Salida;

// A floor on row 21 with a pit at columns 72 to 74, the start at column 76 of row 20: four
// steps right win, three steps left fall into the pit.
std::string etapa_corta() {
    std::string s;
    for (int y = 1; y <= 23; ++y) {
        std::string f(80, '1');
        if (y == 20) f[75] = '3';
        if (y == 21) f = std::string(71, '2') + "111" + std::string(6, '2');
        s += f + "\r\n";
    }
    return s;
}

// The snapshots' rows, one list a snapshot.
std::vector<std::vector<std::string>> fotos(const std::string& out) {
    std::vector<std::vector<std::string>> v;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) {
        if (l.rfind("--- snap", 0) == 0)
            v.emplace_back();
        else if (!v.empty())
            v.back().push_back(l);
    }
    return v;
}

// The column (1-based) of the figure in a row of UTF-8 text, 0 when it is not there.
int columna_cara(const std::string& fila) {
    const std::string cara = "\u263A"; // character 1
    auto at = fila.find(cara);
    if (at == std::string::npos) return 0;
    int col = 1;
    for (std::size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(fila[i]) & 0xC0) != 0x80) ++col;
    return col;
}

} // namespace

TEST(EtapaSola, PlaysTheStageAtOnceAndEndsAsItShould) {
    struct Caso {
        const char* que;
        const char* antes; // options before --stage
        const char* despues;
        const char* teclas;
        int codigo;
    };
    const Caso casos[] = {
        {"four steps right win", "--headless", "--keys k.txt --out o.txt", "6 6 6 6", 0},
        {"options after the stage, too", "", "--headless --out o.txt --keys=k.txt", "6 6 6 6", 0},
        {"three steps do not win: the script runs out", "--headless", "--keys k.txt --out o.txt",
         "6 6 6", 3},
        {"ESC leaves", "--headless", "--keys k.txt --out o.txt", "Esc", 0},
        // A password would take the next keys as its number and wait for Enter.
        {"the password key does nothing", "--headless", "--keys k.txt --out o.txt",
         "c wait:100 6 6 6 6", 0},
        {"a death plays the stage again", "--headless", "--keys k.txt --out o.txt",
         "4 wait:100 4 wait:100 4 wait:3000 snap Enter wait:500 snap 6 6 6 6", 0},
    };
    for (const auto& c : casos) {
        Carpeta d;
        d.archivo("corta.pas", etapa_corta());
        d.archivo("k.txt", std::string("wait:200 snap ") + c.teclas + "\n");
        auto r = ejecutar(std::string(QUIMBARO_BIN) + " " + c.antes + " --stage corta.pas " +
                          c.despues + " --seed 3");
        EXPECT_EQ(r.codigo, c.codigo) << c.que << ": " << r.texto;
        auto f = fotos(d.leer("o.txt"));
        ASSERT_GE(f.size(), 2u) << c.que;
        // The first picture is already the stage: the figure at its start, no intro or menu.
        ASSERT_EQ(f[0].size(), 25u) << c.que;
        EXPECT_EQ(columna_cara(f[0][19]), 76) << c.que << ": " << f[0][19];
        for (const auto& fila : f[0]) EXPECT_EQ(fila.find("Elija"), std::string::npos) << c.que;
        if (std::string(c.que) == "a death plays the stage again") {
            ASSERT_EQ(f.size(), 4u);
            EXPECT_EQ(columna_cara(f[1][19]), 0) << "the death screen";
            EXPECT_EQ(columna_cara(f[2][19]), 76) << "the stage again: " << f[2][19];
        }
    }
}

TEST(EtapaSola, ColoursFromTheMenuKeysOrTheComputersRepeatedBySeed) {
    Carpeta d;
    d.archivo("corta.pas", etapa_corta());
    d.archivo("k.txt", "wait:200 snap Esc\n");
    auto colores = [&](const std::string& args) {
        auto r = ejecutar(std::string(QUIMBARO_BIN) +
                          " --headless --attrs --keys k.txt --out o.txt "
                          "--stage corta.pas " +
                          args);
        EXPECT_EQ(r.codigo, 0) << args << ": " << r.texto;
        auto f = fotos(d.leer("o.txt"));
        if (f.empty() || f[0].size() < 50) return std::string("no snapshot");
        // Attribute lines follow their rows: the figure's cell and a wall of the floor.
        return f[0][39].substr(150, 2) + " " + f[0][41].substr(0, 2);
    };
    // Background blue, figure yellow, walls red (water cyan).
    EXPECT_EQ(colores("--colors alrc"), "1e 14");
    EXPECT_EQ(colores("--colors=nlpa"), "0e 07");
    EXPECT_EQ(colores("--seed 11"), colores("--seed 11 --colors d"));
    EXPECT_EQ(colores("--seed 11"), colores("--seed 11"));
}

TEST(EtapaSola, RefusesWhatItCannotPlay) {
    struct Caso {
        const char* args;
        int codigo;
        const char* dice;
    };
    const Caso casos[] = {
        {"--stage falta.pas", 1, "falta.pas"},
        {"--stage corta.pas --colors xyzw", 2, "--colors"},
        {"--stage corta.pas --colors alr", 2, "--colors"},
        {"--stage corta.pas --colors ALRC", 2, "--colors"},
        {"--colors alrc", 2, "needs --stage"},
        {"--stage", 2, "needs FILE"},
        {"--stage corta.pas --stage corta.pas", 2, "twice"},
        {"--stage corta.pas otra.pas", 2, "otra.pas"},
    };
    for (const auto& c : casos) {
        Carpeta d;
        d.archivo("corta.pas", etapa_corta());
        auto r = ejecutar(std::string(QUIMBARO_BIN) + " --headless --out o.txt " + c.args);
        EXPECT_EQ(r.codigo, c.codigo) << c.args << ": " << r.texto;
        EXPECT_NE(r.texto.find(c.dice), std::string::npos) << c.args << ": " << r.texto;
    }
    auto h = ejecutar(std::string(QUIMBARO_BIN) + " --help");
    EXPECT_NE(h.texto.find("quimbaro --stage FILE [--colors LETTERS]"), std::string::npos)
        << h.texto;
}
