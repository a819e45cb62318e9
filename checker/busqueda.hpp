// The two searches: every state the moves reach without cannonballs, breadth first, which
// proves a stage winnable or not; then a best-first search with the balls flying, guided by
// the first one's distances to a win, which finds the timing that dodges them.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "checker/motor.hpp"

namespace quimbaro::comprobador {

// One move of a script, with the wait before its first key.
struct Paso {
    Accion a;
    uint64_t espera_antes; // from the previous key (or the start) to this move's first key
};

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

void explorar(Motor& b, Grafo& gr, std::size_t max_estados);
std::optional<std::vector<Paso>> con_balas(Motor& b, const Grafo& gr, std::size_t max_estados);

// The script of some moves, in the headless script format.
std::string escribir_guion(const std::vector<Paso>& pasos);

} // namespace quimbaro::comprobador
