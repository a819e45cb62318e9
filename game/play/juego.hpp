// The game program's state: one plain struct of program-wide variables, and the procedures
// of the play engine that work on it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/pc.hpp"
#include "stage/formato.hpp"

namespace quimbaro {

inline constexpr int kCols = 80; // grid columns 1..80
inline constexpr int kRows = 24; // grid rows 1..24
inline constexpr int kMaxStages = 100;
inline constexpr int kMaxJ = 8192; // characters of a stage file kept in J; the rest is not read
inline constexpr int kNameLen = 30;
using stage::kMaxCanones; // cannons that have a ball (Z1, Z2)

// Cell codes of Q, named with the stage format.
using stage::kAgua;
using stage::kCanon;
using stage::kInicio;
using stage::kMisterio;
using stage::kPared;
using stage::kTraje;
using stage::kTrampa;
using stage::kVacio;

// Raised to end the game program with a message (a campaign file that is missing).
struct Fatal {
    std::string message; // UTF-8, shown after the screen is given back
    int code = 1;
};

// Everything a tick changes (the stage run's own procedures, pause and password included):
// a copy of it is a full snapshot of a stage in play, short of the PC's clock and keyboard.
// A variable a tick writes belongs here, not in Juego, so that no snapshot can miss it.
struct Momento {
    // Playfield: Q[x][y], x 1..80, y 1..24; index 0 is never used. Read and write it through
    // q() and setq(), which keep every access inside the grid.
    int8_t Q[kCols + 1][kRows + 1]{};

    int8_t X = 1, Y = 1; // the figure
    uint8_t G = ' ';     // key of the tick
    int16_t F = 0;       // stage status
    int16_t AA = 0;      // current stage (escape and password change it)

    // Cannon list and cannonball timer.
    int16_t Z1[kMaxCanones + 1]{};
    int16_t Z2[kMaxCanones + 1]{};
    int16_t Z3 = 0;
    int32_t Z4 = 0;
    int16_t Z5 = 0;

    // Water and suit.
    int16_t TRAJE = 0;
    int32_t AGUA = 0;
    int16_t PIQUERO = 0;

    // Pause and screensaver.
    int32_t SALV = 0;
    int16_t AA3 = 0, AB3 = 0;
    int16_t A3 = 0, B3 = 0, C3 = 0, D3 = 0;
    int16_t G3 = 0, H3 = 0, I3 = 0, J3 = 0;
    int16_t E3 = 0;
    int16_t MAL1 = 0, MAL2 = 0;
    int16_t K3 = 0;
    int16_t E = 0; // index over J (the pause redraws the stage); also the name counter and
                   // the colour prompt

    // Stage password.
    double C2 = 0;

    bool operator==(const Momento&) const = default;
};

struct Juego : Momento {
    explicit Juego(plat::Pc& p) : pc(p) {}
    plat::Pc& pc;

    Momento& momento() { return *this; }
    const Momento& momento() const { return *this; }

    // Colours of the game (background, figure, walls, water).
    uint8_t CF = 0, CM = 14, CP = 7, CA = 1;

    double VUELTAS = 0; // number of stages as read

    // Stage buffer and loader counters.
    uint8_t J[kMaxJ + 1]{};
    int16_t D = 0; // characters in J; also the colour number of the colour choice
    int16_t R = 0;

    // Campaign.
    std::array<std::string, kMaxStages + 1> AC; // stage file names, 1-based
    std::array<std::string, kMaxStages + 1> P;  // the name bound to each stage file variable
    int16_t ULT = 0;
    int N = 0; // number of stages played: VUELTAS rounded, limited to the names read and 100
    bool sin_clave = false; // one stage played alone: no campaign for a password to jump in

    // Mystery cells' draw.
    int16_t NUM = 0;

    // Colour choice.
    uint8_t H = ' ';
    int16_t CIERTO = 0;

    // Intro.
    int16_t MALO1[100]{}, MALO2[100]{};
    double DIST[100]{}, PANT[100]{};
    int16_t RAD[100]{};
    double POSX = 0, POSY = 0, ANG = 0;
    double DIF1 = 0, DIF2 = 0, DIR1 = 0, DIR2 = 0, ANGV = 0;
    int16_t TEC = 0;

    // External utility.
    std::string PROG, CMD;
};

// Grid access. Columns 0 and 81 and beyond and row 0 read as walls; rows 25 and beyond read
// as empty (a figure there has fallen off the stage). Writes outside the grid are dropped.
inline int8_t q(const Momento& g, int x, int y) {
    if (x < 1 || x > kCols || y < 1) return kPared;
    if (y > kRows) return kVacio;
    return g.Q[x][y];
}
inline void setq(Momento& g, int x, int y, int8_t v) {
    if (x >= 1 && x <= kCols && y >= 1 && y <= kRows) g.Q[x][y] = v;
}

// VUELTAS rounded half to even.
int redondear(double v);

// ---- stage loading (carga.cpp) ----
void LEEARCHIVO(Juego& g);  // P[AA] into J, D
void IMPRIMETAPA(Juego& g); // J onto the screen
void ASIGNAR(Juego& g);     // J into Q, Z3
void MISTERIO(Juego& g);    // mystery cells into trapdoors and walls

// ---- the campaign (etapas.cpp) ----
void ETAPAS(Juego& g); // the stages named in etapas.dat, as many as etapa1.dat counts

// ---- stage run ----
void UNO(Juego& g);   // stage set-up
void JUEGO(Juego& g); // one stage run
void DOS(Juego& g);   // one tick
void CAER(Juego& g);  // the fall
void PERD(Juego& g);  // death screen
void CLAVE(Juego& g); // stage password (key "c")
void PAUSA(Juego& g); // pause and screensaver (key "p")

// ---- cannonballs (balas.cpp) ----
void mover_balas(Juego& g);                            // every ball's flight of one cell
bool tocado_ocho(const Juego& g, int x, int y, int n); // tocado for n >= 8, eight at a time
// Whether one of balls 1..n is at (x, y).
inline bool tocado(const Juego& g, int x, int y, int n) {
    if (n >= 8) return tocado_ocho(g, x, y, n);
    bool t = false;
    for (int i = 1; i <= n; ++i) t |= (g.Z1[i] == x) & (g.Z2[i] == y);
    return t;
}
// One cannonball step. The game takes one at every tick, so it inlines.
inline void BALAS(Juego& g) {
    if (g.Z4 < INT32_MAX) ++g.Z4;
    if (g.Z4 > 2000 && g.Z3 >= 1) mover_balas(g);
    g.Z5 = g.Z3;
    if (g.Z3 >= 1 && tocado(g, g.X, g.Y, g.Z3)) g.F = -3;
}

} // namespace quimbaro
