#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz/arnes/arnes.hpp"

namespace fs = std::filesystem;

namespace {

struct Objetivo {
    const char* nombre;
    std::string (*arnes)(arnes::Entrada);
};

const Objetivo kObjetivos[] = {
    {"etapa", arnes::etapa},   {"campana", arnes::campana}, {"editor", arnes::editor},
    {"numero", arnes::numero}, {"guion", arnes::guion},     {"teclado", arnes::teclado},
};

std::vector<uint8_t> leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A private empty folder as the current one, as the fuzz targets have.
struct Carpeta {
    fs::path dir, prev = fs::current_path();
    explicit Carpeta(const std::string& nombre) {
        dir = fs::temp_directory_path() / ("semillas_" + std::to_string(::getpid()) + nombre);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    ~Carpeta() {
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
    const fs::path dir = fs::path(src) / "fuzz" / GetParam().nombre / "semillas";
    Carpeta carpeta(GetParam().nombre);
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        const auto bytes = leer(e.path());
        EXPECT_EQ(GetParam().arnes(bytes), "") << e.path().filename();
        ++n;
    }
    EXPECT_GT(n, 0) << "no seeds in " << dir;
}

INSTANTIATE_TEST_SUITE_P(Objetivos, Semillas, ::testing::ValuesIn(kObjetivos),
                         [](const auto& i) { return std::string(i.param.nombre); });
