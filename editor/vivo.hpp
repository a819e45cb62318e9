// The live verdict: while the author draws, the stage as it stands in the grid (the bytes
// that saving it would write) is checked in slices between keys, and the verdict, with the
// cursor's column and row, is shown beside the editor's screen (Pc::set_status). An edit
// cancels the check under way and starts the next. The editor's own screen never changes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "editor/editor.hpp"

namespace quimbaro::comprobador {
class Comprobacion;
struct Resultado;
} // namespace quimbaro::comprobador

namespace brevanto {

// The bytes that saving the grid writes: 23 lines of 80 digits, each ended by CR LF.
std::string bytes_de_la_etapa(const Brevanto& b);

// The verdict in the editor's words (CP437): "Se puede ganar: 38 s, 27 teclas",
// "Sin salida: ...", and while the check runs "Comprobando la etapa...".
std::string texto_veredicto(const quimbaro::comprobador::Resultado& r);
// The same made to fit the status line: "Sin salida desde 51,22: todo paso adelante mata: ...".
std::string veredicto_corto(const quimbaro::comprobador::Resultado& r);

// The layout check's notes, one a line (CP437): "Error, línea 3, columna 80: ...".
std::string notas_de(const quimbaro::comprobador::Resultado& r);

class Vivo {
  public:
    Vivo();
    ~Vivo();
    Vivo(const Vivo&) = delete;
    Vivo& operator=(const Vivo&) = delete;

    // The grid or the cursor may have changed (a key was read, a stage loaded).
    void tocado() { tocado_ = true; }
    // One slice between keys: a changed grid starts a new check, a check under way gets a
    // bounded slice of work (and its emulated time, so a front-end keeps its pace), and the
    // status line follows. Never waits. With the verdict in and nothing touched, it is called
    // at every poll for nothing: that much inlines.
    void paso(Brevanto& b) {
        if (tocado_ || en_curso_) avanzar(b);
    }
    // Whether paso has nothing to do until the next tocado.
    bool quieto() const { return !tocado_ && !en_curso_; }
    // Whether a check is under way.
    bool ocupado() const;

    // Engine states of work in one slice, and the emulated time it takes.
    static constexpr std::size_t kEstadosPorPaso = 256;
    static constexpr uint64_t kNsPorPaso = 1'000'000;

  private:
    void avanzar(Brevanto& b);
    void mostrar(Brevanto& b);

    bool tocado_ = true;
    bool en_curso_ = false; // ocupado(), as the last slice left it
    std::string bytes_;
    std::unique_ptr<quimbaro::comprobador::Comprobacion> c_;
    std::string veredicto_, corto_, detalles_; // for the title, the status line, the panel
    int x_ = 0, y_ = 0;
};

} // namespace brevanto
