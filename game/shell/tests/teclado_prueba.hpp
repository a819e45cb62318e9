// A front-end for tests: keys come in groups, each group when the program waits for a key
// (a read with an empty buffer) or after a given number of polls that found no key.
#pragma once
#include <climits>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc.hpp"

namespace prueba {

struct TecladoPrueba : plat::Frontend {
    static constexpr long kAlLeer = LONG_MAX; // the group waits for a read

    struct Grupo {
        std::vector<uint16_t> teclas;
        long sondeos; // empty polls since the last group after which this one arrives
    };
    std::deque<Grupo> grupos;
    long vacios = 0;          // empty polls since the last group came
    long limite = 20'000'000; // empty polls with nothing left to give: the program is stuck
    bool ejecutar = false;    // start external programs for real
    std::vector<std::pair<std::string, std::vector<std::string>>> programas;
    std::function<void(plat::Pc&)> al_entregar; // just before a group comes
    std::function<void(plat::Pc&)> al_ejecutar; // when an external program is started

    explicit TecladoPrueba(plat::Pc& pc) { pc.fe = this; }

    // Queues a group: each character of s is a key; extended keys go through ext.
    TecladoPrueba& luego(std::string_view s, long sondeos = kAlLeer) {
        Grupo gr{{}, sondeos};
        for (char c : s) gr.teclas.push_back(static_cast<uint8_t>(c));
        grupos.push_back(std::move(gr));
        return *this;
    }
    TecladoPrueba& luego_ext(uint8_t scan, long sondeos = kAlLeer) {
        grupos.push_back({{static_cast<uint16_t>(plat::kExtended | scan)}, sondeos});
        return *this;
    }

    void on_time(plat::Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }
    void on_wait(plat::Pc& pc, plat::Wait w) override {
        if (w != plat::Wait::KeyPoll || pc.key_waiting()) return;
        ++vacios;
        if (!grupos.empty() && vacios >= grupos.front().sondeos)
            entregar(pc);
        else if (grupos.empty() && vacios > limite)
            throw plat::RunEnd{4};
    }
    void need_key(plat::Pc& pc) override {
        if (grupos.empty()) throw plat::RunEnd{3};
        entregar(pc);
    }
    void run_program(plat::Pc& pc, const std::string& path,
                     const std::vector<std::string>& args) override {
        programas.emplace_back(path, args);
        if (al_ejecutar) al_ejecutar(pc);
        if (ejecutar) Frontend::run_program(pc, path, args);
    }

  private:
    void entregar(plat::Pc& pc) {
        if (al_entregar) al_entregar(pc);
        for (uint16_t k : grupos.front().teclas) pc.push_key(k);
        grupos.pop_front();
        vacios = 0;
    }
};

// Puts keys into the buffer at once, as if typed before the call.
inline void en_espera(plat::Pc& pc, std::string_view s) {
    for (char c : s) pc.push_key(static_cast<uint8_t>(c));
}

// The screen text of a row from column x1 to x2 (CP437 bytes).
inline std::string texto(const plat::Pc& pc, int y, int x1 = 1, int x2 = plat::kCols) {
    return plat::row_text(pc, y).substr(static_cast<std::size_t>(x1 - 1),
                                        static_cast<std::size_t>(x2 - x1 + 1));
}

// A fresh folder that is the current one for the object's life.
struct Carpeta {
    std::filesystem::path antes, aqui;
    Carpeta() : antes(std::filesystem::current_path()) {
        std::string plantilla = (std::filesystem::temp_directory_path() / "quimbaro-XXXXXX");
        if (!mkdtemp(plantilla.data())) throw std::filesystem::filesystem_error("mkdtemp", {});
        aqui = plantilla;
        std::filesystem::current_path(aqui);
    }
    ~Carpeta() {
        std::filesystem::current_path(antes);
        std::filesystem::remove_all(aqui);
    }
    Carpeta(const Carpeta&) = delete;
    Carpeta& operator=(const Carpeta&) = delete;
};

inline std::string leer(const std::string& nombre) {
    std::ifstream f(nombre, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace prueba
