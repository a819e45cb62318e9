// Harnesses for the readers of outside input: each runs one input through a reader and the
// code behind it and returns the first rule it found broken ("" when every rule held). The
// libFuzzer targets under fuzz/ and the corpus replay under tests/reliability share them.
//
// Inputs with several parts separate them with the line "==" (the bytes "\n==\n").
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.hpp"

namespace quimbaro {
struct Juego;
}

namespace arnes {

using Entrada = std::span<const uint8_t>;

inline constexpr std::string_view kSeparador = "\n==\n";

// The parts of an input, at most max of them (the last one keeps any further separators).
std::vector<std::string_view> partes(Entrada data, std::size_t max);

// Keys from fuzz bytes, handed over whenever the program looks for one: 0xFF is a poll that
// finds no key, 0x00 and the next byte an extended key, any other byte that character. When
// the bytes run out, polls find nothing and a wait for a key ends the run; so does a run
// that has made more platform waits than its budget. Not plat::ScriptedKeys: the input, not
// a clock, decides each wait, and the budget counts waits.
struct Teclas : plat::Frontend {
    std::string_view bytes;
    std::size_t pos = 0;
    long esperas = 0;
    long presupuesto = 200000;
    // Called at every wait; returns a broken rule or "". The first one found is kept.
    std::string (*revisar)(const void* estado) = nullptr;
    const void* estado = nullptr;
    std::string fallo;

    bool dar(plat::Pc& pc);
    void on_time(plat::Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }
    void on_wait(plat::Pc& pc, plat::Wait w) override;
    void need_key(plat::Pc& pc) override;
};

// Rules of the emulated screen: window inside the screen, cursor inside the window; with
// filas, also the rows below the screen's height never written.
std::string revisar_pantalla(const plat::Pc& pc, bool filas);

// Rules of the game's state that hold at every moment: the figure inside the grid (column
// 81 only after a death), the unused row 0 and column 0 of Q never written, the cannon count
// within the list. With balas (once a set-up has built the list), every ball inside the
// grid; with celdas, every code of Q a known one.
std::string revisar_juego(const quimbaro::Juego& g, bool balas, bool celdas);

// What the harnesses put in the unused row 0 and column 0 of Q and of the editor's A before
// a run, so that any write there shows, a 0 included; no cell code or state has this value.
inline constexpr int8_t kMarca = 0x5A;
void marcar(quimbaro::Juego& g);

// The harnesses.
std::string etapa(Entrada data);       // a stage file and keys: load, set-up, ticks
std::string campana(Entrada data);     // "etapas.dat", "etapa1.dat", a stage file and keys
std::string editor(Entrada data);      // a stage file and edit keys: edit, load, save, reload
std::string numero(Entrada data);      // the number reader, in text and from a file
std::string guion(Entrada data);       // the headless front-end's key script
std::string teclado(Entrada data);     // the terminal front-end's key decoder
std::string comprobador(Entrada data); // a stage file through the checker, in slices

} // namespace arnes
