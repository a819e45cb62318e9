// The stage checker as a library: proves a stage winnable by searching the real play engine
// for a key script that wins it, and replays scripts through the real game. A front-end
// drives a check between keys: it starts one, gives it slices of work, reads its progress
// and, once it is done, its verdict; a new edit cancels it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.hpp"
#include "stage/revision.hpp"

namespace quimbaro::comprobador {

using stage::NotaFormato;

struct Limites {
    std::size_t max_estados = 200000; // engine states the search may try
    int velocidad = 100;              // the game's pace in percent
};

enum class Veredicto : uint8_t {
    EnCurso,   // still working
    Formato,   // the layout has errors: not searched
    Ganada,    // won: a key script and the time it wins at
    SinGanar,  // no win found within the limits
    Imposible, // no win exists, as far as the search can prove
    Cancelada, // cancelled before it was done
};

// Where a failed search got furthest: the column nearest the right edge that the figure
// stood in, and what stops it there. The texts come in the report's English and in the
// author's Spanish (code page 437, as the programs' own texts).
struct Donde {
    bool conocido = false;
    int x = 0, y = 0;      // grid cell, 1-based
    std::string celdas;    // the cell, the cells beside and ahead of it
    std::string obstaculo; // what stops it: every way on kills, or no move takes it on
    std::string texto;     // "furthest reach: column 37, row 22, ...; every way on kills: ..."
    std::string celdas_es; // the same in Spanish
    std::string obstaculo_es;
    std::string texto_es; // "Llega hasta la columna 37, fila 22, ...; todo paso ..."
};

struct Resultado {
    Veredicto veredicto = Veredicto::EnCurso;
    std::vector<NotaFormato> notas; // the layout report, in file order
    std::string guion;              // the winning key script ("" when won before any key)
    double segundos_guion = 0;      // emulated time from the run's start to the win
    int teclas = 0;                 // keys in the script
    std::string motivo;             // why there is no script, in the report's words
    Donde donde;                    // for SinGanar and Imposible
    std::size_t estados = 0;        // engine states tried

    bool ganada() const { return veredicto == Veredicto::Ganada; }
    bool terminada() const { return veredicto != Veredicto::EnCurso; }
};

struct Progreso {
    std::size_t estados = 0; // tried so far
    std::size_t limite = 0;  // the most the search may try
    bool terminada = false;
};

// One check of a stage file's bytes (kept inside: the caller's may change meanwhile). Each
// call to trabajar does a bounded slice of the work and returns; none ever waits.
class Comprobacion {
  public:
    explicit Comprobacion(std::string_view datos, const Limites& limites = {});
    ~Comprobacion();
    Comprobacion(const Comprobacion&) = delete;
    Comprobacion& operator=(const Comprobacion&) = delete;

    // At most about `estados` engine states of work (at least one). True once done.
    bool trabajar(std::size_t estados = 256);
    // Works until done.
    const Resultado& terminar();
    Progreso progreso() const;
    // Stops it; the verdict becomes Cancelada unless it was done already.
    void cancelar();
    bool terminada() const;
    // Valid once terminada(); before that its verdict is EnCurso.
    const Resultado& resultado() const;

    struct Estado;

  private:
    std::unique_ptr<Estado> e_;
};

// The end of one run of a key script through the real game (stage as a one-stage
// campaign, mystery cells drawn from the seed), with the library's own scripted keyboard.
struct Repeticion {
    uint64_t semilla = 0;
    bool gano = false;
    double segundos = 0; // emulated time of the end
    std::string detalle; // how it ended, for the report ("won at 12.30 s", "fell at ...")
};
Repeticion repetir(std::string_view datos, std::string_view guion, uint64_t semilla,
                   int velocidad = 100);

// Plays a script on a stage from its start, as the checker and its replays do, in the
// front-end attached to pc (pc.fe), which keeps the game's pace and shows it: the script
// gives the keys; keys typed meanwhile are dropped, but ESC ends the show. Leaves pc's
// front-end and files as they were.
Repeticion mostrar(plat::Pc& pc, std::string_view datos, std::string_view guion);

} // namespace quimbaro::comprobador
