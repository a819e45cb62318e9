// The two searches, each done a slice at a time: every state the moves reach without
// cannonballs, breadth first, which proves a stage winnable or not; then a best-first search
// with the balls flying, guided by the first one's distances to a win, which finds the
// timing that dodges them. Both note the state furthest to the right they reached.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <queue>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "checker/motor.hpp"

namespace quimbaro::comprobador {

// One move of a script, with the wait before its first key.
struct Paso {
    Accion a;
    uint64_t espera_antes; // from the previous key (or the start) to this move's first key
};

// The script of some moves, in the headless script format.
std::string escribir_guion(const std::vector<Paso>& pasos);

// A state the search reached, with what it takes to go on from it.
struct Alcanzado {
    Foto f;
    uint64_t t_ultima = 0; // time of the last key
    uint64_t t_lista = 0;  // earliest time of the next key
};

class Busqueda {
  public:
    Busqueda(Motor& motor, std::size_t max_estados) : b_(motor), max_(max_estados) {}

    enum class Estado { Explorando, ConBalas, Ganada, SinSalida, SinTiempo, Agotada };
    // Works until the motor has tried `hasta` states in all, or the search is over.
    Estado trabajar(std::size_t hasta);
    Estado estado() const { return estado_; }

    // Once Ganada: the moves of the winning script.
    const std::vector<Paso>& pasos() const { return pasos_; }
    // The state furthest to the right: of the search with balls once it ran, else of the
    // one without.
    const Alcanzado& lejano() const { return con_balas_ ? lejano2_ : lejano1_; }
    bool con_balas() const { return con_balas_; }

  private:
    // A state as a node keeps it: the grid, which few moves change, once in a table, and the
    // rest of what the tick changes as bytes.
    static constexpr std::size_t kCola = sizeof(Momento) - offsetof(Momento, X);
    struct Compacta {
        uint32_t rejilla = 0;
        std::array<unsigned char, kCola> cola{};
        uint64_t reloj = 0;
    };
    struct Nodo {
        Compacta f;
        uint64_t t_ultima, t_lista;
        int padre;
        Paso paso;
        int hechos = 0; // moves so far (search with balls)
    };
    static constexpr int kGana = -2;

    Motor& b_;
    std::size_t max_;
    Estado estado_ = Estado::Explorando;
    std::vector<Paso> pasos_;

    // Without balls.
    bool empezado_ = false;
    std::vector<Nodo> nodos_;
    std::size_t i_ = 0; // next node to expand
    bool ganable_ = false;
    std::vector<int> distancia_; // moves to a win, for every node from which one is known
    // Transitions: node, move -> node; kGana for a win, -1 for a death or a forbidden cell.
    std::vector<std::array<int, kNumAcciones>> salto_;
    std::unordered_map<uint64_t, int> vistos_;
    std::unordered_map<uint64_t, int> por_figura_; // figure fingerprint -> node
    Alcanzado lejano1_;

    // With balls.
    bool con_balas_ = false;
    std::size_t tope2_ = 0;
    std::vector<Nodo> nodos2_;
    // Estimate, time, node, index of the delay to try next: longer delays are tried lazily.
    using Entrada = std::tuple<int, uint64_t, int, std::size_t>;
    std::priority_queue<Entrada, std::vector<Entrada>, std::greater<>> abiertos_;
    std::unordered_map<uint64_t, int> vistos2_;
    Alcanzado lejano2_;

    std::vector<std::array<int8_t, sizeof(Momento::Q)>> rejillas_;
    std::unordered_map<uint64_t, std::vector<uint32_t>> por_rejilla_;
    Compacta compactar(const Foto& f);
    Foto expandir(const Compacta& c) const;

    void explorar_uno();
    void distancias();
    void empezar_con_balas();
    bool con_balas_uno(); // true when it won
    int nodo_sin_balas(const Foto& f) const;
    int distancia(const Foto& f) const;
    static void notar(Alcanzado& a, const Foto& f, const Nodo& n);
};

} // namespace quimbaro::comprobador
