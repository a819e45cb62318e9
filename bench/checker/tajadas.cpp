// How long the editor may have to wait for the checker: each stage's check done in slices of
// 64 engine states, the longest slice beside the whole check (what a check without slices
// would keep the editor waiting), on the shipped campaign and on stages made to be hard.
//   checker_slices CAMPAIGN_DIR
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "checker/comprobador.hpp"
#include "checker/tests/patologicas.hpp"

using namespace quimbaro::comprobador;

namespace {

void medir(const std::string& nombre, const std::string& datos) {
    using reloj = std::chrono::steady_clock;
    Comprobacion c(datos);
    double mas_larga = 0, total = 0;
    int tajadas = 0;
    for (bool hecha = false; !hecha; ++tajadas) {
        auto t0 = reloj::now();
        hecha = c.trabajar(64);
        double ms = std::chrono::duration<double, std::milli>(reloj::now() - t0).count();
        mas_larga = std::max(mas_larga, ms);
        total += ms;
    }
    const char* v = c.resultado().ganada() ? "won" : "not won";
    std::printf("%-14s %-8s %8zu states %6d slices  longest slice %7.2f ms  whole check %8.1f ms\n",
                nombre.c_str(), v, c.progreso().estados, tajadas, mas_larga, total);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: checker_slices CAMPAIGN_DIR\n");
        return 2;
    }
    for (int i = 1; i <= 14; ++i) {
        std::string nombre = "etapa" + std::to_string(i) + ".pas";
        std::ifstream f(std::string(argv[1]) + "/" + nombre, std::ios::binary);
        std::string datos((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (!datos.empty()) medir(nombre, datos);
    }
    for (int i = 0; i < prueba::kPatologicas; ++i)
        medir("hard" + std::to_string(i + 1), prueba::patologicas()[i]);
}
