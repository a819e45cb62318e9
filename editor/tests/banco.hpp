// What the editor's tests share: a front-end that types a key script, a private working
// folder per test and the editor on an emulated PC.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "editor/editor.hpp"
#include "platform/headless/scripted_keys.hpp"
#include "platform/pc.hpp"
#include "platform/scancodes.hpp"

namespace prueba {

inline constexpr uint16_t kArriba = plat::kExtended | plat::scan::kUp;
inline constexpr uint16_t kAbajo = plat::kExtended | plat::scan::kDown;
inline constexpr uint16_t kDerecha = plat::kExtended | plat::scan::kRight;
inline constexpr uint16_t kIzquierda = plat::kExtended | plat::scan::kLeft;
inline constexpr uint16_t kAltN = plat::kExtended | plat::scan::letter('n'); // 49 reads as "1"
inline constexpr uint16_t kCtrlDerecha =
    plat::kExtended | plat::scan::kCtrlRight; // 116 reads as "t"

// Keys of a script: Up Down Left Right Esc Enter Space Alt-N Ctrl-Right, "quoted text" (one
// key per byte), N*token for N repeats, and any other word as one key per character.
inline std::vector<uint16_t> teclas(std::string_view guion) {
    std::vector<uint16_t> out;
    std::size_t i = 0;
    while (i < guion.size()) {
        if (guion[i] == ' ') {
            ++i;
            continue;
        }
        int veces = 1;
        std::size_t j = i;
        while (j < guion.size() && guion[j] >= '0' && guion[j] <= '9') ++j;
        if (j > i && j < guion.size() && guion[j] == '*') {
            veces = std::atoi(std::string(guion.substr(i, j - i)).c_str());
            i = j + 1;
        }
        std::vector<uint16_t> una;
        if (guion[i] == '"') {
            std::size_t fin = guion.find('"', i + 1);
            for (std::size_t k = i + 1; k < fin; ++k) una.push_back(static_cast<uint8_t>(guion[k]));
            i = fin + 1;
        } else {
            std::size_t fin = guion.find(' ', i);
            if (fin == std::string_view::npos) fin = guion.size();
            const std::string_view w = guion.substr(i, fin - i);
            i = fin;
            if (w == "Up")
                una = {kArriba};
            else if (w == "Down")
                una = {kAbajo};
            else if (w == "Left")
                una = {kIzquierda};
            else if (w == "Right")
                una = {kDerecha};
            else if (w == "Esc")
                una = {27};
            else if (w == "Enter")
                una = {13};
            else if (w == "Space")
                una = {' '};
            else if (w == "Alt-N")
                una = {kAltN};
            else if (w == "Ctrl-Right")
                una = {kCtrlDerecha};
            else
                for (char c : w) una.push_back(static_cast<uint8_t>(c));
        }
        for (int v = 0; v < veces; ++v) out.insert(out.end(), una.begin(), una.end());
    }
    return out;
}

// A test's name from its key script, in the letters, digits and underscores test names allow:
// "5*Down 79*Right a" names "5_Down_79_Right_a".
inline std::string nombre_de_guion(std::string_view guion) {
    std::string nombre;
    for (char c : guion) {
        const bool letra =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        nombre.push_back(letra ? c : '_');
    }
    return nombre;
}

// Types queued keys as fast as the buffer takes them; when they run out, the next wait for a
// key ends the run.
struct Teclado : plat::ScriptedKeys {
    std::function<void(plat::Pc&)> en_delay; // called at every DELAY
    int delays = 0;

    Teclado() {
        idle_ns = 0;
        at_wait = [this](plat::Pc& pc, plat::Wait w) {
            if (w != plat::Wait::Delay) return;
            ++delays;
            if (en_delay) en_delay(pc);
        };
    }
    Teclado(const Teclado&) = delete;
    Teclado& operator=(const Teclado&) = delete;

    void poner(std::string_view guion) {
        for (auto k : teclas(guion)) add(k);
    }
};

// A fresh working folder for one test, left and removed at its end.
struct Carpeta {
    std::filesystem::path antes = std::filesystem::current_path();
    std::filesystem::path dir;
    Carpeta() {
        std::string plantilla =
            (std::filesystem::temp_directory_path() / "brevanto-XXXXXX").string();
        if (!::mkdtemp(plantilla.data())) throw std::runtime_error("mkdtemp");
        dir = plantilla;
        std::filesystem::current_path(dir);
    }
    ~Carpeta() {
        std::filesystem::current_path(antes);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Names of the entries of the folder, sorted.
    std::vector<std::string> contenido() const {
        std::vector<std::string> n;
        for (auto& e : std::filesystem::directory_iterator(dir)) n.push_back(e.path().filename());
        std::sort(n.begin(), n.end());
        return n;
    }
};

inline std::string leer(const std::string& nombre) {
    std::ifstream f(nombre, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

inline void escribir(const std::string& nombre, std::string_view datos) {
    std::ofstream f(nombre, std::ios::binary);
    f.write(datos.data(), static_cast<std::streamsize>(datos.size()));
}

// A text without its trailing blanks.
inline std::string recortar(std::string_view t) {
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    return std::string(t);
}

// A screen row without its trailing blanks.
inline std::string fila(const plat::Pc& pc, int y) {
    return recortar(plat::row_text(pc, y));
}

class EditorTest : public ::testing::Test {
  protected:
    Carpeta carpeta;
    plat::Pc pc;
    Teclado fe;
    brevanto::Brevanto b{pc};

    EditorTest() { pc.fe = &fe; }

    // Runs the whole editor on a key script; true when it ended by itself (ESC in the menu)
    // rather than by running out of keys.
    bool correr(std::string_view guion) {
        fe.poner(guion);
        try {
            EXPECT_EQ(brevanto::PROGRAMA(b), 0);
            return true;
        } catch (const plat::RunEnd&) {
            return false;
        }
    }

    // Runs one procedure of the editor on a key script, on a started editor.
    bool llamar(void (*proc)(brevanto::Brevanto&), std::string_view guion) {
        fe.poner(guion);
        try {
            proc(b);
            return true;
        } catch (const plat::RunEnd&) {
            return false;
        }
    }
};

} // namespace prueba
