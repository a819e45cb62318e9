// quimbaro --check: the checker's command line. Reads the stage files, checks them side by
// side with the checker library and reports on each.
#pragma once
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/comprobador.hpp"

namespace quimbaro {

using comprobador::Repeticion;
using stage::NotaFormato;
using stage::revisar_formato;

struct OpcionesComprobar {
    int semillas = 4;                 // replays of the solution, seeds 1..semillas
    std::size_t max_estados = 200000; // search budget, engine states tried
    std::optional<uint64_t> semilla;  // replay with this seed alone instead (--seed)
    int velocidad = 100;              // the game's pace in percent (--speed)
};

struct Informe {
    std::vector<NotaFormato> notas;
    bool error_formato = false;
    std::optional<std::string> guion; // a winning key script, in the headless script format
                                      // ("" when the stage is won before any key)
    std::string motivo;               // why there is none
    std::size_t estados = 0;          // engine states the search tried
    double segundos_guion = 0;        // emulated time at which the script wins
    std::vector<Repeticion> repeticiones;
    double segundos = 0;              // real time the check took
    comprobador::Resultado resultado; // the checker's own verdict

    bool repeticiones_ganadas() const {
        if (repeticiones.empty()) return false;
        for (const auto& r : repeticiones)
            if (!r.gano) return false;
        return true;
    }
    bool aprobada() const { return !error_formato && guion && repeticiones_ganadas(); }
};

// Checks one stage file's bytes.
Informe comprobar_etapa(std::string_view datos, const OpcionesComprobar& opciones = {});

// With --show (one file only), a stage that passed is to be played with its script in the
// front-end: then muestra gets its bytes and script.
struct Muestra {
    bool pedida = false;
    std::string datos, guion;
};

// One report per file on out; 0 when every stage passed, 1 otherwise.
int comprobar_archivos(const std::vector<std::string>& archivos, std::FILE* out,
                       const OpcionesComprobar& opciones = {}, Muestra* muestra = nullptr);

// quimbaro --check [--seed N] [--speed PERCENT] [--] FILE...: args are those after --check,
// base holds what the options before it asked for. Reports on out; a usage error goes to
// err with exit code 2.
int comprobar_orden(const std::vector<std::string>& args, const OpcionesComprobar& base,
                    std::FILE* out, std::FILE* err, Muestra* muestra = nullptr);

// The usage line of the checker.
inline constexpr const char* kUsoComprobar =
    "quimbaro --check [--show] [--seed N] [--speed PERCENT] [--] FILE...";

} // namespace quimbaro
