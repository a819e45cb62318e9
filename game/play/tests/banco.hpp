// Test bench of the play engine: a front-end that feeds keys at emulated times, and small
// stages drawn as text.
//
// Stage text, one string per row from row 1 (or from the row given), columns from 1:
//   '.' empty   '#' wall   '~' water   'o' cannon   't' diving suit   'S' start
//   'W' start in water (the figure begins in a water cell, as after a dive)
//   'T' trapdoor   '?' mystery cell that became a wall
//   '*' empty cell where the ball of that row's cannon is in flight
//   '@' empty cell, a place the test names (where the figure should end up)
//   'w' water cell, a place the test names
// Short rows are empty to column 80; rows not given are empty.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/play/juego.hpp"
#include "platform/cp437.hpp"
#include "platform/headless/scripted_keys.hpp"
#include "platform/pc.hpp"
#include "platform/scancodes.hpp"

namespace banco {

using quimbaro::Juego;

// Keys delivered into the buffer once emulated time reaches them; a full buffer lets them in
// later. READKEY with nothing left ends the run; so do polls long after the last key.
struct Teclado : plat::ScriptedKeys {
    uint64_t ocio_ns = 600'000'000'000ull; // polls this long after the last key end the run

    Teclado() {
        jump = true;
        idle_code = 2;
    }

    // Script: keys separated by blanks; "wait:N" puts the next key N ms after the one before;
    // Esc, Enter, Space, Up, Down, Left, Right; any other word types its characters.
    void guion(const plat::Pc& pc, const std::string& texto) {
        uint64_t t = pc.now_ns;
        std::istringstream in(texto);
        std::string w;
        while (in >> w) {
            if (w.rfind("wait:", 0) == 0) {
                t += std::stoull(w.substr(5)) * 1'000'000ull;
                continue;
            }
            for (uint16_t k : teclas_de(w)) add(k, t);
        }
        deadline_ns = t + ocio_ns;
    }

    static std::vector<uint16_t> teclas_de(const std::string& w) {
        if (w == "Esc") return {27};
        if (w == "Enter") return {13};
        if (w == "Space") return {' '};
        if (w == "Up") return {plat::kExtended | plat::scan::kUp};
        if (w == "Down") return {plat::kExtended | plat::scan::kDown};
        if (w == "Left") return {plat::kExtended | plat::scan::kLeft};
        if (w == "Right") return {plat::kExtended | plat::scan::kRight};
        std::vector<uint16_t> v;
        for (unsigned char c : w) v.push_back(c);
        return v;
    }
};

// The stage file of a stage drawn as text, as the editor writes it (23 or 24 lines).
inline std::string archivo(const std::vector<std::string>& filas, int desde = 1) {
    std::vector<std::string> todas(
        static_cast<std::size_t>(std::max(23, desde - 1 + static_cast<int>(filas.size()))));
    for (std::size_t i = 0; i < filas.size(); ++i)
        todas[static_cast<std::size_t>(desde - 1) + i] = filas[i];
    std::string s;
    for (auto& f : todas) {
        std::string r;
        for (int x = 1; x <= 80; ++x) {
            char c = x <= static_cast<int>(f.size()) ? f[static_cast<std::size_t>(x - 1)] : '.';
            bool fin = x == 80;
            switch (c) {
            case '#': r += fin ? '5' : '2'; break;
            case '~':
            case 'w': r += '6'; break;
            case 'o': r += '7'; break;
            case 't': r += '8'; break;
            case 'S':
            case 'W': r += '3'; break;
            case 'T':
            case '?': r += '9'; break;
            default: r += fin ? '4' : '1'; break;
            }
        }
        s += r + "\r\n";
    }
    return s;
}

struct Punto {
    int x = 0, y = 0;
    bool operator==(const Punto&) const = default;
};

inline void PrintTo(const Punto& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

// Where a character stands in a stage drawn as text; (0, 0) when it does not.
inline Punto donde(const std::vector<std::string>& filas, char c, int desde = 1) {
    for (std::size_t y = 0; y < filas.size(); ++y) {
        auto x = filas[y].find(c);
        if (x != std::string::npos) return {static_cast<int>(x) + 1, static_cast<int>(y) + desde};
    }
    return {};
}

// A whole game machine with a stage loaded and set up for its first tick.
struct Banco {
    std::unique_ptr<plat::Pc> pcp = std::make_unique<plat::Pc>();
    Teclado fe;
    std::unique_ptr<Juego> gp;
    plat::Pc& pc;
    Juego& g;
    std::vector<std::string> filas;
    int desde;

    explicit Banco(std::vector<std::string> f, int traje = 0, int fila_inicial = 1)
        : gp(std::make_unique<Juego>(*pcp)), pc(*pcp), g(*gp), filas(std::move(f)),
          desde(fila_inicial) {
        pc.fe = &fe;
        g.VUELTAS = 3;
        g.N = 3;
        g.AA = 1;
        cargar();
        g.TRAJE = static_cast<int16_t>(traje);
    }

    // Loads the stage as the campaign does, with the mystery cells settled by the drawing, and
    // sets it up for the first tick unless a stage run (which does that itself) is to follow.
    void cargar(bool preparar = true) {
        std::string s = archivo(filas, desde);
        g.D = static_cast<int16_t>(s.size());
        for (std::size_t i = 0; i < s.size(); ++i) g.J[i + 1] = static_cast<uint8_t>(s[i]);
        pc.TEXTBACKGROUND(g.CF);
        quimbaro::IMPRIMETAPA(g);
        quimbaro::ASIGNAR(g);
        for (std::size_t y = 0; y < filas.size(); ++y)
            for (std::size_t x = 0; x < filas[y].size(); ++x) {
                int gx = static_cast<int>(x) + 1, gy = static_cast<int>(y) + desde;
                char c = filas[y][x];
                if (c == 'T') g.Q[gx][gy] = quimbaro::kTrampa;
                if (c == '?') g.Q[gx][gy] = quimbaro::kPared;
            }
        if (!preparar) return;
        quimbaro::UNO(g);
        Punto w = donde(filas, 'W', desde);
        if (w.x) g.Q[w.x][w.y] = quimbaro::kAgua;
        Punto b = donde(filas, '*', desde);
        if (b.x)
            for (int i = 1; i <= g.Z3; ++i)
                if (g.Z2[i] == b.y) g.Z1[i] = static_cast<int16_t>(b.x);
    }

    Punto en(char c) const { return donde(filas, c, desde); }
    // Where the test wants the figure: '@' or 'w', or its start when there is neither.
    Punto fin() const {
        for (char c : {'@', 'w', 'S', 'W'})
            if (Punto p = en(c); p.x) return p;
        return {};
    }
    Punto figura() const { return {g.X, g.Y}; }

    // Keys of a script fed from now on.
    void teclas(const std::string& guion) { fe.guion(pc, guion); }

    // One tick per word of the script; "-" is a tick without a key.
    void jugar(const std::string& guion) {
        std::istringstream in(guion);
        std::string w;
        while (in >> w) {
            if (w != "-")
                for (uint16_t k : Teclado::teclas_de(w)) pc.push_key(k);
            quimbaro::DOS(g);
        }
    }

    void ticks(int n) {
        for (int i = 0; i < n; ++i) quimbaro::DOS(g);
    }

    uint8_t ch(int x, int y) const { return pc.cell(x, y).ch; }
    uint8_t attr(int x, int y) const { return pc.cell(x, y).attr; }
};

// One case of a rule family: a stage, the keys of its ticks, and where the figure ends.
struct Caso {
    std::string nombre;             // names the test
    std::vector<std::string> etapa; // the stage as text
    std::string jugadas;            // one tick per word, "-" a tick without a key
    int16_t F;                      // the stage status afterwards
    int traje = 0;                  // the suit already taken
    bool borde = false;             // the dead figure was moved to column 80 (row of '@')
    int desde = 1;                  // the grid row of the first row of text
};

inline void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nombre;
}

inline std::string nombre_de(const testing::TestParamInfo<Caso>& i) {
    return i.param.nombre;
}

// Plays a case; the figure must end on '@' or 'w', or where it started.
inline void jugar_caso(const Caso& c) {
    Banco b(c.etapa, c.traje, c.desde);
    b.jugar(c.jugadas);
    Punto fin = b.fin();
    if (c.borde) fin.x = quimbaro::kCols;
    EXPECT_EQ(b.figura(), fin);
    EXPECT_EQ(b.g.F, c.F);
}

// The attribute of a character in colour c on background b.
inline uint8_t atributo(int c, int b) {
    return static_cast<uint8_t>((b & 7) << 4 | (c & 15));
}

// The attribute TEXTCOLOR(c) gives on background b: c of 16 or more blinks.
inline uint8_t con_parpadeo(int c, int b) {
    return static_cast<uint8_t>(atributo(c, b) | (c >= 16 ? 0x80 : 0));
}

} // namespace banco
