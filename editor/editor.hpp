// The stage editor: an 80 x 50 text screen on which the author draws a stage cell by cell,
// saves it as a stage file the game plays, loads one back or clears it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc.hpp"
#include "stage/formato.hpp"

namespace brevanto {

class Vivo; // the live verdict (vivo.hpp)

// Screen rows of the editor's layout.
inline constexpr int kFilaAyuda = 25;    // first row of the help text
inline constexpr int kFilaMenu = 36;     // "Menú: ", where the menu waits
inline constexpr int kFilaCarga = 43;    // load prompt
inline constexpr int kFilaPregunta = 44; // save prompt, load confirmation
inline constexpr int kFilaConfirma = 45; // save confirmation
inline constexpr int kFilaProgreso = 46; // save percentage
inline constexpr int kFilaAviso = 47;    // failure messages
inline constexpr int kFilaEstado = 49;   // state of the cell under the cursor

inline constexpr int kCeldas = stage::kCols * stage::kFileRows; // 1840

// The whole state of the editor program; it lives for the whole run.
struct Brevanto {
    explicit Brevanto(plat::Pc& p) : pc(p) {}
    plat::Pc& pc;

    uint8_t A[stage::kEditorCols + 1][stage::kEditorRows + 1]{}; // [x][y], x 1..81, y 1..24
    uint8_t X = 1, Y = 1;                                        // cursor: column 1..80, row 1..23
    uint8_t C = 0;                                               // last key read by MOVER and MENU
    uint16_t SALVA = 0; // menu choice 1..5, 0 while the menu waits
    int32_t T = 0;      // NUEVO's cell counter; the load's position in its row
    int32_t TT = 0;     // the load's row
    uint8_t CH = 0;     // character just loaded
    std::string S;      // stage number as typed
    uint8_t C1 = 0;     // confirmation key
    std::string LIN;    // digits of the row being saved
    int16_t X1 = 0, Y1 = 0;
    double S1 = 0;    // save percentage before rounding
    plat::TextFile F; // the stage file being saved or loaded

    int aviso = 0; // length of the failure message on row 47, 0 when none is shown

    Vivo* vivo = nullptr; // the live verdict beside the screen, when one is shown
};

// The editor start: 50-row screen, help text, empty grid, cursor at the top left.
void INICIO(Brevanto& b);
// Cursor editing until ESC.
void MOVER(Brevanto& b);
// Waits for a menu key; leaves the choice in SALVA and the key in C.
void MENU(Brevanto& b);
// Empties the stage on screen and in A.
void NUEVO(Brevanto& b);
// Saves the stage under a typed number.
void SALVADOR(Brevanto& b);
// Loads a stage by a typed number.
void RECUPERAR(Brevanto& b);
// The whole editor program; returns its exit code.
int PROGRAMA(Brevanto& b);

} // namespace brevanto
