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

} // namespace
