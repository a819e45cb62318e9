/*
 * Runs the game's own tick, DOS, on a private machine so that a search can start from any saved
 * state. preparar must succeed first: it plays the campaign up to the first tick and keeps that
 * moment, from which inicio makes starting states. mover tries one move and jugar a whole script;
 * both load a state, then loop over tic, which notices when ticks merely repeat, and saltar, which
 * then adds many of them to the clock and counters at once. Deaths, wins and forbidden cells are
 * tested after each real tick.
 */
#include "checker/motor.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quimbaro::comprobador {

namespace {

const char* const kNombreEtapa = "etapa.pas";

// Stops the campaign at the first keyboard call of the first tick.
struct Corte final : plat::Frontend {
    // Inside Corte this empty type hides the enum Fin that mover returns; preparar catches it as
    // the sign that the first tick was reached.
    struct Fin {};
    void on_time(plat::Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }
    void on_wait(plat::Pc&, plat::Wait w) override {
        if (w == plat::Wait::KeyPoll) throw Fin{};
    }
    void need_key(plat::Pc&) override { throw Fin{}; }
};

} // namespace

std::string segundos(uint64_t ns) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f s", static_cast<double>(ns) / 1e9);
    return b;
}

const char* causa(int16_t F) {
    switch (F) {
    case -1: return "fell";
    case -2: return "drowned";
    case -3: return "hit by a cannonball";
    default: return "stopped";
    }
}

Archivos campana_de(std::string_view datos) {
    static const std::string lista = std::string(kNombreEtapa) + "\r\n";
    return {{"etapas.dat", lista}, {"etapa1.dat", "1\r\n"}, {kNombreEtapa, datos}};
}

// On a parse error campana is left unfilled, so callers look at error before they use it.
Partida::Partida(std::string_view stage, std::string_view script) : datos(stage) {
    if (auto err = plat::parse_key_script(script, guion)) {
        error = "the script does not parse: " + err->message();
        return;
    }
    campana = campana_de(datos);
}

uint64_t mezclar(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

// Covers the grid, X, Y and TRAJE only: states that differ just in the clock, Z4 or AGUA share a
// fingerprint.
uint64_t huella_figura(const Momento& m) {
    // Eight cells at a time: the grid is hashed once per state the search meets.
    const auto* p = reinterpret_cast<const unsigned char*>(m.Q);
    constexpr std::size_t n = sizeof m.Q;
    uint64_t h = 1469598103934665603ull;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    for (; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    // X and Y share one word: X = 37, Y = 22 gives 37 * 256 + 22 = 9494. The cast keeps a negative
    // Y from spreading over X's bits.
    h = mezclar(h, static_cast<uint64_t>(m.X) << 8 | static_cast<uint8_t>(m.Y));
    return mezclar(h, static_cast<uint64_t>(m.TRAJE));
}

bool Motor::preparar(std::string_view datos, int velocidad, std::string& motivo) {
    datos_ = std::string(datos);
    campana_ = campana_de(datos_);
    Corte corte;
    // The machine is large: on the heap, so that a front-end may check from a small stack.
    auto maquina = std::make_unique<plat::Pc>();
    plat::Pc& pc = *maquina;
    pc.set_speed(velocidad);
    pc.fe = &corte;
    pc.overlay = &campana_;
    Juego g(pc);
    try {
        ETAPAS(g);
        motivo = "the stage run ended before its first tick";
        return false;
    } catch (const Corte::Fin&) {
    } catch (const Fatal& f) {
        motivo = f.message;
        return false;
    }
    if (g.F < 1) {
        motivo = "the stage run ended before its first tick";
        return false;
    }
    // The tick had only charged its poll when it was stopped.
    pc.now_ns -= pc.cost_ns[static_cast<int>(plat::Call::KeyPressed)];
    // The cost of one poll: saltar and mover add it to a tick's start to tell whether a key due by
    // then gets in.
    kp_ = pc.cost_ns[static_cast<int>(plat::Call::KeyPressed)];
    g_.CF = g.CF, g_.CM = g.CM, g_.CP = g.CP, g_.CA = g.CA;
    g_.N = g.N, g_.VUELTAS = g.VUELTAS;
    pc_.fe = &teclado_;
    pc_.set_speed(pc.speed_percent);
    inicio_.m = g.momento();
    inicio_.reloj = pc.now_ns;
    int8_t Q[kCols + 1][kRows + 1]{};
    stage::leer_juego(reinterpret_cast<const uint8_t*>(datos_.data()),
                      static_cast<int>(datos_.size()), Q);
    for (int x = 1; x <= kCols; ++x)
        for (int y = 1; y <= kRows; ++y) misterio_[x][y] = Q[x][y] == kMisterio;
    return true;
}

Foto Motor::inicio(bool trampas, bool balas) const {
    Foto f = inicio_;
    for (int x = 1; x <= kCols; ++x)
        for (int y = 1; y <= kRows; ++y)
            if (misterio_[x][y]) f.m.Q[x][y] = trampas ? kTrampa : kPared;
    if (!balas) f.m.Z3 = 0;
    return f;
}

// It takes two ticks in a row without keys to set repite_: the first is stored in previo_, the
// second compared with it. A key waiting before or after the tick, or taken in during it, starts
// this over.
void Motor::tic() {
    const std::size_t antes = teclado_.next;
    const bool sin_tecla = !pc_.key_waiting();
    DOS(g_);
    if (!sin_tecla || antes != teclado_.next || pc_.key_waiting()) {
        previo_valido_ = repite_ = false;
        return;
    }
    const Momento& m = g_.momento();
    repite_ = false;
    if (previo_valido_) {
        const int dz4 = m.Z4 - previo_.Z4, dagua = m.AGUA - previo_.AGUA;
        if ((dz4 == 0 || dz4 == 1) && (dagua == 0 || dagua == 1)) {
            // The two counters may differ by one, so they are levelled first and the comparison
            // then covers the rest of the state.
            previo_.Z4 = m.Z4;
            previo_.AGUA = m.AGUA;
            if (previo_ == m) {
                repite_ = true;
                paso_ns_ = pc_.now_ns - previo_reloj_;
                paso_z4_ = dz4;
                paso_agua_ = dagua;
            }
        }
    }
    previo_ = m;
    previo_reloj_ = pc_.now_ns;
    previo_valido_ = true;
}

uint64_t Motor::saltar(uint64_t tope, uint64_t fin) {
    if (!repite_ || paso_ns_ == 0) return 0;
    const uint64_t ahora = pc_.now_ns;
    // Tick i starts at ahora + i * paso and lets a due key in after its poll.
    if (ahora + kp_ >= tope || ahora + paso_ns_ > fin) return 0;
    // Counts the ticks whose poll ends before tope. With ahora = 0, kp_ = 10, paso_ns_ = 100 and
    // tope = 250 it gives 239 / 100 + 1 = 3: those polls end at 10, 110 and 210, and the next, at
    // 310, is run for real.
    uint64_t n = (tope - 1 - ahora - kp_) / paso_ns_ + 1;
    if (fin != UINT64_MAX) n = std::min(n, (fin - ahora) / paso_ns_);
    // The balls fly in the step that counts past 2000; the figure sinks past 5000.
    if (paso_z4_ == 1) {
        // With balls, Z4 = 1990 allows 10 ticks and stops at 2000, leaving the step past it to a
        // real tick. Without them the limit only keeps Z4 from overflowing.
        const int64_t z4 = g_.Z4;
        n = std::min<uint64_t>(n, g_.Z3 >= 1
                                      ? static_cast<uint64_t>(std::max<int64_t>(0, 2000 - z4))
                                      : static_cast<uint64_t>(INT32_MAX - z4));
    }
    if (paso_agua_ == 1)
        n = std::min<uint64_t>(n, static_cast<uint64_t>(std::max<int64_t>(0, 5000 - g_.AGUA)));
    if (n == 0) return 0;
    pc_.now_ns += n * paso_ns_;
    g_.Z4 = static_cast<int32_t>(g_.Z4 + static_cast<int64_t>(n) * paso_z4_);
    g_.AGUA = static_cast<int32_t>(g_.AGUA + static_cast<int64_t>(n) * paso_agua_);
    // The skipped-to state becomes the one to compare with, so the next real tick again differs by
    // a single step.
    previo_ = g_.momento();
    previo_reloj_ = pc_.now_ns;
    return n;
}

// f is overwritten only on Fin::Nodo; after any other end the caller still holds the state it
// passed. espera is set once the game has read the move's last key, and counts from that key's
// time.
Fin Motor::mover(Foto& f, const Accion& a, uint64_t t, uint64_t& espera, bool rapido,
                 bool* antes_de_tecla) {
    ++estados_;
    poner(f);
    std::vector<plat::ScriptKey> t_teclas{{t, a.k1}};
    uint64_t ultima = t;
    if (a.k2) t_teclas.push_back({ultima = t + kAgarre, a.k2});
    teclado_.load(pc_, std::move(t_teclas));
    bool hecho = false;
    uint64_t limite = 0;
    for (uint64_t n = 0; n < kPasos; ++n) {
        if (hecho && pc_.now_ns + kp_ >= limite) {
            tomar(f);
            return Fin::Nodo;
        }
        if (repite_) {
            // Without balls, a figure at rest waits for the next key with the clock alone.
            if (rapido && hecho && paso_agua_ == 0) {
                // Puts the clock where the test at the top of the loop ends the move on the next
                // pass; Z4 does not advance for this wait.
                if (pc_.now_ns + kp_ < limite) pc_.now_ns = limite - kp_;
                continue;
            }
            if (saltar(std::min(proxima_tecla(), hecho ? limite : UINT64_MAX)) > 0) continue;
        }
        tic();
        // Tested before the win, so a figure that dies in the last column has died.
        if (g_.F < 1) {
            if (antes_de_tecla) *antes_de_tecla = teclado_.next == 0;
            return Fin::Murio;
        }
        if (g_.X >= kCols) return Fin::Gano;
        if (prohibido()) return Fin::Prohibido;
        if (!hecho && teclado_.all_in() && !pc_.key_waiting()) {
            hecho = true;
            espera =
                std::max(kMinEspera, redondear_arriba(pc_.now_ns - ultima + kHolgura, 100 * kMs));
            limite = ultima + espera;
        }
    }
    return Fin::Atascado;
}

bool Motor::jugar(const Foto& desde, const plat::KeyScript& guion, std::string& detalle,
                  uint64_t& gano, uint64_t hasta) {
    poner(desde);
    teclado_.load(pc_, guion.keys);
    // Keyless time granted after the script's end. saltar never carries the clock past fin; a real
    // tick does, and that ends the loop.
    uint64_t fin = guion.end_ns + hasta;
    for (uint64_t n = 0; n < 400000000; ++n) {
        if (repite_ && saltar(proxima_tecla(), fin) > 0) continue;
        tic();
        if (g_.F < 1) {
            detalle = std::string(causa(g_.F)) + " at " + segundos(pc_.now_ns);
            return false;
        }
        if (g_.X >= kCols) {
            gano = pc_.now_ns;
            return true;
        }
        if (prohibido()) {
            detalle = "stood on a mystery cell at " + segundos(pc_.now_ns);
            return false;
        }
        if (pc_.now_ns > fin) break;
    }
    detalle = "the script ran out without a win";
    return false;
}

// A figure must never stand on a mystery cell, nor beside one, where a trapdoor and a wall
// would behave differently.
bool Motor::prohibido() const {
    const int x = g_.X, y = g_.Y;
    if (es_misterio(x, y + 1) || es_misterio(x - 1, y) || es_misterio(x + 1, y)) return true;
    // Above water, the cells on both sides of that water count too.
    return q(g_, x, y + 1) == kAgua && (es_misterio(x - 1, y + 1) || es_misterio(x + 1, y + 1));
}

} // namespace quimbaro::comprobador
