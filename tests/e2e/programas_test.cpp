/*
 * Runs both programs through the shell and judges them from outside, by exit code, printed text
 * and the files they leave. The play tests first fill a scratch folder with a stage, the campaign
 * lists and a key script, since the commands name these by relative path. Two of them then pass
 * the game's output file to ultima, which turns the last snapshot into rows and colours to compare
 * with the stage text. The command-line tests need no stage: they check which stream gets the
 * text, and that refused options end the run with code 2.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/wait.h>

#include "platform/cp437.hpp"

#include "tests/e2e/apoyo.hpp"

namespace fs = std::filesystem;

namespace {

using e2e::Carpeta;
using e2e::ejecutar;
using e2e::Salida;

// Rows and attribute lines of the last text snapshot in a headless output.
struct Pantalla {
    // Parallel to attrs: index i in both is screen row i + 1.
    std::vector<std::string> filas; // UTF-8
    std::vector<std::string> attrs; // 160 hex digits
};
// Cuts the output into blocks at the snapshot headers and splits the last block into row and
// attribute pairs. The run must use --attrs, because the lines are taken alternately: 25 plain
// rows would come out as 12 false pairs. Empty output gives an empty Pantalla, which the callers'
// check for 25 rows catches.
Pantalla ultima(const std::string& out) {
    Pantalla p;
    std::istringstream in(out);
    std::string linea;
    std::vector<std::string> bloque;
    std::vector<std::vector<std::string>> bloques;
    while (std::getline(in, linea)) {
        if (linea.rfind("--- snap", 0) == 0) {
            if (!bloque.empty()) bloques.push_back(bloque);
            bloque.clear();
        } else {
            bloque.push_back(linea);
        }
    }
    // No header follows the last snapshot, so its block is still pending when the lines run out.
    if (!bloque.empty()) bloques.push_back(bloque);
    if (bloques.empty()) return p;
    auto& b = bloques.back();
    // The bound i + 1 drops an unpaired last line instead of reading past the block.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        p.filas.push_back(b[i]);
        p.attrs.push_back(b[i + 1]);
    }
    return p;
}

std::string utf8(uint8_t b) {
    std::string s;
    plat::append_utf8(s, plat::kCp437[b]);
    return s;
}

} // namespace

// The whole start of the game, then stage 1 exactly as the stage file says, colours included.
TEST(Juego, DrawsStageOneInTheChosenColours) {
    Carpeta c;
    // One row of every kind of cell, a floor, and the start.
    std::vector<std::string> filas(23, std::string(79, '1') + "4");
    // Index 2 is row 3. The five cells, 74 blanks and the closing '5' make 80 columns.
    filas[2] = "12689" + std::string(74, '1') + "5";
    // A row holding just "0" is expected on screen as 80 blank cells; the comparison below expands
    // it the same way.
    filas[9] = "0";
    // The start is at column 4 of row 20, directly above the floor on row 21.
    filas[19] = "1113" + std::string(75, '1') + "4";
    filas[20] = std::string(79, '2') + "5";
    std::string etapa;
    for (auto& f : filas) etapa += f + "\r\n";
    c.archivo("uno.pas", etapa);
    c.archivo("etapas.dat", "uno.pas\r\n");
    c.archivo("etapa1.dat", "1\r\n");
    // Intro, title, colours (background blue, figure yellow, walls red, water cyan), no
    // instructions; then a look at the stage and ESC.
    c.archivo("k.txt", "wait:100 Space wait:100 a l r c n N wait:2000 snap Esc\n");
    auto r = ejecutar(std::string(QUIMBARO_BIN) + " --headless --attrs --keys k.txt --out o.txt");
    ASSERT_EQ(r.codigo, 0) << r.texto;
    Pantalla p = ultima(c.leer("o.txt"));
    ASSERT_EQ(p.filas.size(), 25u);
    // These numbers must agree with the letters a l r c in the key script, or every attribute
    // comparison fails.
    const int CF = 1, CM = 14, CP = 4, CA = 3;
    for (int y = 1; y <= 23; ++y) {
        std::string esperado, attrs;
        const std::string& f = filas[y - 1];
        std::string celdas = f == "0" ? std::string(80, '1') : f;
        for (char ch : celdas) {
            // Blank cells, and the '4' that closes a row, are a solid block in the background
            // colour on itself: attribute 11.
            uint8_t glifo = 219;
            int color = CF;
            switch (ch) {
            case '2':
            case '5': color = CP; break;
            case '3': glifo = 1, color = CM; break;
            case '6': color = CA; break;
            case '8': glifo = 't', color = CP; break;
            case '9': glifo = '?', color = CP; break;
            default: break;
            }
            esperado += utf8(glifo);
            char h[3];
            // Background in the high digit, foreground in the low one: the figure gives (1 << 4) |
            // 14 = 1e, a wall 14, water 13.
            std::snprintf(h, sizeof h, "%02x", (CF << 4) | color);
            attrs += h;
        }
        EXPECT_EQ(p.filas[y - 1], esperado) << "row " << y;
        EXPECT_EQ(p.attrs[y - 1], attrs) << "row " << y;
    }
}

TEST(Juego, MissingStageFileEndsWithAMessage) {
    Carpeta c;
    c.archivo("etapas.dat", "falta.pas\r\n");
    c.archivo("etapa1.dat", "1\r\n");
    // The script has no ESC, so the run has to end because of the absent stage.
    c.archivo("k.txt", "wait:100 Space wait:100 a l r c n N\n");
    auto r = ejecutar(std::string(QUIMBARO_BIN) + " --headless --keys k.txt --out o.txt");
    EXPECT_EQ(r.codigo, 1);
    EXPECT_NE(r.texto.find("falta.pas"), std::string::npos) << r.texto;
}

TEST(Programas, HelpAndVersion) {
    for (const char* bin : {QUIMBARO_BIN, BREVANTO_BIN}) {
        std::string nombre = fs::path(bin).filename();
        // Help and version on standard output alone; a usage error on standard error alone.
        auto solo_salida = [&](const std::string& args) {
            return ejecutar("{ " + std::string(bin) + " " + args + " 2>/dev/null; }");
        };
        auto solo_errores = [&](const std::string& args) {
            // The order of the redirections matters: standard error is first pointed at the
            // captured output, then standard output alone is discarded. The other way round would
            // discard both.
            return ejecutar("{ " + std::string(bin) + " " + args + " 2>&1 >/dev/null; }");
        };
        for (const char* ayuda : {"--help", "-h"}) {
            auto h = solo_salida(ayuda);
            EXPECT_EQ(h.codigo, 0) << bin << " " << ayuda;
            // rfind with position 0 matches only at the very start, so nothing may be printed
            // before the usage line.
            EXPECT_EQ(h.texto.rfind("Usage: " + nombre, 0), 0u) << h.texto;
            EXPECT_NE(h.texto.find("--headless"), std::string::npos) << h.texto;
            EXPECT_EQ(solo_errores(ayuda).texto, "");
        }
        for (const char* version : {"--version", "-V"}) {
            auto v = solo_salida(version);
            EXPECT_EQ(v.codigo, 0) << bin << " " << version;
            EXPECT_EQ(v.texto.rfind(nombre + " ", 0), 0u) << v.texto;
            EXPECT_EQ(solo_errores(version).texto, "");
        }
        auto m = solo_errores("--no-such-option");
        EXPECT_EQ(m.codigo, 2);
        EXPECT_NE(m.texto.find("--no-such-option"), std::string::npos) << m.texto;
        EXPECT_NE(m.texto.find("Try '" + nombre + " --help'"), std::string::npos) << m.texto;
        EXPECT_EQ(solo_salida("--no-such-option").texto, "");
    }
}

// A stage folder received from someone else: programs named like the utility, stage files
// that are links to files outside it. Played as it is, it starts nothing and changes nothing
// outside; with --utility the game starts ./ncc.exe and nothing else.
TEST(Juego, AStageFolderRunsNothingUnlessTheUtilityIsAskedFor) {
    Carpeta c;
    const fs::path fuera = c.dir / "fuera", etapas = c.dir / "etapas";
    fs::create_directories(fuera);
    fs::create_directories(etapas);
    auto escribir = [](const fs::path& p, const std::string& bytes, bool programa) {
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before the permissions change or a program runs.
        std::ofstream(p, std::ios::binary) << bytes;
        if (programa) fs::permissions(p, fs::perms::owner_all);
    };
    std::string etapa;
    for (int y = 1; y <= 23; ++y)
        etapa += (y == 3    ? "13" + std::string(77, '1') + "4"
                  : y == 21 ? std::string(79, '2') + "5"
                            : std::string(79, '1') + "4") +
                 "\r\n";
    escribir(fuera / "uno.pas", etapa, false);
    escribir(fuera / "etapa1.dat", "1\r\n", false);
    // Each program notes its name and arguments in the folder outside.
    const std::string marca = "#!/bin/sh\necho \"$0 $*\" >> " + (fuera / "corrio").string() + "\n";
    escribir(fuera / "util", marca, true);
    for (const char* nombre : {"ncc.exe", "NCC.EXE", "ncc", "ncc.com", "ncc.bat"})
        escribir(etapas / nombre, marca, true);
    fs::create_symlink(fuera / "util", etapas / "nccx.exe");
    // Writing through these links would alter the files in fuera, which estado would show.
    fs::create_symlink(fuera / "uno.pas", etapas / "uno.pas");
    fs::create_symlink(fuera / "etapa1.dat", etapas / "etapa1.dat");
    escribir(etapas / "etapas.dat", "uno.pas\r\n", false);
    escribir(etapas / "k.txt", "wait:100 Space wait:100 n b p a n N wait:500 snap Esc\n", false);

    // Maps each name in fuera to its contents and write time; the time also reveals a rewrite with
    // identical bytes. The stage folder is left out because the run writes o.txt there.
    auto estado = [&] {
        std::map<std::string, std::pair<std::string, fs::file_time_type>> m;
        for (const auto& e : fs::recursive_directory_iterator(fuera))
            m[e.path().filename()] = {c.leer(e.path()), fs::last_write_time(e.path())};
        return m;
    };
    const auto antes = estado();
    fs::current_path(etapas);
    struct Caso {
        const char* opciones;
        std::string corrio; // what the programs noted, in run order
    };
    // The marker script notes $0, the path it was started by, so the expected text also proves
    // which of the similar names ran, and that it ran once.
    for (const Caso& caso : {Caso{"", ""}, Caso{" --utility", "./ncc.exe /set tolv\n"}}) {
        fs::remove(fuera / "corrio");
        // Only glyphs are checked here, but --attrs is still needed for ultima to pair the lines.
        auto r = ejecutar(std::string(QUIMBARO_BIN) + caso.opciones +
                          " --headless --attrs --keys k.txt --out o.txt");
        ASSERT_EQ(r.codigo, 0) << caso.opciones << ": " << r.texto;
        Pantalla p = ultima(c.leer("o.txt"));
        ASSERT_EQ(p.filas.size(), 25u);
        // Skips the bytes of the blank in column 1 to read column 2, where the stage puts the
        // figure.
        EXPECT_EQ(p.filas[2].substr(utf8(219).size(), utf8(1).size()), utf8(1))
            << caso.opciones << ": stage 1 not reached: " << p.filas[2];
        EXPECT_EQ(c.leer(fuera / "corrio"), caso.corrio) << caso.opciones;
        // The note lies inside fuera, so it must go before estado is compared with antes, which
        // was taken without it.
        fs::remove(fuera / "corrio");
        EXPECT_EQ(estado(), antes) << caso.opciones << ": a file outside the folder changed";
    }
}

// Arguments the programs do not take end them with a usage error, before any front-end.
TEST(Programas, RefuseWhatTheyDoNotTake) {
    struct Caso {
        const char* bin;
        const char* args;
        const char* said;
    } casos[] = {
        {BREVANTO_BIN, "-- x", "unexpected argument 'x'"},
        {QUIMBARO_BIN, "-- x", "unexpected argument 'x'"},
        {QUIMBARO_BIN, "--window --check a.pas", "'--window' cannot be used with --check"},
        {QUIMBARO_BIN, "--headless --check a.pas", "'--headless' cannot be used with --check"},
        {QUIMBARO_BIN, "--record r.keys --check a.pas", "'--record' cannot be used with --check"},
        {QUIMBARO_BIN, "--utility --check a.pas", "'--utility' cannot be used with --check"},
        {QUIMBARO_BIN, "--utility=yes", "option '--utility' takes no value"},
        {BREVANTO_BIN, "--data-folder=x", "option '--data-folder' takes no value"},
    };
    for (const auto& c : casos) {
        Carpeta dir;
        // With empty input, a program that wrongly went on to read keys would meet end of file
        // rather than wait on the terminal.
        auto r = ejecutar(std::string(c.bin) + " " + c.args + " </dev/null");
        EXPECT_EQ(r.codigo, 2) << c.args << ": " << r.texto;
        EXPECT_NE(r.texto.find(c.said), std::string::npos) << r.texto;
        // Matters for the --record case: the refusal has to come before the recording file is
        // created.
        EXPECT_FALSE(fs::exists("r.keys"));
    }
}
