// The intro: a walk among pillars and corner posts, seen in perspective on the pixel screen.
#include <cmath>

#include "game/shell/arranque.hpp"

namespace quimbaro {

using namespace plat;

namespace {

constexpr int kPilares = 40;  // objects 1..40 are pillars (circles)
constexpr int kObjetos = 44;  // 41..44 are the corner posts (vertical lines)
constexpr int kCentroX = 320; // the screen's centre column
constexpr int kHorizonte = 240;
constexpr double kDosPi = 6.283185307179586477;
constexpr double kGrado = 57.29578; // the walk's own degrees-to-radians divisor
constexpr double kRadioMax = 32767; // RAD is 16 bits

int16_t radio(double dist) {
    double r = 1000.0 / dist;
    // A viewer almost on an object would overflow the 16-bit radius.
    if (!(r < kRadioMax)) return static_cast<int16_t>(kRadioMax);
    return static_cast<int16_t>(r);
}

int columna(double pant) {
    return static_cast<int>(pant) + kCentroX;
}

void forma(Pc& pc, int num, int x, int r) {
    if (num <= kPilares)
        pc.CIRCLE(x, kHorizonte, r);
    else
        pc.LINE(x, kHorizonte - r, x, kHorizonte + r);
}

// Bearing of an object relative to the heading, positive to the right of the centre.
double rumbo(const Juego& g, int num) {
    double ox = g.MALO1[num], oy = g.MALO2[num];
    if (ox > g.POSX && oy > g.POSY) return g.ANG - g.DIR2;
    if (ox < g.POSX && oy > g.POSY) return -((180 - g.ANG) - g.DIR2);
    if (ox > g.POSX && oy < g.POSY) return g.ANG + g.DIR2;
    if (ox < g.POSX && oy < g.POSY) return (g.ANG - g.DIR2) - 180;
    // Level with the viewer on an axis: no quadrant fits, so take the exact geometric
    // bearing instead of whatever the previous object left behind.
    double v = g.ANG - std::atan2(oy - g.POSY, ox - g.POSX) * 360.0 / kDosPi;
    while (v > 180) v -= 360;
    while (v <= -180) v += 360;
    return v;
}

} // namespace

void CAMPO(Juego& g) {
    Pc& pc = g.pc;
    g.MAL1 = 9; // the VGA driver
    g.MAL2 = 2; // its 640 x 480 16-colour mode
    pc.INITGRAPH();
    pc.RANDOMIZE();
    for (g.NUM = 1; g.NUM <= kObjetos; ++g.NUM) {
        if (g.NUM <= kPilares) {
            g.MALO1[g.NUM] = static_cast<int16_t>(pc.RANDOM(960) + 1);
            g.MALO2[g.NUM] = static_cast<int16_t>(pc.RANDOM(1280) + 1);
        }
        g.PANT[g.NUM] = 1.0;
        g.DIST[g.NUM] = 1.0;
    }
    g.MALO1[41] = 1, g.MALO2[41] = 1;
    g.MALO1[42] = 960, g.MALO2[42] = 1;
    g.MALO1[43] = 960, g.MALO2[43] = 1280;
    g.MALO1[44] = 1, g.MALO2[44] = 1280;
    g.POSX = 100;
    g.POSY = 100;
    g.ANG = 0;
}

void VISTA(Juego& g) {
    Pc& pc = g.pc;
    for (g.NUM = 1; g.NUM <= kObjetos; ++g.NUM) {
        const int n = g.NUM;
        pc.SETCOLOR(0);
        forma(pc, n, columna(g.PANT[n]), radio(g.DIST[n]));

        g.DIF1 = g.MALO1[n] - g.POSX;
        if (g.DIF1 == 0) g.DIF1 = 1;
        g.DIF2 = g.MALO2[n] - g.POSY;
        g.DIST[n] = std::sqrt(g.DIF1 * g.DIF1 + g.DIF2 * g.DIF2);
        g.DIR1 = (std::fabs(g.DIF2) / g.DIST[n]) / (std::fabs(g.DIF1) / g.DIST[n]);
        g.DIR2 = std::fabs(std::atan(g.DIR1) * 360) / kDosPi;
        g.ANGV = rumbo(g, n);
        if (g.ANGV > 180) g.ANGV -= 360;
        if (g.ANGV < -180) g.ANGV += 360;
        g.PANT[n] = g.ANGV == 0 ? 0.0 : 320 / (60 / g.ANGV);
        g.RAD[n] = radio(g.DIST[n]);

        const int x = columna(g.PANT[n]);
        pc.SETCOLOR(1);
        if (n <= kPilares) pc.CIRCLE(x, kHorizonte, g.RAD[n]);
        pc.SETCOLOR(4);
        if (n > kPilares) pc.LINE(x, kHorizonte - g.RAD[n], x, g.RAD[n] + kHorizonte);

        // The track: a half-scale map with the field's y across and its x down.
        pc.PUTPIXEL(static_cast<int>(g.POSY) / 2, static_cast<int>(g.POSX) / 2, 2);
    }
}

void ANDAR(Juego& g) {
    Pc& pc = g.pc;
    g.G = 64; // no rule acts on it
    for (g.TEC = 1; g.TEC <= 2; ++g.TEC) {
        if (pc.KEYPRESSED()) g.G = pc.READKEY();
        // The second pass waits, so every frame shows until a key comes.
        if (g.TEC == 2 && !pc.KEYPRESSED()) g.G = pc.READKEY();
        if (g.G == 'H') {
            g.POSX += std::cos(g.ANG / kGrado) * 1;
            g.POSY += std::cos((90 - g.ANG) / kGrado) * 1;
        }
        if (g.G == 'K') g.ANG += 1;
        if (g.ANG < -180) g.ANG = 179;
        if (g.G == 'M') g.ANG -= 1;
        if (g.ANG > 180) g.ANG = -179;
        if (g.G == 'P') {
            g.POSX -= std::cos(g.ANG / kGrado) * 1;
            g.POSY -= std::cos((90 - g.ANG) / kGrado) * 1;
        }
        if (g.POSY < 1) g.POSY += 1;
        if (g.POSX < 1) g.POSX += 1;
        if (g.POSY > 1279) g.POSY -= 1;
        if (g.POSX > 959) g.POSX -= 1;
    }
}

void INTRO(Juego& g) {
    CAMPO(g);
    do {
        VISTA(g);
        ANDAR(g);
    } while (g.G != ' ');
    g.pc.CLOSEGRAPH();
}

} // namespace quimbaro
