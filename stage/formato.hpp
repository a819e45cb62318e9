// The stage file: 23 lines of 80 digit cells (CR LF after each), shared by the game and the
// editor. These are the digit tables and the two readers, kept inside their grids whatever
// the file holds.
#pragma once
#include <cstdint>
#include <string_view>

namespace stage {

inline constexpr int kCols = 80;
inline constexpr int kFileRows = 23;
inline constexpr int kGameRows = 24;
inline constexpr int kEditorCols = 81;
inline constexpr int kEditorRows = 24;
inline constexpr uint8_t kCtrlZ = 26;
inline constexpr int kMaxCanones = 50; // cannons that have a ball; the rest are cells

// Game cell codes, as the game's grid Q holds them.
enum : int8_t {
    kVacio = 0,
    kPared = 1,
    kInicio = 2,
    kAgua = 3,
    kCanon = 4,
    kTraje = 5,
    kMisterio = 6, // becomes a trapdoor or a wall when the stage starts
    kTrampa = 9,
};

// Game cell code of a stage character, or -1 for a character that stores nothing.
int codigo_juego(uint8_t ch);
// Whether the character ends a row for the game's reader ("0", "4", "5").
bool fin_de_fila(uint8_t ch);

// The game's reader: interprets data as a stream of cells, rows ended by "0", "4", "5" or
// after a row's 80th cell. Q is indexed [x][y] with x 1..80, y 1..24; nothing outside it is
// written; cells that the data does not name keep their codes. Returns the cannon count.
int16_t leer_juego(const uint8_t* data, int n, int8_t (&Q)[kCols + 1][kGameRows + 1]);

// The editor's position-counting reader, one character at a time.
// A lone LF (not after a CR) is a line end of two positions, as CR LF is, so files with LF
// line ends keep their rows; a "0" at position 82 has no cell and empties nothing.
struct CargaEditor {
    int32_t T = 0;  // position in the current row
    int32_t TT = 1; // current row
    int previo = -1;
    // A is indexed [x][y] with x 1..81, y 1..24.
    void aplicar(uint8_t ch, uint8_t (&A)[kEditorCols + 1][kEditorRows + 1]);

  private:
    void posicion(uint8_t ch, uint8_t (&A)[kEditorCols + 1][kEditorRows + 1]);
};

// Editor cell states.
enum : uint8_t {
    kEdVacio = 0,
    kEdPared = 2,
    kEdInicio = 3,
    kEdAgua = 6,
    kEdCanon = 7,
    kEdTraje = 8
};

// The digit that the editor's save writes for a cell state in a column (1..80).
char digito_guardado(uint8_t estado, int columna);
// The editor's glyph (and edit key) of a cell state; ' ' for anything unknown.
char glifo_editor(uint8_t estado);
// The cell state of an edit key, or -1.
int estado_de_tecla(uint8_t key);

} // namespace stage
