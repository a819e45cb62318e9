// A front-end for tests: keys come in groups, each group when the program waits for a key
// (a read with an empty buffer) or after a given number of polls that found no key, whatever
// those polls cost in emulated time.
#pragma once
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/headless/scripted_keys.hpp"
#include "platform/pc.hpp"

namespace prueba {

struct TecladoPrueba : plat::ScriptedKeys {
    static constexpr long kAlLeer = LONG_MAX; // the group waits for a read

    bool ejecutar = false; // start external programs for real
    std::vector<std::pair<std::string, std::vector<std::string>>> programas;
    std::function<void(plat::Pc&)> al_entregar; // at the wait a group comes, before it is read
    std::function<void(plat::Pc&)> al_ejecutar; // when an external program is started

    explicit TecladoPrueba(plat::Pc& pc) {
        pc.fe = this;
        by_polls = true;
        idle_ns = 20'000'000; // empty polls with nothing left to give: the program is stuck
        idle_code = 4;
        at_wait = [this](plat::Pc& p, plat::Wait) { avisar(p); };
    }
    TecladoPrueba(const TecladoPrueba&) = delete;
    TecladoPrueba& operator=(const TecladoPrueba&) = delete;

    // Queues a group after that many empty polls: each character of s is a key; extended
    // keys go through luego_ext.
    TecladoPrueba& luego(std::string_view s, long sondeos = kAlLeer) {
        uint64_t t = primera(sondeos);
        for (char c : s) add(static_cast<uint8_t>(c), std::exchange(t, 0));
        return *this;
    }
    TecladoPrueba& luego_ext(uint8_t scan, long sondeos = kAlLeer) {
        add(static_cast<uint16_t>(plat::kExtended | scan), primera(sondeos));
        return *this;
    }
    // The groups still to come.
    std::size_t pendientes() const {
        std::size_t n = 0;
        for (std::size_t i = next; i < keys.size(); ++i) n += keys[i].t_ns != 0;
        return n;
    }

    void need_key(plat::Pc& pc) override {
        plat::ScriptedKeys::need_key(pc);
        avisar(pc);
    }
    void run_program(plat::Pc& pc, const std::string& path,
                     const std::vector<std::string>& args) override {
        programas.emplace_back(path, args);
        if (al_ejecutar) al_ejecutar(pc);
        if (ejecutar) Frontend::run_program(pc, path, args);
    }

  private:
    std::size_t avisadas_ = 0;
    // A group that waits for a read, or its first poll: 0 and 1 alike mean the next poll.
    static uint64_t primera(long sondeos) {
        return sondeos == kAlLeer ? UINT64_MAX : static_cast<uint64_t>(std::max(sondeos, 1L));
    }
    void avisar(plat::Pc& pc) {
        if (next == avisadas_) return;
        avisadas_ = next;
        if (al_entregar) al_entregar(pc);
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
