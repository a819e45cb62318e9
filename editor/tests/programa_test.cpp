// The built editor program, driven headless from a key script.
#include <sys/wait.h>

#include "editor/tests/banco.hpp"

namespace {

using prueba::leer;

class ProgramaTest : public ::testing::Test {
  protected:
    prueba::Carpeta carpeta;

    // The program is built next to this test binary (or under QUIMBARO_BINARY_DIR).
    static std::string programa() {
        if (const char* raiz = std::getenv("QUIMBARO_BINARY_DIR"))
            return std::string(raiz) + "/editor/brevanto";
        return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "brevanto")
            .string();
    }

    // Runs brevanto in the test's folder; returns its exit code.
    int brevanto(std::string_view guion) {
        prueba::escribir("keys.txt", guion);
        const std::string orden =
            "'" + programa() + "' --headless --keys keys.txt --out out.txt 2>err.txt";
        const int estado = std::system(orden.c_str());
        return WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    }
};

TEST_F(ProgramaTest, DrawsSavesAndEndsWithEsc) {
    EXPECT_EQ(brevanto("Down Right p p a Esc 1 \"7\" Enter s Esc\n"), 0) << leer("err.txt");
    std::string esperado;
    for (int y = 1; y <= 23; ++y) {
        std::string linea(79, '1');
        linea += '4';
        if (y == 2) linea.replace(1, 3, "226");
        esperado += linea + "\r\n";
    }
    EXPECT_EQ(leer("etapa7.pas"), esperado);
    const std::string salida = leer("out.txt");
    EXPECT_NE(salida.find("mode=text 80x50"), std::string::npos) << salida;
    EXPECT_NE(salida.find("\"ESC\": Salir del programa"), std::string::npos) << salida;
}

TEST_F(ProgramaTest, LoadsAStageFileBackAndSavesItAgain) {
    std::string datos;
    for (int y = 1; y <= 23; ++y) datos += std::string(40, '2') + std::string(39, '6') + "5\n";
    prueba::escribir("etapa3.pas", datos);
    EXPECT_EQ(brevanto("Esc 2 \"3\" Enter s Esc 1 \"4\" Enter s Esc\n"), 0) << leer("err.txt");
    std::string crlf;
    for (int y = 1; y <= 23; ++y) crlf += std::string(40, '2') + std::string(39, '6') + "5\r\n";
    EXPECT_EQ(leer("etapa4.pas"), crlf);
}

// --data-folder, as the menu starts the editor: a stage saved lands in the editor's own folder
// under the user's data folder, made when missing, and not in the folder it was started in.
TEST_F(ProgramaTest, DataFolderKeepsTheStagesUnderTheUsersDataFolder) {
    const std::filesystem::path aqui = std::filesystem::current_path();
    struct Caso {
        const char* nombre;
        std::string entorno;         // XDG_DATA_HOME and HOME for the run
        std::filesystem::path donde; // where the stage must be saved
    };
    const Caso casos[] = {
        {"XDG_DATA_HOME",
         "XDG_DATA_HOME='" + (aqui / "xdg").string() + "' HOME='" + (aqui / "casa").string() + "'",
         aqui / "xdg/brevanto"},
        {"no XDG_DATA_HOME", "HOME='" + (aqui / "casa").string() + "'",
         aqui / "casa/.local/share/brevanto"},
        {"a relative XDG_DATA_HOME", "XDG_DATA_HOME=xdg HOME='" + (aqui / "casa").string() + "'",
         aqui / "casa/.local/share/brevanto"},
    };
    prueba::escribir("keys.txt", "p Esc 1 \"5\" Enter s Esc\n");
    for (const Caso& c : casos) {
        const std::string orden =
            "env -u XDG_DATA_HOME " + c.entorno + " '" + programa() +
            "' --data-folder --headless --keys keys.txt --out out.txt 2>err.txt";
        const int estado = std::system(orden.c_str());
        EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0)
            << c.nombre << ": " << leer("err.txt");
        EXPECT_EQ(leer((c.donde / "etapa5.pas").string()).substr(0, 2), "21") << c.nombre;
        EXPECT_FALSE(std::filesystem::exists("etapa5.pas"))
            << c.nombre << ": saved in the folder it started in";
        std::filesystem::remove_all(aqui / "xdg");
        std::filesystem::remove_all(aqui / "casa");
    }
    // No home folder to put it in: a message and status 1, before any screen.
    const std::string sin_casa =
        "env -u XDG_DATA_HOME -u HOME '" + programa() +
        "' --data-folder --headless --keys keys.txt --out out.txt 2>err.txt";
    const int estado = std::system(sin_casa.c_str());
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 1);
    EXPECT_NE(leer("err.txt").find("no home folder"), std::string::npos) << leer("err.txt");
}

} // namespace
