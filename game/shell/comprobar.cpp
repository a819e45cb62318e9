// The stage checker. The layout report reads the file as both programs do; the search runs
// the real tick on an emulated PC whose state it can save and restore; the replay plays the
// printed script through the real campaign driver and the headless front-end.
#include "game/shell/comprobar.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <queue>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

#include "game/shell/campana.hpp"
#include "platform/headless/headless.hpp"
#include "platform/headless/keyscript.hpp"
#include "stage/formato.hpp"

namespace quimbaro {

// ===================================================================== layout

namespace {

struct Linea {
    int numero = 0;
    std::string_view texto;
    bool cr_solo = false; // ended by a CR that no LF follows
};

std::vector<Linea> partir_lineas(std::string_view s) {
    std::vector<Linea> out;
    std::size_t i = 0;
    int n = 0;
    while (i < s.size()) {
        std::size_t j = i;
        while (j < s.size() && s[j] != '\r' && s[j] != '\n') ++j;
        Linea l;
        l.numero = ++n;
        l.texto = s.substr(i, j - i);
        if (j < s.size() && s[j] == '\r') {
            if (j + 1 < s.size() && s[j + 1] == '\n') {
                j += 2;
            } else {
                l.cr_solo = true;
                ++j;
            }
        } else if (j < s.size()) {
            ++j;
        }
        out.push_back(l);
        i = j;
    }
    return out;
}

bool en_blanco(std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string mostrar(uint8_t c) {
    if (c >= 33 && c < 127) return std::string("'") + static_cast<char>(c) + "'";
    char b[16];
    std::snprintf(b, sizeof b, "byte %u", static_cast<unsigned>(c));
    return b;
}

const char* nombre_celda(char c) {
    switch (c) {
    case '1': return "an empty cell '1'";
    case '2': return "a wall '2'";
    case '3': return "the start '3'";
    case '6': return "water '6'";
    case '7': return "a cannon '7'";
    case '8': return "the diving suit '8'";
    case '9': return "a mystery cell '9'";
    default: return "a cell";
    }
}

// The editor state that stands for a game cell code, or -1 for a mystery cell, which the
// editor's load does not store.
int estado_de_codigo(int8_t codigo) {
    switch (codigo) {
    case kVacio: return stage::kEdVacio;
    case kPared: return stage::kEdPared;
    case kInicio: return stage::kEdInicio;
    case kAgua: return stage::kEdAgua;
    case kCanon: return stage::kEdCanon;
    case kTraje: return stage::kEdTraje;
    default: return -1;
    }
}

using Rejilla = int8_t[kCols + 1][kRows + 1];

} // namespace

std::vector<NotaFormato> revisar_formato(std::string_view datos) {
    std::vector<NotaFormato> notas;
    auto nota = [&](bool error, int linea, int columna, std::string texto) {
        notas.push_back({error, linea, columna, std::move(texto)});
    };

    std::string_view cuerpo = datos;
    std::size_t ctrlz = datos.find(static_cast<char>(stage::kCtrlZ));
    if (ctrlz != std::string_view::npos) cuerpo = datos.substr(0, ctrlz);
    std::vector<Linea> lineas = partir_lineas(cuerpo);

    // Lines after the last one with cells are skipped by both readers.
    std::size_t filas = lineas.size();
    while (filas > 0 && en_blanco(lineas[filas - 1].texto)) --filas;
    bool error_de_linea = false;
    for (std::size_t i = 0; i < filas; ++i) {
        const Linea& l = lineas[i];
        if (l.numero == kRows + 1) {
            nota(true, l.numero, 0, "more than 24 lines: the game reads 24 rows, the rest is lost");
            error_de_linea = true;
        }
        if (l.texto != "0") {
            int celdas = 0;
            int ajeno = 0; // first column that holds no cell digit
            for (std::size_t j = 0; j < l.texto.size(); ++j) {
                auto c = static_cast<uint8_t>(l.texto[j]);
                if (c >= '1' && c <= '9')
                    ++celdas;
                else if (ajeno == 0)
                    ajeno = static_cast<int>(j) + 1;
            }
            if (ajeno != 0) {
                auto c = static_cast<uint8_t>(l.texto[static_cast<std::size_t>(ajeno - 1)]);
                nota(true, l.numero, ajeno,
                     c == '0' ? std::string("'0' inside a row: a '0' empties the whole row and "
                                            "must stand alone on its line")
                              : mostrar(c) + " is no cell: the game skips it, the editor "
                                             "counts it as a column");
                error_de_linea = true;
            } else if (celdas != kCols) {
                nota(true, l.numero, celdas < kCols ? celdas + 1 : kCols + 1,
                     std::to_string(celdas) + " cells: a row needs 80 cells (or a lone '0')");
                error_de_linea = true;
            } else if (char fin = l.texto[kCols - 1]; fin != '4' && fin != '5') {
                nota(false, l.numero, kCols,
                     std::string("column 80 holds ") + nombre_celda(fin) +
                         ": a row should end with '4' (empty) or '5' (wall)");
            }
        }
        if (l.cr_solo) {
            nota(true, l.numero, static_cast<int>(l.texto.size()) + 1,
                 "line ends with a lone CR: the editor would read the next row one column off");
            error_de_linea = true;
        }
    }
    for (std::size_t i = filas; i < lineas.size(); ++i)
        nota(false, lineas[i].numero, 1,
             lineas[i].texto.empty() ? "empty line after the last row: both readers skip it"
                                     : "blanks after the last row: both readers skip them");
    if (ctrlz != std::string_view::npos && ctrlz + 1 < datos.size()) {
        int linea = static_cast<int>(lineas.size());
        int columna = 1;
        if (!cuerpo.empty() && cuerpo.back() != '\n' && cuerpo.back() != '\r' && !lineas.empty())
            columna = static_cast<int>(lineas.back().texto.size()) + 1;
        else
            ++linea;
        nota(false, linea, columna,
             std::to_string(datos.size() - ctrlz - 1) +
                 " bytes after a Ctrl-Z: neither reader reads past it");
    }

    // The grid as the game builds it.
    Rejilla Q{};
    const auto* bytes = reinterpret_cast<const uint8_t*>(cuerpo.data());
    stage::leer_juego(bytes, static_cast<int>(cuerpo.size()), Q);
    std::vector<std::pair<int, int>> inicios, canones; // in the set-up's order
    for (int x = 1; x <= kCols; ++x)
        for (int y = 1; y <= kRows; ++y) {
            if (Q[x][y] == kInicio) inicios.emplace_back(x, y);
            if (Q[x][y] == kCanon) canones.emplace_back(x, y);
        }
    if (inicios.empty()) {
        nota(true, 0, 0, "no start: the stage needs one '3'");
    } else if (inicios.size() > 1) {
        auto [x, y] = inicios.back();
        nota(false, y, x,
             std::to_string(inicios.size()) +
                 " starts: the game starts here, the last in column order; the others stay on "
                 "screen as figures");
    }
    if (canones.size() > static_cast<std::size_t>(kMaxCanones)) {
        auto [x, y] = canones[kMaxCanones];
        nota(true, y, x,
             std::to_string(canones.size()) + " cannons: at most 50 have a ball; this one and "
                                              "those after it in column order have none");
    }

    // Both readers must put every cell in the same place.
    if (!error_de_linea) {
        uint8_t A[stage::kEditorCols + 1][stage::kEditorRows + 1];
        std::memset(A, 0xFF, sizeof A);
        stage::CargaEditor carga;
        for (uint8_t c : std::string_view(cuerpo)) carga.aplicar(c, A);
        bool visto = false;
        for (int y = 1; y <= stage::kEditorRows && !visto; ++y)
            for (int x = 1; x <= kCols && !visto; ++x) {
                int esperado = estado_de_codigo(Q[x][y]);
                int leido = A[x][y] == 0xFF ? static_cast<int>(stage::kEdVacio) : A[x][y];
                if (esperado >= 0 && esperado != leido) {
                    nota(true, y, x, "the game and the editor read this cell differently");
                    visto = true;
                }
            }
    }
    std::stable_sort(notas.begin(), notas.end(), [](const NotaFormato& a, const NotaFormato& b) {
        return a.linea != b.linea ? a.linea < b.linea : a.columna < b.columna;
    });
    return notas;
}

// ===================================================================== search

namespace {

constexpr uint64_t kMs = 1000000;
constexpr uint64_t kMinEspera = 200 * kMs; // the quickest a player presses key after key
constexpr uint64_t kHolgura = 150 * kMs;   // after a move has ended, before the next key
constexpr uint64_t kAgarre = 300 * kMs;    // "6" or "4" after "8", inside the jump's hold
constexpr uint64_t kPrimera = 500 * kMs;   // the first key, after the stage is drawn
constexpr uint64_t kPasos = 20000000;      // ticks one move may take at most
const char* const kNombreEtapa = "etapa.pas";

uint64_t redondear_arriba(uint64_t ns, uint64_t paso) {
    return (ns + paso - 1) / paso * paso;
}

// Keys of one move: the first, and a second one pressed while the vertical jump holds.
struct Accion {
    uint8_t k1 = 0;
    uint8_t k2 = 0; // 0: none
};

const Accion kAcciones[] = {{'6', 0}, {'4', 0}, {'8', 0},   {'2', 0},
                            {'9', 0}, {'7', 0}, {'8', '6'}, {'8', '4'}};
constexpr int kNumAcciones = static_cast<int>(std::size(kAcciones));

// What the tick changes between two ticks, with the clock.
struct Foto {
    int8_t Q[kCols + 1][kRows + 1];
    int8_t X, Y;
    int16_t F, TRAJE, PIQUERO, Z3;
    int32_t AGUA, Z4;
    int16_t Z1[kMaxCanones + 1], Z2[kMaxCanones + 1];
    uint64_t reloj;
};

void tomar(const Juego& g, Foto& f) {
    std::memcpy(f.Q, g.Q, sizeof f.Q);
    f.X = g.X, f.Y = g.Y, f.F = g.F, f.TRAJE = g.TRAJE, f.PIQUERO = g.PIQUERO, f.Z3 = g.Z3;
    f.AGUA = g.AGUA, f.Z4 = g.Z4;
    std::memcpy(f.Z1, g.Z1, sizeof f.Z1);
    std::memcpy(f.Z2, g.Z2, sizeof f.Z2);
    f.reloj = g.pc.now_ns;
}

void poner(const Foto& f, Juego& g) {
    std::memcpy(g.Q, f.Q, sizeof f.Q);
    g.X = f.X, g.Y = f.Y, g.F = f.F, g.TRAJE = f.TRAJE, g.PIQUERO = f.PIQUERO, g.Z3 = f.Z3;
    g.AGUA = f.AGUA, g.Z4 = f.Z4;
    std::memcpy(g.Z1, f.Z1, sizeof f.Z1);
    std::memcpy(g.Z2, f.Z2, sizeof f.Z2);
    g.pc.now_ns = f.reloj;
    g.pc.key_count = 0;
    g.pc.pending_scan = -1;
}

uint64_t mezclar(uint64_t h, uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h;
}

uint64_t huella_figura(const Foto& f) {
    uint64_t h = 1469598103934665603ull;
    const auto* p = reinterpret_cast<const uint8_t*>(f.Q);
    for (std::size_t i = 0; i < sizeof f.Q; ++i) h = (h ^ p[i]) * 1099511628211ull;
    h = mezclar(h, static_cast<uint64_t>(f.X) << 8 | static_cast<uint8_t>(f.Y));
    return mezclar(h, static_cast<uint64_t>(f.TRAJE));
}

// Keys at script times, let into the buffer at the first keyboard call or delay at or after
// their time, as the headless front-end does.
struct Teclado final : plat::Frontend {
    std::vector<plat::ScriptKey> teclas;
    std::size_t siguiente = 0;
    void on_time(plat::Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }
    void on_wait(plat::Pc& pc, plat::Wait) override {
        while (siguiente < teclas.size() && teclas[siguiente].t_ns <= pc.now_ns &&
               pc.push_key(teclas[siguiente].key))
            ++siguiente;
    }
    void need_key(plat::Pc&) override { throw plat::RunEnd{3}; }
    void programar(std::vector<plat::ScriptKey> t) {
        teclas = std::move(t);
        siguiente = 0;
    }
    bool entregadas() const { return siguiente == teclas.size(); }
};

// Stops the campaign at the first keyboard call of the first tick.
struct Corte final : plat::Frontend {
    struct Fin {};
    void on_time(plat::Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }
    void on_wait(plat::Pc&, plat::Wait w) override {
        if (w == plat::Wait::KeyPoll) throw Fin{};
    }
    void need_key(plat::Pc&) override { throw Fin{}; }
};

// The stage as a one-stage campaign of built-in files.
std::vector<ArchivoIncluido> campana_de(std::string_view datos) {
    static const std::string lista = std::string(kNombreEtapa) + "\r\n";
    return {{"etapas.dat", lista}, {"etapa1.dat", "1\r\n"}, {kNombreEtapa, datos}};
}

enum class Fin { Nodo, Gano, Murio, Prohibido, Atascado };

const char* causa(int16_t F) {
    switch (F) {
    case -1: return "fell";
    case -2: return "drowned";
    case -3: return "hit by a cannonball";
    default: return "stopped";
    }
}

struct Paso {
    Accion a;
    uint64_t espera_antes; // from the previous key (or the start) to this move's first key
};

class Buscador {
  public:
    explicit Buscador(std::string_view datos)
        : datos_(datos), campana_(campana_de(datos)), g_(pc_) {}

    // Runs the campaign up to its first tick; false if it never gets there.
    bool preparar(std::string& motivo, int velocidad) {
        Corte corte;
        plat::Pc pc;
        pc.set_speed(velocidad);
        pc.fe = &corte;
        pc.overlay = &campana_;
        Juego g(pc);
        try {
            CAMPANA(g);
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
        kp_ = pc.cost_ns[static_cast<int>(plat::Call::KeyPressed)];
        g_.CF = g.CF, g_.CM = g.CM, g_.CP = g.CP, g_.CA = g.CA;
        g_.N = g.N, g_.AA = g.AA, g_.VUELTAS = g.VUELTAS;
        pc_.fe = &teclado_;
        pc_.set_speed(pc.speed_percent);
        tomar(g, inicio_);
        inicio_.reloj = pc.now_ns;
        Rejilla Q{};
        stage::leer_juego(reinterpret_cast<const uint8_t*>(datos_.data()),
                          static_cast<int>(datos_.size()), Q);
        for (int x = 1; x <= kCols; ++x)
            for (int y = 1; y <= kRows; ++y) misterio_[x][y] = Q[x][y] == kMisterio;
        return true;
    }

    // The start with the mystery cells all walls or all trapdoors, balls flying or not.
    Foto inicio(bool trampas, bool balas) const {
        Foto f = inicio_;
        for (int x = 1; x <= kCols; ++x)
            for (int y = 1; y <= kRows; ++y)
                if (misterio_[x][y]) f.Q[x][y] = trampas ? kTrampa : kPared;
        if (!balas) f.Z3 = 0;
        return f;
    }

    std::size_t estados() const { return estados_; }

    // A move from a state: its keys at t (and the grab key kAgarre later), then the ticks
    // until the next key is due. Sets espera to the wait the next key needs after this
    // move's last key. With rapido, ticks that change nothing are skipped over.
    // antes_de_tecla tells whether a death came before the move's first key.
    Fin mover(Foto& f, const Accion& a, uint64_t t, uint64_t& espera, bool rapido,
              bool* antes_de_tecla = nullptr) {
        ++estados_;
        poner(f, g_);
        std::vector<plat::ScriptKey> t_teclas{{t, a.k1}};
        uint64_t ultima = t;
        if (a.k2) t_teclas.push_back({ultima = t + kAgarre, a.k2});
        teclado_.programar(std::move(t_teclas));
        bool hecho = false;
        uint64_t limite = 0;
        for (uint64_t n = 0; n < kPasos; ++n) {
            if (hecho && pc_.now_ns + kp_ >= limite) {
                tomar(g_, f);
                return Fin::Nodo;
            }
            bool probar_quieto = rapido && hecho;
            if (probar_quieto) tomar(g_, antes_);
            DOS(g_);
            if (g_.F < 1) {
                if (antes_de_tecla) *antes_de_tecla = teclado_.siguiente == 0;
                return Fin::Murio;
            }
            if (g_.X >= kCols) return Fin::Gano;
            if (prohibido()) return Fin::Prohibido;
            if (!hecho && teclado_.entregadas() && !pc_.key_waiting()) {
                hecho = true;
                espera = std::max(kMinEspera,
                                  redondear_arriba(pc_.now_ns - ultima + kHolgura, 100 * kMs));
                limite = ultima + espera;
            } else if (probar_quieto && quieto()) {
                // Nothing moves any more: the clock alone runs on to the next key.
                if (pc_.now_ns + kp_ < limite) pc_.now_ns = limite - kp_;
            }
        }
        return Fin::Atascado;
    }

    // Plays a whole script from a start, as the stage run does; true when it wins, with the
    // emulated time of the win in gano. The run ends hasta ns after the script's end.
    bool jugar(const Foto& desde, const plat::KeyScript& guion, std::string& detalle,
               uint64_t& gano, uint64_t hasta = 2000 * kMs) {
        poner(desde, g_);
        teclado_.programar(guion.keys);
        uint64_t fin = guion.end_ns + hasta;
        for (uint64_t n = 0; n < 400000000; ++n) {
            DOS(g_);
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

    static std::string segundos(uint64_t ns) {
        char b[32];
        std::snprintf(b, sizeof b, "%.2f s", static_cast<double>(ns) / 1e9);
        return b;
    }

  private:
    std::string_view datos_;
    std::vector<ArchivoIncluido> campana_;
    plat::Pc pc_;
    Teclado teclado_;
    Juego g_;
    Foto inicio_{};
    Foto antes_{};
    uint64_t kp_ = 0;
    std::size_t estados_ = 0;
    bool misterio_[kCols + 2][kRows + 2]{};

    bool es_misterio(int x, int y) const {
        return x >= 1 && x <= kCols && y >= 1 && y <= kRows && misterio_[x][y];
    }

    // A figure must never stand on a mystery cell, nor beside one, where a trapdoor and a
    // wall would behave differently.
    bool prohibido() const {
        const int x = g_.X, y = g_.Y;
        if (es_misterio(x, y + 1) || es_misterio(x - 1, y) || es_misterio(x + 1, y)) return true;
        return q(g_, x, y + 1) == kAgua && (es_misterio(x - 1, y + 1) || es_misterio(x + 1, y + 1));
    }

    bool quieto() {
        Foto ahora;
        tomar(g_, ahora);
        return ahora.X == antes_.X && ahora.Y == antes_.Y && ahora.F == antes_.F &&
               ahora.TRAJE == antes_.TRAJE && ahora.AGUA == antes_.AGUA &&
               std::memcmp(ahora.Q, antes_.Q, sizeof ahora.Q) == 0;
    }
};

// ---- the search without cannonballs: every state the moves reach, breadth first ----

struct Nodo {
    Foto f;
    uint64_t t_ultima; // time of the last key
    uint64_t t_lista;  // earliest time of the next key
    int padre;
    Paso paso;
};

constexpr int kGana = -2;

struct Grafo {
    std::vector<Nodo> nodos;
    bool ganable = false;
    // Distance in moves to a win, for every node from which one is known.
    std::vector<int> distancia;
    // Transitions: node, move -> node; kGana for a win, -1 for a death or a forbidden cell.
    std::vector<std::array<int, kNumAcciones>> salto;
    std::unordered_map<uint64_t, int> por_figura; // figure fingerprint -> node
};

uint64_t clave_sin_balas(const Foto& f) {
    uint64_t h = huella_figura(f);
    // In water the count towards sinking matters too, roughly: a key in water comes every
    // 200 ms or more, a tick in water takes about 0.1 ms, so finer counts only multiply states.
    if (f.Q[f.X][f.Y] == kAgua) h = mezclar(h, static_cast<uint64_t>(f.AGUA / 1250));
    return h;
}

void explorar(Buscador& b, Grafo& gr, std::size_t max_estados) {
    Nodo raiz{b.inicio(false, false), 0, 0, -1, {}};
    raiz.t_lista = redondear_arriba(raiz.f.reloj + kPrimera, 100 * kMs);
    gr.nodos.push_back(raiz);
    std::unordered_map<uint64_t, int> vistos{{clave_sin_balas(raiz.f), 0}};
    gr.por_figura.emplace(huella_figura(raiz.f), 0);
    for (std::size_t i = 0; i < gr.nodos.size() && b.estados() < max_estados; ++i) {
        gr.salto.emplace_back();
        gr.salto[i].fill(-1);
        for (int k = 0; k < kNumAcciones; ++k) {
            Foto f = gr.nodos[i].f;
            const Accion& a = kAcciones[k];
            uint64_t t = gr.nodos[i].t_lista, espera = 0;
            Fin fin = b.mover(f, a, t, espera, true);
            if (fin == Fin::Gano) {
                gr.salto[i][static_cast<std::size_t>(k)] = kGana;
                gr.ganable = true;
                continue;
            }
            if (fin != Fin::Nodo) continue;
            uint64_t clave = clave_sin_balas(f);
            auto [it, nuevo] = vistos.emplace(clave, static_cast<int>(gr.nodos.size()));
            gr.salto[i][static_cast<std::size_t>(k)] = it->second;
            if (!nuevo) continue;
            uint64_t ultima = t + (a.k2 ? kAgarre : 0);
            gr.nodos.push_back(
                {f, ultima, ultima + espera, static_cast<int>(i), {a, t - gr.nodos[i].t_ultima}});
            gr.por_figura.emplace(huella_figura(f), it->second);
        }
    }
    std::array<int, kNumAcciones> nada;
    nada.fill(-1);
    gr.salto.resize(gr.nodos.size(), nada);
    // Distances to a win, backwards over the transitions.
    std::vector<std::vector<int>> entran(gr.nodos.size());
    for (std::size_t i = 0; i < gr.salto.size(); ++i)
        for (int d : gr.salto[i])
            if (d >= 0) entran[static_cast<std::size_t>(d)].push_back(static_cast<int>(i));
    gr.distancia.assign(gr.nodos.size(), -1);
    std::queue<int> cola;
    for (std::size_t i = 0; i < gr.salto.size(); ++i)
        if (std::find(gr.salto[i].begin(), gr.salto[i].end(), kGana) != gr.salto[i].end()) {
            gr.distancia[i] = 1;
            cola.push(static_cast<int>(i));
        }
    while (!cola.empty()) {
        int i = cola.front();
        cola.pop();
        for (int p : entran[static_cast<std::size_t>(i)])
            if (gr.distancia[static_cast<std::size_t>(p)] < 0) {
                gr.distancia[static_cast<std::size_t>(p)] =
                    gr.distancia[static_cast<std::size_t>(i)] + 1;
                cola.push(p);
            }
    }
}

// ---- the search with cannonballs: best first, guided by the distances above ----

struct Nodo2 {
    Foto f;
    uint64_t t_ultima, t_lista;
    int padre;
    Paso paso;
    int hechos; // moves so far
};

constexpr uint64_t kDemoras[] = {0, 100, 200, 300, 500, 800, 1200, 1700, 2300, 3000};

std::optional<std::vector<Paso>> con_balas(Buscador& b, const Grafo& gr, std::size_t max_estados) {
    std::vector<Nodo2> nodos;
    Nodo2 raiz{b.inicio(false, true), 0, 0, -1, {}, 0};
    raiz.t_lista = redondear_arriba(raiz.f.reloj + kPrimera, 100 * kMs);
    nodos.push_back(raiz);
    auto nodo_sin_balas = [&](const Foto& f) {
        auto it = gr.por_figura.find(huella_figura(f));
        return it == gr.por_figura.end() ? -1 : it->second;
    };
    auto distancia = [&](const Foto& f) {
        int i = nodo_sin_balas(f);
        int d = i < 0 ? -1 : gr.distancia[static_cast<std::size_t>(i)];
        return d < 0 ? 1000 : d;
    };
    auto clave = [](const Foto& f) {
        uint64_t h = clave_sin_balas(f);
        for (int i = 1; i <= f.Z3; ++i) h = mezclar(h, static_cast<uint64_t>(f.Z1[i]));
        return mezclar(h, static_cast<uint64_t>(f.Z4 / 250));
    };
    // Estimate, time, node, index of the delay to try next: longer delays are tried lazily.
    using Entrada = std::tuple<int, uint64_t, int, std::size_t>;
    std::priority_queue<Entrada, std::vector<Entrada>, std::greater<>> abiertos;
    std::unordered_map<uint64_t, int> vistos{{clave(raiz.f), 0}};
    abiertos.emplace(2 * distancia(raiz.f), raiz.t_lista, 0, 0);
    const std::size_t tope = b.estados() + max_estados;
    while (!abiertos.empty() && b.estados() < tope) {
        auto [est, tiempo, i, j] = abiertos.top();
        abiertos.pop();
        // The moves that lead on towards a win without balls.
        std::vector<int> acciones;
        int sin_balas = nodo_sin_balas(nodos[static_cast<std::size_t>(i)].f);
        for (int k = 0; k < kNumAcciones; ++k) {
            if (sin_balas >= 0) {
                int d = gr.salto[static_cast<std::size_t>(sin_balas)][static_cast<std::size_t>(k)];
                // Waiting is tried by the delays; a key that changes nothing is no move.
                if (d == -1 || d == sin_balas ||
                    (d >= 0 && gr.distancia[static_cast<std::size_t>(d)] < 0))
                    continue;
            }
            acciones.push_back(k);
        }
        bool muere_esperando = false;
        for (int k : acciones) {
            const Nodo2& n = nodos[static_cast<std::size_t>(i)];
            Foto f = n.f;
            const Accion& a = kAcciones[k];
            uint64_t t = n.t_lista + kDemoras[j] * kMs, espera = 0;
            bool antes = false;
            Fin fin = b.mover(f, a, t, espera, false, &antes);
            if (fin == Fin::Gano) {
                std::vector<Paso> pasos{{a, t - n.t_ultima}};
                for (int m = i; nodos[static_cast<std::size_t>(m)].padre >= 0;
                     m = nodos[static_cast<std::size_t>(m)].padre)
                    pasos.push_back(nodos[static_cast<std::size_t>(m)].paso);
                std::reverse(pasos.begin(), pasos.end());
                return pasos;
            }
            if (fin == Fin::Murio && antes) muere_esperando = true;
            if (fin != Fin::Nodo) continue;
            if (!vistos.emplace(clave(f), static_cast<int>(nodos.size())).second) continue;
            uint64_t ultima = t + (a.k2 ? kAgarre : 0);
            int hechos = n.hechos + 1;
            nodos.push_back({f, ultima, ultima + espera, i, {a, t - n.t_ultima}, hechos});
            abiertos.emplace(hechos + 2 * distancia(f), ultima + espera,
                             static_cast<int>(nodos.size()) - 1, 0);
        }
        // Waiting longer here cannot help once waiting has killed the figure.
        if (!muere_esperando && j + 1 < std::size(kDemoras))
            abiertos.emplace(est + 1, tiempo, i, j + 1);
    }
    return std::nullopt;
}

std::string escribir_guion(const std::vector<Paso>& pasos) {
    std::string s;
    auto poner_token = [&](const std::string& t) {
        if (t.empty()) return;
        if (!s.empty()) s += ' ';
        s += t;
    };
    for (const Paso& p : pasos) {
        poner_token(plat::wait_token(p.espera_antes));
        poner_token(plat::key_token(p.a.k1));
        if (p.a.k2) {
            poner_token(plat::wait_token(kAgarre));
            poner_token(plat::key_token(p.a.k2));
        }
    }
    return s;
}

// One replay through the real campaign driver and the headless front-end.
Repeticion repetir(std::string_view datos, const std::string& guion, uint64_t semilla,
                   int velocidad) {
    Repeticion r;
    r.semilla = semilla;
    std::vector<ArchivoIncluido> campana = campana_de(datos);
    plat::Pc pc;
    pc.overlay = &campana;
    plat::Options o;
    o.headless = true;
    o.out_file = "/dev/null";
    o.seed = semilla;
    o.speed = velocidad;
    std::string error;
    auto fe = plat::make_headless(guion, o, pc, error);
    if (!fe) {
        r.detalle = error;
        return r;
    }
    Juego g(pc);
    try {
        CAMPANA(g);
        r.gano = g.F == 0 && g.X >= kCols;
        r.detalle = r.gano ? "won at " + Buscador::segundos(pc.now_ns) : "left the stage";
    } catch (const plat::RunEnd&) {
        r.detalle = g.F < 0 ? std::string(causa(g.F)) + " at " + Buscador::segundos(pc.now_ns)
                            : "the script ran out without a win";
    } catch (const Fatal& f) {
        r.detalle = f.message;
    }
    return r;
}

} // namespace

Informe comprobar_etapa(std::string_view datos, const OpcionesComprobar& opciones) {
    auto inicio = std::chrono::steady_clock::now();
    Informe inf;
    inf.notas = revisar_formato(datos);
    inf.error_formato = std::any_of(inf.notas.begin(), inf.notas.end(),
                                    [](const NotaFormato& n) { return n.error; });
    auto fin = [&] {
        inf.segundos =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        return inf;
    };
    if (inf.error_formato) {
        inf.motivo = "not searched: the layout has errors";
        return fin();
    }
    Buscador b(datos);
    if (!b.preparar(inf.motivo, opciones.velocidad)) return fin();
    auto repeticiones = [&](const std::string& guion) {
        if (opciones.semilla)
            inf.repeticiones.push_back(
                repetir(datos, guion, *opciones.semilla, opciones.velocidad));
        else
            for (int s = 1; s <= opciones.semillas; ++s)
                inf.repeticiones.push_back(
                    repetir(datos, guion, static_cast<uint64_t>(s), opciones.velocidad));
    };
    // Won before the first key could come (a start in column 80): no script to look for.
    std::string detalle;
    uint64_t gano = 0;
    if (b.jugar(b.inicio(true, true), plat::KeyScript{}, detalle, gano, kPrimera)) {
        inf.guion = "";
        inf.segundos_guion = static_cast<double>(gano) / 1e9;
        repeticiones("");
        return fin();
    }
    Grafo gr;
    explorar(b, gr, opciones.max_estados);
    if (!gr.ganable) {
        inf.estados = b.estados();
        inf.motivo = b.estados() >= opciones.max_estados
                         ? "no winning key script found within the search budget"
                         : "no winning key script exists (every reachable state was tried)";
        return fin();
    }
    auto pasos = con_balas(b, gr, opciones.max_estados);
    inf.estados = b.estados();
    if (!pasos) {
        inf.motivo = "the stage can be won without cannonballs, but no timing that dodges them "
                     "was found";
        return fin();
    }
    // A pace of its own goes into the script, so that a headless replay keeps it.
    std::string guion =
        (opciones.velocidad != 100 ? "speed:" + std::to_string(opciones.velocidad) + " "
                                   : std::string()) +
        escribir_guion(*pasos);
    plat::KeyScript ks;
    if (auto e = plat::parse_key_script(guion, ks)) {
        inf.motivo = "internal: the script does not parse: " + e->message();
        return fin();
    }
    // Mystery cells can be trapdoors: the script must win with every one of them a trapdoor.
    if (!b.jugar(b.inicio(true, true), ks, detalle, gano)) {
        inf.motivo = "the script wins only while every mystery cell is a wall (" + detalle + ")";
        return fin();
    }
    inf.guion = guion;
    inf.segundos_guion = static_cast<double>(gano) / 1e9;
    repeticiones(guion);
    return fin();
}

namespace {

// A stage file's bytes; false with the reason when it cannot be read or is no file.
bool leer_archivo(const std::string& nombre, std::string& datos, std::string& motivo) {
    // Not blocking: a pipe or a device named by mistake must not hang the check.
    int fd = ::open(nombre.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        motivo = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        motivo = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        motivo = S_ISDIR(st.st_mode)    ? "it is a directory, not a stage file"
                 : S_ISCHR(st.st_mode)  ? "it is a character device, not a regular file"
                 : S_ISBLK(st.st_mode)  ? "it is a block device, not a regular file"
                 : S_ISFIFO(st.st_mode) ? "it is a pipe, not a regular file"
                 : S_ISSOCK(st.st_mode) ? "it is a socket, not a regular file"
                                        : "it is not a regular file";
        ::close(fd);
        return false;
    }
    // Far more than any stage file: read no further, so a wrong name cannot exhaust memory.
    constexpr std::size_t kMaxStageBytes = 1 << 20;
    if (st.st_size > static_cast<off_t>(kMaxStageBytes)) {
        motivo = "it is larger than 1 MiB, far more than a stage file";
        ::close(fd);
        return false;
    }
    char b[65536];
    for (;;) {
        if (datos.size() > kMaxStageBytes) { // it grew while being read
            motivo = "it is larger than 1 MiB, far more than a stage file";
            ::close(fd);
            return false;
        }
        ssize_t n = ::read(fd, b, sizeof b);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            motivo = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        datos.append(b, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace

int comprobar_archivos(const std::vector<std::string>& archivos, std::FILE* out,
                       const OpcionesComprobar& opciones) {
    struct Trabajo {
        std::string datos;
        bool leido = false;
        std::string motivo; // why it was not read
        Informe informe;
    };
    auto inicio = std::chrono::steady_clock::now();
    std::vector<Trabajo> trabajos(archivos.size());
    for (std::size_t i = 0; i < archivos.size(); ++i)
        trabajos[i].leido = leer_archivo(archivos[i], trabajos[i].datos, trabajos[i].motivo);
    // The stages are independent: check them side by side, a few at a time.
    std::atomic<std::size_t> proximo{0};
    auto trabajar = [&] {
        for (std::size_t i; (i = proximo++) < trabajos.size();)
            if (trabajos[i].leido)
                trabajos[i].informe = comprobar_etapa(trabajos[i].datos, opciones);
    };
    std::size_t cuantos =
        std::min<std::size_t>(trabajos.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> hilos;
    for (std::size_t i = 1; i < cuantos; ++i) hilos.emplace_back(trabajar);
    trabajar();
    for (auto& h : hilos) h.join();

    int fallos = 0;
    for (std::size_t i = 0; i < archivos.size(); ++i) {
        const std::string& nombre = archivos[i];
        const Trabajo& t = trabajos[i];
        if (!t.leido) {
            std::fprintf(out, "%s: error: cannot read the file: %s\n", nombre.c_str(),
                         t.motivo.c_str());
            ++fallos;
            continue;
        }
        const Informe& inf = t.informe;
        for (const NotaFormato& n : inf.notas) {
            std::string donde = nombre;
            if (n.linea > 0) donde += ":" + std::to_string(n.linea);
            if (n.columna > 0) donde += ":" + std::to_string(n.columna);
            std::fprintf(out, "%s: %s: %s\n", donde.c_str(), n.error ? "error" : "warning",
                         n.texto.c_str());
        }
        if (inf.guion && inf.guion->empty()) {
            std::fprintf(out,
                         "%s: winning script: none needed, the stage is won at %.2f s, before "
                         "any key\n",
                         nombre.c_str(), inf.segundos_guion);
        } else if (inf.guion) {
            std::fprintf(out, "%s: winning script (%.2f s of play): %s\n", nombre.c_str(),
                         inf.segundos_guion, inf.guion->c_str());
        }
        if (inf.guion) {
            int ganadas = 0;
            for (const Repeticion& r : inf.repeticiones) ganadas += r.gano;
            std::fprintf(out, "%s: replay: won %d of %zu seed%s", nombre.c_str(), ganadas,
                         inf.repeticiones.size(), inf.repeticiones.size() == 1 ? "" : "s");
            for (const Repeticion& r : inf.repeticiones)
                std::fprintf(out, "%sseed %llu %s", &r == &inf.repeticiones[0] ? " (" : "; ",
                             static_cast<unsigned long long>(r.semilla), r.detalle.c_str());
            std::fprintf(out, ")\n");
        } else {
            std::fprintf(out, "%s: error: %s\n", nombre.c_str(), inf.motivo.c_str());
        }
        std::fprintf(out, "%s: %s in %.2f s (%zu engine states)\n", nombre.c_str(),
                     inf.aprobada() ? "passed" : "FAILED", inf.segundos, inf.estados);
        if (!inf.aprobada()) ++fallos;
    }
    if (archivos.size() > 1) {
        double total =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        std::fprintf(out, "checked %zu stages in %.2f s: %zu passed, %d failed\n", archivos.size(),
                     total, archivos.size() - static_cast<std::size_t>(fallos), fallos);
    }
    return fallos == 0 ? 0 : 1;
}

int comprobar_orden(const std::vector<std::string>& args, const OpcionesComprobar& base,
                    std::FILE* out, std::FILE* err) {
    auto uso = [&](const std::string& que) {
        std::fprintf(err, "quimbaro: %s\nusage: %s\n", que.c_str(), kUsoComprobar);
        return 2;
    };
    OpcionesComprobar o = base;
    std::vector<std::string> archivos;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            archivos.insert(archivos.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        if (a.size() < 2 || a[0] != '-') {
            archivos.push_back(a);
            continue;
        }
        std::string nombre = a.substr(0, a.find('='));
        if (nombre != "--seed" && nombre != "--speed")
            return uso("option '" + nombre + "' is not one of the checker's: it takes --seed N " +
                       "and --speed PERCENT, and '--' ends its options");
        std::string valor;
        if (nombre.size() < a.size())
            valor = a.substr(nombre.size() + 1);
        else if (i + 1 < args.size())
            valor = args[++i];
        else
            return uso("option '" + nombre + "' needs " + (nombre == "--seed" ? "N" : "PERCENT"));
        if (nombre == "--seed") {
            auto v = plat::parse_decimal(valor, UINT64_MAX);
            if (!v)
                return uso("option '--seed' needs a whole number 0..18446744073709551615, not '" +
                           valor + "'");
            o.semilla = *v;
        } else {
            auto v = plat::parse_decimal(valor, plat::kMaxSpeed);
            if (!v || *v < static_cast<uint64_t>(plat::kMinSpeed))
                return uso("option '--speed' needs a percentage 1..100000, not '" + valor + "'");
            o.velocidad = static_cast<int>(*v);
        }
    }
    if (archivos.empty()) return uso("--check needs at least one stage file");
    return comprobar_archivos(archivos, out, o);
}

} // namespace quimbaro
