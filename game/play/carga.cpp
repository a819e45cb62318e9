// Reading, drawing and building a stage.
#include <cmath>

#include "game/play/juego.hpp"
#include "platform/cp437.hpp"
#include "platform/escape.hpp"
#include "stage/formato.hpp"

namespace quimbaro {

using namespace plat;

int redondear(double v) {
    // NaN is the only value unequal to itself; it becomes 0 here, since the clamp below would not
    // reliably catch it.
    if (!(v == v)) return 0;
    // Clamping to the 16-bit range first keeps the cast to int defined for huge or infinite
    // counts; 2.5 then gives 2 and 3.5 gives 4.
    v = std::fmax(-32768.0, std::fmin(32767.0, v));
    return static_cast<int>(std::nearbyint(v)); // the default rounding sends halves to even
}

// A stage number outside 1..kMaxStages falls back to the name in P[0]. The screensaver calls this
// again in mid-stage, so D restarts at 0.
void LEEARCHIVO(Juego& g) {
    Pc& pc = g.pc;
    g.D = 0;
    TextFile t;
    const std::string& nombre = (g.AA >= 1 && g.AA <= kMaxStages) ? g.P[g.AA] : g.P[0];
    if (!pc.reset(t, nombre))
        throw Fatal{"No se pudo abrir el archivo de etapa \"" + escaped_name(nombre) + "\"."};
    // D is raised before the store, so J fills from index 1 and the last write lands on J[kMaxJ],
    // its final element.
    while (!pc.eof(t) && g.D < kMaxJ) {
        ++g.D;
        g.J[g.D] = static_cast<uint8_t>(pc.read_char(t));
    }
    // The flag is kept so that the file is closed before the throw.
    bool fallo = t.failed;
    pc.close(t);
    if (fallo) throw Fatal{"No se pudo leer el archivo de etapa \"" + escaped_name(nombre) + "\"."};
    pc.WRITE(219);
    pc.WRITELN();
}

void IMPRIMETAPA(Juego& g) {
    Pc& pc = g.pc;
    pc.GOTOXY(1, 1);
    for (g.E = 1; g.E <= g.D; ++g.E) {
        switch (g.J[g.E]) {
        case '0':
            pc.TEXTCOLOR(g.CF);
            // One '0' stands for a whole row of 80 cells; the other codes write at most one.
            for (int i = 0; i < 80; ++i) pc.WRITE(219);
            break;
        case '1':
        case '4':
            pc.TEXTCOLOR(g.CF);
            pc.WRITE(219);
            break;
        case '2':
        case '5':
            pc.TEXTCOLOR(g.CP);
            pc.WRITE(219);
            break;
        case '3':
            // With K3 at 0 the start cell shows the figure. The screensaver sets K3 to 3 for its
            // redraw, so the cell gets a background block and the figure is drawn at X, Y instead.
            if (g.K3 < 1) {
                pc.TEXTCOLOR(g.CM);
                pc.WRITE(1);
            } else if (g.K3 > 1) {
                pc.TEXTCOLOR(g.CF);
                pc.WRITE(219);
            }
            break;
        case '6':
            pc.TEXTCOLOR(g.CA);
            pc.WRITE(219);
            break;
        case '7':
            pc.TEXTCOLOR(g.CP);
            pc.WRITE('o');
            break;
        case '8':
            pc.TEXTCOLOR(g.CP);
            pc.WRITE('t');
            break;
        case '9':
            pc.TEXTCOLOR(g.CP);
            pc.WRITE('?');
            break;
        default: break;
        }
    }
}

void ASIGNAR(Juego& g) {
    int16_t canones = stage::leer_juego(&g.J[1], g.D, g.Q);
    // Cannons beyond the list's room are cells without a ball.
    g.Z3 = canones > kMaxCanones ? static_cast<int16_t>(kMaxCanones) : canones;
    g.E = static_cast<int16_t>(g.D + 1);
}

void MISTERIO(Juego& g) {
    g.pc.RANDOMIZE();
    for (int y = 1; y <= kRows; ++y)
        for (int x = 1; x <= kCols; ++x)
            if (g.Q[x][y] == kMisterio) {
                // RANDOM(5) yields 0..4, so one mystery cell in five on average becomes a
                // trapdoor.
                g.NUM = static_cast<int16_t>(g.pc.RANDOM(5));
                g.Q[x][y] = g.NUM == 1 ? kTrampa : kPared;
            }
}

} // namespace quimbaro
