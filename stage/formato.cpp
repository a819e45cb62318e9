/*
 * Turns stage digits into grids, and editor states back into digits and glyphs. leer_juego places
 * a cell by how many it has stored in the row: unknown bytes take no column, and a row ends at a
 * row-end digit or at its 80th cell. CargaEditor places cells by counting positions, unknown bytes
 * included, so T, TT and previo must carry over between calls of aplicar and one object reads one
 * file from its first byte. A stray byte can therefore put the same digit in different cells of
 * the two grids.
 */
#include "stage/formato.hpp"

namespace stage {

int codigo_juego(uint8_t ch) {
    switch (ch) {
    case '0':
    case '1':
    case '4': return kVacio;
    case '2':
    case '5': return kPared;
    case '3': return kInicio;
    case '6': return kAgua;
    case '7': return kCanon;
    case '8': return kTraje;
    case '9': return kMisterio;
    default: return -1;
    }
}

bool fin_de_fila(uint8_t ch) {
    return ch == '0' || ch == '4' || ch == '5';
}

int16_t leer_juego(const uint8_t* data, int n, int8_t (&Q)[kCols + 1][kGameRows + 1]) {
    int16_t canones = 0;
    int fila = 1, col = 1;
    for (int i = 0; i < n; ++i) {
        uint8_t ch = data[i];
        int code = codigo_juego(ch);
        if (code < 0) continue;
        bool dentro = fila <= kGameRows;
        if (ch == '0') {
            if (dentro)
                for (int x = 1; x <= kCols; ++x) Q[x][fila] = kVacio;
            ++fila;
            col = 1;
            continue;
        }
        if (dentro) Q[col][fila] = static_cast<int8_t>(code);
        if (ch == '7' && dentro && canones < INT16_MAX) ++canones; // only cannons in the grid
        // A row also ends after its 80th cell, so no cell lands beyond column 80.
        if (fin_de_fila(ch) || col == kCols) {
            ++fila;
            col = 1;
        } else {
            ++col;
        }
        if (fila > kGameRows + 1) fila = kGameRows + 1; // later lines are ignored
    }
    return canones;
}

void CargaEditor::aplicar(uint8_t ch, uint8_t (&A)[kEditorCols + 1][kEditorRows + 1]) {
    // The CR passed first takes position 81 and the LF itself 82, so 80 digits ended by a lone LF
    // still fill the 82 positions of a row.
    if (ch == '\n' && previo != '\r') posicion('\r', A);
    previo = ch;
    // With T at 81 this character becomes position 82, so a '0' goes in as a CR, which is counted
    // but neither empties the row nor pulls T back to 80.
    posicion(ch == '0' && T == kEditorCols ? static_cast<uint8_t>('\r') : ch, A);
}

void CargaEditor::posicion(uint8_t ch, uint8_t (&A)[kEditorCols + 1][kEditorRows + 1]) {
    ++T;
    bool fila_ok = TT >= 1 && TT <= kEditorRows;
    bool celda_ok = fila_ok && T >= 1 && T <= kEditorCols;
    switch (ch) {
    case '0':
        if (fila_ok)
            for (int x = 1; x <= kCols; ++x) A[x][TT] = kEdVacio;
        // From 80, the CR LF after a lone '0' takes positions 81 and 82 and closes the row just as
        // it does after 80 digits.
        T = 80;
        break;
    case '1':
    case '4':
        if (celda_ok) A[T][TT] = kEdVacio;
        break;
    case '2':
    case '5':
        if (celda_ok) A[T][TT] = kEdPared;
        break;
    case '3':
        if (celda_ok) A[T][TT] = kEdInicio;
        break;
    case '6':
        if (celda_ok) A[T][TT] = kEdAgua;
        break;
    case '7':
        if (celda_ok) A[T][TT] = kEdCanon;
        break;
    case '8':
        if (celda_ok) A[T][TT] = kEdTraje;
        break;
    default: break;
    }
    if (T > 81) {
        T = 0;
        if (TT <= kEditorRows) ++TT; // rows beyond the 24th are ignored
    }
}

char digito_guardado(uint8_t estado, int columna) {
    bool ultima = columna == kCols;
    switch (estado) {
    case kEdVacio: return ultima ? '4' : '1';
    case kEdPared: return ultima ? '5' : '2';
    case kEdInicio: return '3';
    case kEdAgua: return '6';
    case kEdCanon: return '7';
    case kEdTraje: return '8';
    // A state outside the table is saved as an empty cell, so the row keeps its 80 digits.
    default: return ultima ? '4' : '1';
    }
}

char glifo_editor(uint8_t estado) {
    switch (estado) {
    case kEdPared: return 'p';
    case kEdInicio: return 'm';
    case kEdAgua: return 'a';
    case kEdCanon: return 'c';
    case kEdTraje: return 't';
    default: return ' ';
    }
}

int estado_de_tecla(uint8_t key) {
    switch (key) {
    case ' ': return kEdVacio;
    case 'p': return kEdPared;
    case 'm': return kEdInicio;
    case 'a': return kEdAgua;
    case 'c': return kEdCanon;
    case 't': return kEdTraje;
    default: return -1;
    }
}

} // namespace stage
