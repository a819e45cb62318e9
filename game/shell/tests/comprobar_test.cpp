/*
 * Tests the checker from the outside, through its exit codes and the text of its reports, then the
 * campaign that ships with the game and the passwords in the manual. Stage files are written into
 * a temporary folder, comprobar_archivos or comprobar_orden writes to temporary streams, and
 * leer_todo turns those into strings to search. The expected texts are therefore part of what is
 * tested: rewording a report or a usage error means changing them here too. The last test plays
 * the campaign itself under a key script and compares the loaded stage with its file.
 */
#include "game/shell/comprobar.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "game/play/claves.hpp"
#include "game/shell/campana.hpp"
#include "game/shell/tests/teclado_prueba.hpp"
#include "platform/headless/headless.hpp"
#include "platform/headless/keyscript.hpp"
#include "platform/pc.hpp"
#include "stage/tests/dibujo.hpp"

using namespace quimbaro;
using namespace stage::prueba;

namespace {

// Goes back to the start first: besides moving the position, rewind gives the repositioning that C
// requires between writing to a stream and reading from it. fread returns 0 at the end or on an
// error, and either ends the loop.
std::string leer_todo(std::FILE* f) {
    std::rewind(f);
    std::string s;
    char b[4096];
    for (std::size_t n; (n = std::fread(b, 1, sizeof b, f)) > 0;) s.append(b, n);
    return s;
}

// Binary mode keeps the CR LF line ends as they are. The temporary stream is closed at the end of
// the statement, so the bytes are in the file before the checker opens it.
void escribir(const std::string& nombre, const std::string& datos) {
    std::ofstream(nombre, std::ios::binary) << datos;
}

} // namespace

TEST(ComprobarArchivos, ExitCodeAndReportPerFile) {
    prueba::Carpeta carpeta; // the files live and die in a folder of their own
    std::string bien = etapa(llano());
    std::string roto = bien;
    roto.erase(inicio_de_linea(5), 1);
    escribir("comprobar_bien.pas", bien);
    escribir("comprobar_roto.pas", roto);
    // Makes sure that the third case really has no file to read.
    std::remove("comprobar_falta.pas");

    struct Caso {
        std::vector<std::string> archivos;
        int codigo;
        std::vector<std::string> dice;
    } casos[] = {
        {{"comprobar_bien.pas"},
         0,
         {"comprobar_bien.pas: winning script", "replay: won 4 of 4 seeds", "passed"}},
        {{"comprobar_roto.pas"}, 1, {"comprobar_roto.pas:5:80: error: 79 cells", "FAILED"}},
        {{"comprobar_falta.pas"}, 1, {"comprobar_falta.pas: error: cannot read the file"}},
        {{"comprobar_bien.pas", "comprobar_roto.pas"}, 1, {"passed", "FAILED"}},
    };
    for (const Caso& c : casos) {
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(comprobar_archivos(c.archivos, out), c.codigo);
        std::string texto = leer_todo(out);
        std::fclose(out);
        // In the last case both words must appear: a failed file sets the exit code to 1 but does
        // not take away the other file's report.
        for (const auto& d : c.dice) EXPECT_NE(texto.find(d), std::string::npos) << texto;
    }
}

// What is in the way of reading a file is said as such, never taken for a stage's layout.
TEST(ComprobarArchivos, SaysWhyAFileCannotBeRead) {
    prueba::Carpeta carpeta;
    escribir("bien.pas", etapa(llano()));
    escribir("cerrado.pas", etapa(llano()));
    // Mode 0 takes away all permissions, yet root can read the file anyway; the last case
    // therefore expects a different result by user id.
    ASSERT_EQ(::chmod("cerrado.pas", 0), 0);
    ASSERT_EQ(::mkdir("carpeta", 0755), 0);
    // Opening a pipe for reading blocks until somebody writes to it, and nobody does here. The
    // checker has to recognise it beforehand or this test would hang.
    ASSERT_EQ(::mkfifo("tubo", 0644), 0);
    escribir("enorme.pas", etapa(llano()));
    // 1 << 30 is 1 GiB, far over the limit of 1 MiB, although the file begins with a good stage.
    ASSERT_EQ(::truncate("enorme.pas", off_t{1} << 30), 0); // sparse: costs no disk
    struct Caso {
        std::string archivo;
        const char* dice;
    } casos[] = {
        {"falta.pas", "No such file or directory"},
        {"bien.pas/x.pas", "Not a directory"},
        {"carpeta", "it is a directory"},
        {"/dev/null", "it is a character device, not a regular file"},
        {"tubo", "it is a pipe, not a regular file"},
        {"enorme.pas", "it is larger than 1 MiB"},
        // Root reads the file all the same.
        {"cerrado.pas", ::geteuid() == 0 ? "passed" : "Permission denied"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.archivo);
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        int codigo = comprobar_archivos({c.archivo}, out);
        std::string texto = leer_todo(out);
        std::fclose(out);
        EXPECT_EQ(codigo, std::string(c.dice) == "passed" ? 0 : 1);
        if (codigo != 0) {
            EXPECT_NE(texto.find(c.archivo + ": error: cannot read the file: " + c.dice),
                      std::string::npos)
                << texto;
        }
        EXPECT_NE(texto.find(c.dice), std::string::npos) << texto;
        // "no start" is a complaint about layout; finding it would mean that unread bytes had been
        // judged as a stage.
        EXPECT_EQ(texto.find("no start"), std::string::npos) << texto;
    }
}

namespace {

struct Orden {
    int codigo;
    std::string out, err;
};

// Runs the checker's command line with both outputs caught. If a temporary file cannot be made,
// the code stays -1, which no case expects, so the test fails instead of passing on empty texts.
Orden orden(const std::vector<std::string>& args, const OpcionesComprobar& base = {}) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Orden o{-1, "", ""};
    if (!out || !err) return o;
    o.codigo = comprobar_orden(args, base, out, err);
    o.out = leer_todo(out);
    o.err = leer_todo(err);
    std::fclose(out);
    std::fclose(err);
    return o;
}

} // namespace

// Options after --check: --seed and --speed are taken, others refused as options, never read
// as files; "--" ends them. A usage error goes to standard error alone, with exit code 2.
TEST(ComprobarOrden, OptionsAfterCheck) {
    prueba::Carpeta carpeta;
    escribir("bien.pas", etapa(llano()));
    struct Caso {
        std::vector<std::string> args;
        int codigo;
        const char* dice; // on standard output, or on standard error for a usage error
    } casos[] = {
        {{}, 2, "usage: quimbaro --check [--show] [--seed N] [--speed PERCENT] [--] FILE..."},
        {{"--keys", "k.txt", "bien.pas"}, 2, "option '--keys' is not one of the checker's"},
        {{"bien.pas", "-x"}, 2, "option '-x' is not one of the checker's"},
        {{"bien.pas", "--check"}, 2, "option '--check' is not one of the checker's"},
        {{"bien.pas", "--seed"}, 2, "option '--seed' needs N"},
        {{"--seed", "tres", "bien.pas"}, 2, "option '--seed' needs a whole number"},
        {{"--speed=0", "bien.pas"}, 2, "option '--speed' needs a percentage 1..100000, not '0'"},
        {{"--seed", "3", "bien.pas"}, 0, "bien.pas: replay: won 1 of 1 seed (seed 3 won at"},
        {{"bien.pas", "--seed=7"}, 0, "(seed 7 won at"},
        {{"--speed", "250", "bien.pas"}, 0, "bien.pas: winning script ("},
        {{"--", "--seed", "3"}, 1, "--seed: error: cannot read the file: No such file"},
        {{"--show", "bien.pas", "bien.pas"},
         2,
         "--show plays the script of one stage file, not of 2"},
        {{"bien.pas", "--show"}, 0, "bien.pas: passed"},
    };
    for (const Caso& c : casos) {
        std::string como;
        for (const auto& a : c.args) como += a + " ";
        SCOPED_TRACE(como);
        Orden o = orden(c.args);
        EXPECT_EQ(o.codigo, c.codigo) << o.out << o.err;
        if (c.codigo == 2) {
            EXPECT_TRUE(o.out.empty()) << o.out;
            EXPECT_NE(o.err.find(c.dice), std::string::npos) << o.err;
            EXPECT_NE(o.err.find("usage: "), std::string::npos) << o.err;
        } else {
            EXPECT_TRUE(o.err.empty()) << o.err;
            EXPECT_NE(o.out.find(c.dice), std::string::npos) << o.out;
        }
        // Nothing that is an option is read as a file.
        if (c.codigo != 1) {
            // A report line starts with the file's name and a colon, so "--seed:" or "3:" in the
            // output would show that an option or its value had been taken for a file. The case
            // with "--" does exactly that on purpose and is left out by its code 1.
            for (const char* op : {"--seed:", "3:", "7:", "-x:", "--keys:", "--speed:"})
                EXPECT_EQ(o.out.find(op), std::string::npos) << o.out;
        }
    }
}

// The pace and seed asked for reach the search and the replays: the script carries its pace,
// and a seed given before --check counts as one given after it.
TEST(ComprobarOrden, SpeedAndSeedReachTheReplays) {
    prueba::Carpeta carpeta;
    escribir("bien.pas", etapa(llano()));
    Orden rapido = orden({"--speed", "250", "bien.pas"});
    // The script starts with its own pace right after the heading's "):", so it can be replayed at
    // the speed it was found for.
    EXPECT_NE(rapido.out.find("): speed:250 "), std::string::npos) << rapido.out;
    EXPECT_NE(rapido.out.find("won 4 of 4 seeds"), std::string::npos) << rapido.out;
    OpcionesComprobar antes;
    // A seed in base replaces the usual four replays by a single one, hence "1 of 1".
    antes.semilla = 12;
    Orden sembrado = orden({"bien.pas"}, antes);
    EXPECT_NE(sembrado.out.find("won 1 of 1 seed (seed 12 won at"), std::string::npos)
        << sembrado.out;
}

// The time the report gives the script is the time every replay wins at, also for a stage
// that is won at once.
TEST(ComprobarArchivos, ScriptAndReplaysWinAtTheSameTime) {
    prueba::Carpeta carpeta;
    std::map<int, std::string> al_borde = llano();
    // Puts the S in column 80, the last cell of row 22; this stage is won before any key.
    al_borde[22] = std::string(79, ' ') + "S";
    escribir("borde.pas", etapa(al_borde));
    escribir("llano.pas", etapa(llano()));
    for (const char* archivo : {"borde.pas", "llano.pas"}) {
        SCOPED_TRACE(archivo);
        std::FILE* out = std::tmpfile();
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(comprobar_archivos({archivo}, out), 0);
        std::string texto = leer_todo(out);
        std::fclose(out);
        std::smatch m;
        // Two wordings carry the time: group 1 matches when there is a script, group 2 when none
        // is needed. Just one of them is filled.
        std::regex guion(
            R"(: winning script(?: \(([0-9.]+) s of play\)|: none needed, the stage is won at ([0-9.]+) s, before any key))");
        ASSERT_TRUE(std::regex_search(texto, m, guion)) << texto;
        std::string t = m[1].matched ? m[1].str() : m[2].str();
        int replays = 0;
        std::regex gano(R"(seed [0-9]+ won at ([0-9.]+) s)");
        for (auto it = std::sregex_iterator(texto.begin(), texto.end(), gano);
             it != std::sregex_iterator(); ++it, ++replays)
            EXPECT_EQ((*it)[1].str(), t) << texto;
        EXPECT_EQ(replays, 4) << texto;
        if (std::string(archivo) == "borde.pas") {
            EXPECT_NE(texto.find("none needed"), std::string::npos) << texto;
        }
    }
}

// The campaign that ships with the game: fourteen stages, each named in the list, each as
// the editor writes it.
TEST(CampanaIncluida, FourteenStagesInTheEditorsFormat) {
    std::map<std::string, std::string_view> archivos(campana_incluida().begin(),
                                                     campana_incluida().end());
    ASSERT_TRUE(archivos.count("etapas.dat"));
    ASSERT_TRUE(archivos.count("etapa1.dat"));
    EXPECT_EQ(plat::parse_number(archivos["etapa1.dat"]), 14.0);
    std::string lista(archivos["etapas.dat"]);
    std::vector<std::string> nombres;
    // j is the CR that ends the current name, and the next name starts two bytes later. A last
    // name without CR LF stops the test, because find then gives npos.
    for (std::size_t i = 0, j; i < lista.size(); i = j + 2) {
        j = lista.find("\r\n", i);
        ASSERT_NE(j, std::string::npos) << "every name ends with CR LF";
        nombres.push_back(lista.substr(i, j - i));
    }
    ASSERT_EQ(nombres.size(), 14u);
    for (const auto& n : nombres) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(archivos.count(n));
        // 23 rows of 80 cells plus CR LF make 23 * 82 = 1886 bytes.
        EXPECT_EQ(archivos[n].size(), 1886u);
        EXPECT_TRUE(revisar_formato(archivos[n]).empty());
    }
}

// The manual lists the passwords of stages 1 to 4, as the game holds them, and no other.
TEST(Manual, ListsThePasswordsOfTheFirstFourStagesOnly) {
    // The manual is read from the source tree, so the test needs this variable set and fails
    // without it.
    const char* fuente = std::getenv("QUIMBARO_SOURCE_DIR");
    ASSERT_NE(fuente, nullptr);
    std::ifstream f(std::string(fuente) + "/docs/manual.md");
    ASSERT_TRUE(f) << "docs/manual.md";
    std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (int k = 1; k <= kClaves; ++k) {
        SCOPED_TRACE(k);
        char clave[16];
        // The password is printed without decimals, as it appears in the manual. For stages 1 to 4
        // the whole table row must be there; from 5 on even the bare number must not occur
        // anywhere in the text.
        std::snprintf(clave, sizeof clave, "%.0f", static_cast<double>(kClave[k - 1]));
        char fila[32];
        std::snprintf(fila, sizeof fila, "| %d | %s |", k, clave);
        if (k <= 4)
            EXPECT_NE(texto.find(fila), std::string::npos);
        else
            EXPECT_EQ(texto.find(clave), std::string::npos);
    }
}

// Each of the fourteen passwords, typed in the first stage, leads to its own stage file.
TEST(CampanaIncluida, EachPasswordOpensItsStage) {
    std::map<std::string, std::string_view> archivos(campana_incluida().begin(),
                                                     campana_incluida().end());
    for (int k = 1; k <= kClaves; ++k) {
        SCOPED_TRACE(k);
        plat::Pc pc;
        // The overlay provides the built-in campaign's files.
        pc.overlay = &campana_incluida();
        plat::Options o;
        o.headless = true;
        o.out_file = "/dev/null";
        o.idle_ms = 100;
        char guion[64];
        // The first wait lets stage 1 get going, c is the password key, and the second wait gives
        // the question time to appear before the digits and Enter.
        std::snprintf(guion, sizeof guion, "wait:500 c wait:200 \"%.0f\" Enter",
                      static_cast<double>(kClave[k - 1]));
        std::string error;
        auto fe = plat::make_headless(guion, o, pc, error);
        ASSERT_NE(fe, nullptr) << error;
        Juego g(pc);
        EXPECT_THROW(CAMPANA(g), plat::RunEnd); // the script ends while stage k is played
        EXPECT_EQ(g.AA, k);
        // J is filled from index 1 and D is the number of bytes read, so this is the stage file as
        // loaded. Comparing it with the built-in file proves that the stage itself was opened and
        // not just its number set in AA.
        std::string leido(reinterpret_cast<const char*>(&g.J[1]), static_cast<std::size_t>(g.D));
        EXPECT_EQ(leido, archivos["etapa" + std::to_string(k) + ".pas"]);
    }
}
