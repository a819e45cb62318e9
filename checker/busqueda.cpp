/*
 * Looks for a series of moves that wins a stage, in two phases driven by trabajar, with b_ playing
 * out each move. The first explores the stage without balls breadth first and records in salto_
 * where each move leads; distancias then works backwards from the wins to count the moves each
 * state still needs. The second starts again with balls, uses those counts to drop hopeless moves
 * and to rank what is open in abiertos_, and also varies the wait before a move. Nodes refer to
 * each other by index and hold packed states, so their vectors may grow freely. A win leaves its
 * steps in pasos_, which escribir_guion turns into a key script.
 */
#include "checker/busqueda.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/headless/keyscript.hpp"

namespace quimbaro::comprobador {

namespace {

// States with equal keys count as one in the first phase. By the figures below, 1250 ticks in
// water are about 125 ms, less than the gap between two keys: counts 0 to 1249 share a key, and
// 1250 starts the next.
uint64_t clave_sin_balas(const Foto& f) {
    uint64_t h = huella_figura(f.m);
    // In water the count towards sinking matters too, roughly: a key in water comes every
    // 200 ms or more, a tick in water takes about 0.1 ms, so finer counts only multiply states.
    if (f.m.Q[f.m.X][f.m.Y] == kAgua) h = mezclar(h, static_cast<uint64_t>(f.m.AGUA / 1250));
    return h;
}

// Z4 goes in coarsely too: 1000 and 1249 both give 4, so states that differ only that much are
// merged.
uint64_t clave_con_balas(const Foto& f) {
    uint64_t h = clave_sin_balas(f);
    for (int i = 1; i <= f.m.Z3; ++i) h = mezclar(h, static_cast<uint64_t>(f.m.Z1[i]));
    return mezclar(h, static_cast<uint64_t>(f.m.Z4 / 250));
}

// Milliseconds counted from the moment the node is ready, not added up: index 3 means 300 ms after
// t_lista, not 600.
constexpr uint64_t kDemoras[] = {0, 100, 200, 300, 500, 800, 1200, 1700, 2300, 3000};

} // namespace

static_assert(std::is_standard_layout_v<Momento> && std::is_trivially_copyable_v<Momento>,
              "a state is kept as its bytes");
static_assert(offsetof(Momento, Q) == 0 && offsetof(Momento, X) >= sizeof(Momento::Q),
              "the grid comes first");

// Many states share a grid, so each distinct grid is stored once and a state keeps its index
// beside the bytes from X on.
Busqueda::Compacta Busqueda::compactar(const Foto& f) {
    Compacta c;
    std::memcpy(c.cola.data(), reinterpret_cast<const unsigned char*>(&f.m) + offsetof(Momento, X),
                kCola);
    c.reloj = f.reloj;
    uint64_t h = 1469598103934665603ull;
    const auto* p = reinterpret_cast<const unsigned char*>(f.m.Q);
    for (std::size_t i = 0; i + 8 <= sizeof f.m.Q; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    auto& mismas = por_rejilla_[h];
    // The hash only picks the candidates; the full comparison decides, so two grids that collide
    // are both kept.
    for (uint32_t i : mismas)
        if (std::memcmp(rejillas_[i].data(), f.m.Q, sizeof f.m.Q) == 0) {
            c.rejilla = i;
            return c;
        }
    c.rejilla = static_cast<uint32_t>(rejillas_.size());
    rejillas_.emplace_back();
    std::memcpy(rejillas_.back().data(), f.m.Q, sizeof f.m.Q);
    mismas.push_back(c.rejilla);
    return c;
}

Foto Busqueda::expandir(const Compacta& c) const {
    Foto f;
    std::memcpy(f.m.Q, rejillas_[c.rejilla].data(), sizeof f.m.Q);
    std::memcpy(reinterpret_cast<unsigned char*>(&f.m) + offsetof(Momento, X), c.cola.data(),
                kCola);
    f.reloj = c.reloj;
    return f;
}

// Keeps the state furthest to the right; on a tie the earlier one stays.
void Busqueda::notar(Alcanzado& a, const Foto& f, const Nodo& n) {
    if (f.m.X > a.f.m.X) a = {f, n.t_ultima, n.t_lista};
}

// hasta is compared with the running total in b_.estados(), so a caller must raise it from call to
// call to get further. It is tested between whole nodes, and one node's moves may carry the total
// past it.
Busqueda::Estado Busqueda::trabajar(std::size_t hasta) {
    if (!empezado_) {
        empezado_ = true;
        Foto f = b_.inicio(false, false);
        Nodo raiz{compactar(f), 0, 0, -1, {}};
        raiz.t_lista = redondear_arriba(f.reloj + kPrimera, 100 * kMs);
        nodos_.push_back(raiz);
        vistos_.emplace(clave_sin_balas(f), 0);
        por_figura_.emplace(huella_figura(f.m), 0);
        lejano1_ = {f, raiz.t_ultima, raiz.t_lista};
    }
    while (estado_ == Estado::Explorando && b_.estados() < hasta) {
        if (i_ < nodos_.size() && b_.estados() < max_) {
            explorar_uno();
            continue;
        }
        // Reached when every node is expanded or max_ is used up. If a win was already found, the
        // second phase starts even from a map cut short by max_.
        distancias();
        if (!ganable_) {
            estado_ = b_.estados() >= max_ ? Estado::Agotada : Estado::SinSalida;
            break;
        }
        empezar_con_balas();
        estado_ = Estado::ConBalas;
    }
    while (estado_ == Estado::ConBalas && b_.estados() < hasta) {
        if (abiertos_.empty() || b_.estados() >= tope2_) {
            estado_ = Estado::SinTiempo;
            break;
        }
        if (con_balas_uno()) estado_ = Estado::Ganada;
    }
    return estado_;
}

void Busqueda::explorar_uno() {
    const std::size_t i = i_++;
    // Nodes are expanded in index order, so the new row is exactly row i. In it -1 means the move
    // led to no state, and kGana has to be another negative value, since values from 0 up are node
    // indices.
    salto_.emplace_back();
    salto_[i].fill(-1);
    const Foto desde = expandir(nodos_[i].f);
    for (int k = 0; k < kNumAcciones; ++k) {
        Foto f = desde;
        const Accion& a = kAcciones[k];
        uint64_t t = nodos_[i].t_lista, espera = 0;
        Fin fin = b_.mover(f, a, t, espera, true);
        if (fin == Fin::Gano) {
            salto_[i][static_cast<std::size_t>(k)] = kGana;
            ganable_ = true;
            continue;
        }
        if (fin != Fin::Nodo) continue;
        // The index stored is the one the push_back below will give the node; for a state already
        // seen, it->second is the older node.
        auto [it, nuevo] = vistos_.emplace(clave_sin_balas(f), static_cast<int>(nodos_.size()));
        salto_[i][static_cast<std::size_t>(k)] = it->second;
        if (!nuevo) continue;
        // The last key of a two-key move comes kAgarre after the first, and the next step's wait
        // is counted from it.
        uint64_t ultima = t + (a.k2 ? kAgarre : 0);
        nodos_.push_back({compactar(f),
                          ultima,
                          ultima + espera,
                          static_cast<int>(i),
                          {a, t - nodos_[i].t_ultima}});
        notar(lejano1_, f, nodos_.back());
        // Several water counts can share one figure; emplace keeps the first node found for it.
        por_figura_.emplace(huella_figura(f.m), it->second);
    }
}

void Busqueda::distancias() {
    std::array<int, kNumAcciones> nada;
    nada.fill(-1);
    // Nodes found but never expanded have no row yet; they get one without moves.
    salto_.resize(nodos_.size(), nada);
    // Distances to a win, backwards over the transitions.
    std::vector<std::vector<int>> entran(nodos_.size());
    for (std::size_t i = 0; i < salto_.size(); ++i)
        for (int d : salto_[i])
            if (d >= 0) entran[static_cast<std::size_t>(d)].push_back(static_cast<int>(i));
    // -1 stays on nodes from which no win was reached; a node with a winning move has 1, its
    // predecessors 2, and so on.
    distancia_.assign(nodos_.size(), -1);
    std::queue<int> cola;
    for (std::size_t i = 0; i < salto_.size(); ++i)
        if (std::find(salto_[i].begin(), salto_[i].end(), kGana) != salto_[i].end()) {
            distancia_[i] = 1;
            cola.push(static_cast<int>(i));
        }
    while (!cola.empty()) {
        int i = cola.front();
        cola.pop();
        for (int p : entran[static_cast<std::size_t>(i)])
            if (distancia_[static_cast<std::size_t>(p)] < 0) {
                distancia_[static_cast<std::size_t>(p)] =
                    distancia_[static_cast<std::size_t>(i)] + 1;
                cola.push(p);
            }
    }
}

int Busqueda::nodo_sin_balas(const Foto& f) const {
    auto it = por_figura_.find(huella_figura(f.m));
    return it == por_figura_.end() ? -1 : it->second;
}

// An unknown figure, or one with no known way to win, gets 1000: it ranks as very far off but is
// not discarded.
int Busqueda::distancia(const Foto& f) const {
    int i = nodo_sin_balas(f);
    int d = i < 0 ? -1 : distancia_[static_cast<std::size_t>(i)];
    return d < 0 ? 1000 : d;
}

void Busqueda::empezar_con_balas() {
    con_balas_ = true;
    Foto f = b_.inicio(false, true);
    Nodo raiz{compactar(f), 0, 0, -1, {}, 0};
    raiz.t_lista = redondear_arriba(f.reloj + kPrimera, 100 * kMs);
    nodos2_.push_back(raiz);
    lejano2_ = {f, raiz.t_ultima, raiz.t_lista};
    vistos2_.emplace(clave_con_balas(f), 0);
    // The estimate is moves made plus twice the moves left: 3 made and 4 left give 3 + 8 = 11.
    abiertos_.emplace(2 * distancia(f), raiz.t_lista, 0, 0);
    // The second phase gets max_ states of its own on top of those already spent.
    tope2_ = b_.estados() + max_;
}

bool Busqueda::con_balas_uno() {
    auto [est, tiempo, i, j] = abiertos_.top();
    abiertos_.pop();
    // The moves that lead on towards a win without balls.
    int acciones[kNumAcciones];
    int cuantas = 0;
    const Foto desde = expandir(nodos2_[static_cast<std::size_t>(i)].f);
    int sin_balas = nodo_sin_balas(desde);
    for (int k = 0; k < kNumAcciones; ++k) {
        // A figure the first phase never met has no row to filter by, so all its moves are tried.
        if (sin_balas >= 0) {
            int d = salto_[static_cast<std::size_t>(sin_balas)][static_cast<std::size_t>(k)];
            // Waiting is tried by the delays; a key that changes nothing is no move.
            if (d == -1 || d == sin_balas ||
                (d >= 0 && distancia_[static_cast<std::size_t>(d)] < 0))
                continue;
        }
        acciones[cuantas++] = k;
    }
    bool muere_esperando = false;
    for (int c = 0; c < cuantas; ++c) {
        const int k = acciones[c];
        // Taken afresh on each pass, because the push_back below may move the vector's contents.
        const Nodo& n = nodos2_[static_cast<std::size_t>(i)];
        Foto f = desde;
        const Accion& a = kAcciones[k];
        uint64_t t = n.t_lista + kDemoras[j] * kMs, espera = 0;
        bool antes = false;
        Fin fin = b_.mover(f, a, t, espera, false, &antes);
        if (fin == Fin::Gano) {
            // Collected from the winning move back to the root, whose empty step is left out, then
            // reversed into playing order.
            pasos_ = {{a, t - n.t_ultima}};
            for (int m = i; nodos2_[static_cast<std::size_t>(m)].padre >= 0;
                 m = nodos2_[static_cast<std::size_t>(m)].padre)
                pasos_.push_back(nodos2_[static_cast<std::size_t>(m)].paso);
            std::reverse(pasos_.begin(), pasos_.end());
            return true;
        }
        if (fin == Fin::Murio && antes) muere_esperando = true;
        if (fin != Fin::Nodo) continue;
        if (!vistos2_.emplace(clave_con_balas(f), static_cast<int>(nodos2_.size())).second)
            continue;
        uint64_t ultima = t + (a.k2 ? kAgarre : 0);
        int hechos = n.hechos + 1;
        const uint64_t t_ultima = n.t_ultima; // n moves with the vector
        nodos2_.push_back({compactar(f), ultima, ultima + espera, i, {a, t - t_ultima}, hechos});
        notar(lejano2_, f, nodos2_.back());
        abiertos_.emplace(hechos + 2 * distancia(f), ultima + espera,
                          static_cast<int>(nodos2_.size()) - 1, 0);
    }
    // Waiting longer here cannot help once waiting has killed the figure.
    if (!muere_esperando && j + 1 < std::size(kDemoras))
        abiertos_.emplace(est + 1, tiempo, i, j + 1);
    return false;
}

// Each step gives its wait and key, and a two-key step also the wait kAgarre and its second key.
// Empty tokens add no space, and no steps give an empty script.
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

} // namespace quimbaro::comprobador
