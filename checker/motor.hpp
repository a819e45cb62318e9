// The play engine as the search drives it: a stage in play whose state is saved and restored
// as a plain copy, a scripted keyboard, and moves of one or two keys.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/play/juego.hpp"
#include "platform/headless/keyscript.hpp"
#include "platform/headless/scripted_keys.hpp"

namespace quimbaro::comprobador {

constexpr uint64_t kMs = 1000000;
constexpr uint64_t kMinEspera = 200 * kMs; // the quickest a player presses key after key
constexpr uint64_t kHolgura = 150 * kMs;   // after a move has ended, before the next key
constexpr uint64_t kAgarre = 300 * kMs;    // "6" or "4" after "8", inside the jump's hold
constexpr uint64_t kPrimera = 500 * kMs;   // the first key, after the stage is drawn
constexpr uint64_t kPasos = 20000000;      // ticks one move may take at most

inline uint64_t redondear_arriba(uint64_t ns, uint64_t paso) {
    return (ns + paso - 1) / paso * paso;
}

std::string segundos(uint64_t ns); // "12.30 s"
const char* causa(int16_t F);      // "fell", "drowned", ...

// The stage as a one-stage campaign of files that live in memory.
using Archivos = std::vector<std::pair<std::string, std::string_view>>;
Archivos campana_de(std::string_view datos);

// A key script and a stage made ready for a run through the real game from the stage's
// start: the script parsed and the stage as its campaign, which points into the partida's
// own copy of the stage, so a partida stays where it is made. When the script does not
// parse, error says why and nothing else is to be used.
struct Partida {
    plat::KeyScript guion;
    std::string datos;
    Archivos campana;
    std::string error;
    Partida(std::string_view stage, std::string_view script);
    Partida(const Partida&) = delete;
    Partida& operator=(const Partida&) = delete;
};

// Keys at script times, let into the buffer at the first keyboard call or delay at or after
// their time: the headless front-end's own keyboard, so a checked run plays as a replay does.
// With idle_ns set, the run ends once the keys are all in and polls have found none for that
// long, or when the program waits for a key.
using Teclado = plat::ScriptedKeys;

// Keys of one move: the first, and a second one pressed while the vertical jump holds.
struct Accion {
    uint8_t k1 = 0;
    uint8_t k2 = 0; // 0: none
};

inline constexpr Accion kAcciones[] = {{'6', 0}, {'4', 0}, {'8', 0},   {'2', 0},
                                       {'9', 0}, {'7', 0}, {'8', '6'}, {'8', '4'}};
constexpr int kNumAcciones = static_cast<int>(std::size(kAcciones));

// A stage in play between two ticks: all the tick changes, and the clock.
struct Foto {
    Momento m;
    uint64_t reloj = 0;
};

uint64_t mezclar(uint64_t h, uint64_t v);
// The grid, the figure and the suit.
uint64_t huella_figura(const Momento& m);

enum class Fin { Nodo, Gano, Murio, Prohibido, Atascado };

class Motor {
  public:
    // Runs the one-stage campaign up to the stage's first tick; false, with the reason,
    // when it never gets there.
    bool preparar(std::string_view datos, int velocidad, std::string& motivo);

    // The start with the mystery cells all walls or all trapdoors, balls flying or not.
    Foto inicio(bool trampas, bool balas) const;

    std::size_t estados() const { return estados_; }

    // A move from a state: its keys at t (and the grab key kAgarre later), then the ticks
    // until the next key is due. Sets espera to the wait the next key needs after this
    // move's last key. With rapido, ticks that change nothing are skipped over.
    // antes_de_tecla tells whether a death came before the move's first key.
    Fin mover(Foto& f, const Accion& a, uint64_t t, uint64_t& espera, bool rapido,
              bool* antes_de_tecla = nullptr);

    // Plays a whole script from a start, as the stage run does; true when it wins, with the
    // emulated time of the win in gano. The run ends hasta ns after the script's end.
    bool jugar(const Foto& desde, const plat::KeyScript& guion, std::string& detalle,
               uint64_t& gano, uint64_t hasta = 2000 * kMs);

    // Whether the stage file has a mystery cell there.
    bool es_misterio(int x, int y) const {
        return x >= 1 && x <= kCols && y >= 1 && y <= kRows && misterio_[x][y];
    }

    // The state the last move or play ended in (its death, say).
    const Juego& juego() const { return g_; }

  private:
    std::string datos_;
    Archivos campana_;
    plat::Pc pc_;
    Teclado teclado_;
    Juego g_{pc_};
    Foto inicio_{};
    uint64_t kp_ = 0;
    // The tick before, while it and the one after it read no key: when the later left all as
    // it was but the clock and the counters, the ticks after it repeat it until a counter
    // reaches its mark or a key is due, and are taken at once.
    Momento previo_{};
    uint64_t previo_reloj_ = 0;
    bool previo_valido_ = false;
    bool repite_ = false;
    uint64_t paso_ns_ = 0; // the clock's step over a repeated tick
    int paso_z4_ = 0, paso_agua_ = 0;
    std::size_t estados_ = 0;
    bool misterio_[kCols + 2][kRows + 2]{};

    void poner(const Foto& f) {
        g_.momento() = f.m;
        pc_.now_ns = f.reloj;
        pc_.flush_keys();
        previo_valido_ = repite_ = false;
    }
    void tomar(Foto& f) const {
        f.m = g_.momento();
        f.reloj = pc_.now_ns;
    }
    bool prohibido() const;
    // One tick, noting whether it repeats the one before.
    void tic();
    // The repeated ticks that start before tope minus a poll and end by fin, taken at once;
    // how many.
    uint64_t saltar(uint64_t tope, uint64_t fin = UINT64_MAX);
    uint64_t proxima_tecla() const { return teclado_.next_time(); }
};

} // namespace quimbaro::comprobador
