#include "checker/busqueda.hpp"

#include <algorithm>
#include <queue>
#include <tuple>

#include "platform/headless/keyscript.hpp"

namespace quimbaro::comprobador {

namespace {

uint64_t clave_sin_balas(const Foto& f) {
    uint64_t h = huella_figura(f.m);
    // In water the count towards sinking matters too, roughly: a key in water comes every
    // 200 ms or more, a tick in water takes about 0.1 ms, so finer counts only multiply states.
    if (f.m.Q[f.m.X][f.m.Y] == kAgua) h = mezclar(h, static_cast<uint64_t>(f.m.AGUA / 1250));
    return h;
}

} // namespace

void explorar(Motor& b, Grafo& gr, std::size_t max_estados) {
    Nodo raiz{b.inicio(false, false), 0, 0, -1, {}};
    raiz.t_lista = redondear_arriba(raiz.f.reloj + kPrimera, 100 * kMs);
    gr.nodos.push_back(raiz);
    std::unordered_map<uint64_t, int> vistos{{clave_sin_balas(raiz.f), 0}};
    gr.por_figura.emplace(huella_figura(raiz.f.m), 0);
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
            gr.por_figura.emplace(huella_figura(f.m), it->second);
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

namespace {

struct Nodo2 {
    Foto f;
    uint64_t t_ultima, t_lista;
    int padre;
    Paso paso;
    int hechos; // moves so far
};

constexpr uint64_t kDemoras[] = {0, 100, 200, 300, 500, 800, 1200, 1700, 2300, 3000};

} // namespace

std::optional<std::vector<Paso>> con_balas(Motor& b, const Grafo& gr, std::size_t max_estados) {
    std::vector<Nodo2> nodos;
    Nodo2 raiz{b.inicio(false, true), 0, 0, -1, {}, 0};
    raiz.t_lista = redondear_arriba(raiz.f.reloj + kPrimera, 100 * kMs);
    nodos.push_back(raiz);
    auto nodo_sin_balas = [&](const Foto& f) {
        auto it = gr.por_figura.find(huella_figura(f.m));
        return it == gr.por_figura.end() ? -1 : it->second;
    };
    auto distancia = [&](const Foto& f) {
        int i = nodo_sin_balas(f);
        int d = i < 0 ? -1 : gr.distancia[static_cast<std::size_t>(i)];
        return d < 0 ? 1000 : d;
    };
    auto clave = [](const Foto& f) {
        uint64_t h = clave_sin_balas(f);
        for (int i = 1; i <= f.m.Z3; ++i) h = mezclar(h, static_cast<uint64_t>(f.m.Z1[i]));
        return mezclar(h, static_cast<uint64_t>(f.m.Z4 / 250));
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

} // namespace quimbaro::comprobador
