// Files that are missing, empty, unreadable, a folder or a named pipe where both programs
// expect a file. Each case gives its decided outcome, a message or the silent no-effect,
// and never a hang or a crash. The cases the campaign's and the editor's own tests already
// hold are not repeated here.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "editor/editor.hpp"
#include "fuzz/arnes/arnes.hpp"
#include "game/shell/campana.hpp"
#include "tests/reliability/aislado.hpp"

namespace fs = std::filesystem;
using aislado::Fin;

namespace {

enum class Estado { Vacio, Ilegible, Carpeta, Tuberia };

const char* nombre(Estado e) {
    switch (e) {
    case Estado::Vacio: return "empty";
    case Estado::Ilegible: return "unreadable";
    case Estado::Carpeta: return "a folder";
    case Estado::Tuberia: return "a named pipe";
    }
    return "";
}

void escribir(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// Puts p in the given state, whatever it was before.
void romper(const fs::path& p, Estado e) {
    fs::remove_all(p);
    switch (e) {
    case Estado::Vacio: escribir(p, ""); break;
    case Estado::Ilegible:
        escribir(p, "1\r\n");
        fs::permissions(p, fs::perms::none);
        break;
    case Estado::Carpeta: fs::create_directory(p); break;
    case Estado::Tuberia: ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); break;
    }
}

std::string etapa() {
    std::string s;
    for (int y = 1; y <= 23; ++y) {
        std::string r = std::string(79, y == 23 ? '2' : '1') + (y == 23 ? "5" : "4");
        if (y == 22) r[4] = '3';
        s += r + "\r\n";
    }
    return s;
}

// ---------------------------------------------------------------- the game's campaign

struct CasoJuego {
    const char* archivo;
    Estado estado;
    const char* nombrado; // the file the message names, or nullptr: the campaign plays
};

void PrintTo(const CasoJuego& c, std::ostream* os) {
    *os << c.archivo << " " << nombre(c.estado);
}

// The campaign with ESC as the first key: "plays N=<n> stage 1=<name>" or "stops <code>
// <message>".
std::string campana() {
    arnes::Teclas fe;
    fe.bytes = "\x1b";
    plat::Pc pc;
    pc.fe = &fe;
    quimbaro::Juego g(pc);
    try {
        quimbaro::CAMPANA(g);
        return "plays N=" + std::to_string(g.N) + " stage 1=" + g.P[1];
    } catch (const quimbaro::Fatal& f) {
        return "stops " + std::to_string(f.code) + " " + f.message;
    } catch (const plat::RunEnd&) {
        return "waited for a key";
    }
}

class ArchivoDelJuego : public ::testing::TestWithParam<CasoJuego> {};

// "e1.pas" made a folder names "e1_pas_a_folder".
std::string nombre_de_caso(const ::testing::TestParamInfo<CasoJuego>& i) {
    std::string n = std::string(i.param.archivo) + "_" + nombre(i.param.estado);
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return n;
}

TEST_P(ArchivoDelJuego, StopsWithItsNameOrPlays) {
    const auto& c = GetParam();
    aislado::Carpeta carpeta("juego");
    escribir(carpeta.dir / "etapas.dat", "e1.pas\r\n");
    escribir(carpeta.dir / "etapa1.dat", "1\r\n");
    escribir(carpeta.dir / "e1.pas", etapa());
    romper(carpeta.dir / c.archivo, c.estado);
    const auto r = aislado::en_hijo(carpeta.dir, campana);
    ASSERT_STREQ(aislado::nombre(r.fin), "ended") << r.salida;
    if (c.nombrado) {
        EXPECT_EQ(r.salida.rfind("stops 1 ", 0), 0u) << r.salida;
        EXPECT_NE(r.salida.find(std::string("\"") + c.nombrado + "\""), std::string::npos)
            << r.salida;
    } else {
        EXPECT_EQ(r.salida.rfind("plays ", 0), 0u) << r.salida;
        EXPECT_NE(r.salida.find("stage 1=e1.pas"), std::string::npos) << r.salida;
    }
}

// A missing list (the built-in campaign), an empty list, a missing or folder count and a
// missing stage file are the campaign's own tests.
INSTANTIATE_TEST_SUITE_P(
    Casos, ArchivoDelJuego,
    ::testing::Values(CasoJuego{"etapas.dat", Estado::Ilegible, "etapas.dat"},
                      CasoJuego{"etapas.dat", Estado::Carpeta, "etapas.dat"},
                      CasoJuego{"etapa1.dat", Estado::Vacio, nullptr}, // a count of 0: stage 1
                      CasoJuego{"etapa1.dat", Estado::Ilegible, "etapa1.dat"},
                      CasoJuego{"e1.pas", Estado::Vacio, nullptr}, // a stage without cells
                      CasoJuego{"e1.pas", Estado::Ilegible, "e1.pas"},
                      CasoJuego{"e1.pas", Estado::Carpeta, "e1.pas"}),
    nombre_de_caso);

// ---------------------------------------------------------------- the editor

enum class Op { Cargar, Salvar, SalvarSinNumero };

struct CasoEditor {
    const char* nombre;
    const char* archivo;
    Estado estado;
    Op op;
    const char* aviso;   // row 47 afterwards
    const char* salvado; // the file that must hold the saved stage, or ""
};

void PrintTo(const CasoEditor& c, std::ostream* os) {
    *os << c.nombre;
}

std::string fila(const plat::Pc& pc, int y) {
    std::string s = plat::row_text(pc, y);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// A wall drawn at (1, 1), then the operation: "<row 47>|<state of cell 1,1>".
std::string editor(Op op) {
    arnes::Teclas fe;
    plat::Pc pc;
    pc.fe = &fe;
    brevanto::Brevanto b(pc);
    try {
        brevanto::INICIO(b);
        fe.bytes = "p\x1b";
        brevanto::MOVER(b);
        fe.bytes = op == Op::SalvarSinNumero ? "\r" : "7\rs";
        fe.pos = 0;
        if (op == Op::Cargar)
            brevanto::RECUPERAR(b);
        else
            brevanto::SALVADOR(b);
    } catch (const plat::RunEnd&) {
        return "waited for a key";
    }
    return fila(pc, brevanto::kFilaAviso) + "|" + std::to_string(b.A[1][1]);
}

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class ArchivoDelEditor : public ::testing::TestWithParam<CasoEditor> {};

TEST_P(ArchivoDelEditor, GivesItsMessageOrNone) {
    const auto& c = GetParam();
    aislado::Carpeta carpeta("editor");
    escribir(carpeta.dir / "etapas1.dat", "7\r\n1\r\n");
    romper(carpeta.dir / c.archivo, c.estado);
    const auto r = aislado::en_hijo(carpeta.dir, [&] { return editor(c.op); });
    ASSERT_STREQ(aislado::nombre(r.fin), "ended") << r.salida;
    // The grid keeps the wall drawn before: nothing was loaded over it.
    EXPECT_EQ(r.salida, std::string(c.aviso) + "|2");
    if (*c.salvado) {
        const fs::path p = carpeta.dir / c.salvado;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(p))) << c.salvado;
        const std::string s = leer(p);
        EXPECT_EQ(s.size(), 1886u);
        EXPECT_EQ(s.substr(0, 2), "21");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, ArchivoDelEditor,
    ::testing::Values(
        // A missing stage and a folder in its place are the editor's own tests.
        CasoEditor{"LoadEmpty", "etapa7.pas", Estado::Vacio, Op::Cargar, "", ""},
        CasoEditor{"LoadUnreadable", "etapa7.pas", Estado::Ilegible, Op::Cargar,
                   "No se pudo leer la etapa", ""},
        // The save replaces what stood under the name, once the new stage is complete.
        CasoEditor{"SaveOverUnreadable", "etapa7.pas", Estado::Ilegible, Op::Salvar, "",
                   "etapa7.pas"},
        CasoEditor{"SaveOverPipe", "etapa7.pas", Estado::Tuberia, Op::Salvar, "", "etapa7.pas"},
        // An "etapas1.dat" that gives no number is a missing one: the stage goes to
        // "etapa.pas" at once.
        CasoEditor{"FallbackEmpty", "etapas1.dat", Estado::Vacio, Op::SalvarSinNumero, "",
                   "etapa.pas"},
        CasoEditor{"FallbackUnreadable", "etapas1.dat", Estado::Ilegible, Op::SalvarSinNumero, "",
                   "etapa.pas"},
        CasoEditor{"FallbackFolder", "etapas1.dat", Estado::Carpeta, Op::SalvarSinNumero, "",
                   "etapa.pas"}),
    [](const auto& i) { return std::string(i.param.nombre); });

// A folder the editor may not write in: the save says so and leaves nothing behind.
TEST(CarpetaDelEditor, ASaveIntoAFolderThatCannotBeWrittenSaysSo) {
    aislado::Carpeta carpeta("solo_lectura");
    fs::permissions(carpeta.dir, fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const auto r = aislado::en_hijo(carpeta.dir, [] { return editor(Op::Salvar); });
    ASSERT_STREQ(aislado::nombre(r.fin), "ended") << r.salida;
    EXPECT_EQ(r.salida, "No se pudo guardar la etapa|2");
    EXPECT_TRUE(fs::is_empty(carpeta.dir));
}

// Named pipes with no writer where files are expected: nothing may wait for a writer.
INSTANTIATE_TEST_SUITE_P(Tuberias, ArchivoDelJuego,
                         ::testing::Values(CasoJuego{"etapas.dat", Estado::Tuberia, "etapas.dat"},
                                           CasoJuego{"etapa1.dat", Estado::Tuberia, "etapa1.dat"},
                                           CasoJuego{"e1.pas", Estado::Tuberia, "e1.pas"}),
                         nombre_de_caso);
INSTANTIATE_TEST_SUITE_P(Tuberias, ArchivoDelEditor,
                         ::testing::Values(CasoEditor{"LoadPipe", "etapa7.pas", Estado::Tuberia,
                                                      Op::Cargar, "No se pudo leer la etapa", ""},
                                           CasoEditor{"FallbackPipe", "etapas1.dat",
                                                      Estado::Tuberia, Op::SalvarSinNumero, "",
                                                      "etapa.pas"}),
                         [](const auto& i) { return std::string(i.param.nombre); });

} // namespace
