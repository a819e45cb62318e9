// Stages that are hard on the checker, for its tests and its benchmark.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "stage/tests/dibujo.hpp"

namespace quimbaro::comprobador::prueba {

// Stages an editor can draw that are hard on a search: cells drawn at random, with up to
// fifty cannons (more are a layout error), mystery cells, water, and ledges every few rows
// over a full floor, so that the figure roams wide.
inline std::string patologica(uint32_t semilla, int canones, int misterio, int pared, int agua,
                              int repisa) {
    std::map<int, std::string> f;
    uint32_t s = semilla;
    auto azar = [&](int n) {
        s = s * 1664525u + 1013904223u;
        return static_cast<int>((s >> 8) % static_cast<uint32_t>(n));
    };
    int puestos = 0;
    for (int y = 1; y <= 23; ++y) {
        std::string fila(80, ' ');
        for (auto& c : fila) {
            const int r = azar(1000);
            if (r < canones && puestos < 50)
                c = 'o', ++puestos;
            else if (r >= canones && r < canones + misterio)
                c = '?';
            else if (r >= canones + misterio && r < canones + misterio + pared)
                c = '#';
            else if (r >= canones + misterio + pared && r < canones + misterio + pared + agua)
                c = '~';
        }
        if (y % repisa == 0)
            for (std::size_t x = 0; x < 80; x += 1 + static_cast<std::size_t>(azar(3)))
                fila[x] = '#';
        f[y] = fila;
    }
    f[22][2] = 'S';
    f[23] = std::string(80, '#');
    return stage::prueba::etapa(f);
}

// The four the tests and the benchmark use.
inline const std::string* patologicas() {
    static const std::string etapas[] = {
        patologica(2, 20, 20, 60, 20, 3), patologica(3, 25, 0, 30, 0, 2),
        patologica(1, 30, 100, 150, 50, 4), patologica(5, 0, 0, 20, 0, 2)};
    return etapas;
}
inline constexpr int kPatologicas = 4;

} // namespace quimbaro::comprobador::prueba
