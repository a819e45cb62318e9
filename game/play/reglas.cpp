// The eighteen rule blocks of the tick: walking and climbing, the jumps, water and the suit,
// and the falls they start.
#include "game/play/reglas.hpp"

namespace quimbaro {

namespace {

constexpr uint8_t kEspacio = ' ';

int8_t aqui(const Juego& g) {
    return q(g, g.X, g.Y);
}
int8_t derecha(const Juego& g) {
    return q(g, g.X + 1, g.Y);
}
int8_t izquierda(const Juego& g) {
    return q(g, g.X - 1, g.Y);
}
int8_t arriba(const Juego& g) {
    return q(g, g.X, g.Y - 1);
}
int8_t abajo(const Juego& g) {
    return q(g, g.X, g.Y + 1);
}
int8_t abajo_der(const Juego& g) {
    return q(g, g.X + 1, g.Y + 1);
}
int8_t abajo_izq(const Juego& g) {
    return q(g, g.X - 1, g.Y + 1);
}

// A fall that a walk, a climb or a jump started: it kills on any landing but water with the
// suit.
void caida_mortal(Juego& g) {
    g.F = -1;
    CAER(g);
}

// Moves a figure that died of the fall to column 80, which ends the run. True if it did.
bool al_borde_si_cayo(Juego& g) {
    if (g.F != -1) return false;
    g.X = static_cast<int8_t>(kCols);
    return true;
}

// Block 1: in water, swimming, climbing out and sinking.
bool agua(Juego& g) {
    if (aqui(g) != kAgua) return false;
    plat::Pc& pc = g.pc;
    ++g.AGUA;
    pc.GOTOXY(g.X, g.Y);
    pc.TEXTCOLOR(g.CA);
    pc.WRITE(219);
    switch (g.G) {
    case '6':
        if (derecha(g) == kAgua) mover_x(g, 1);
        break;
    case '4':
        if (izquierda(g) == kAgua) mover_x(g, -1);
        break;
    case '2':
        if (abajo(g) == kAgua) g.Y = static_cast<int8_t>(g.Y + 1);
        break;
    case '8':
        if (arriba(g) == kVacio) {
            if (derecha(g) == kPared || izquierda(g) == kPared) {
                pc.GOTOXY(g.X, g.Y);
                pc.TEXTCOLOR(g.CA);
                pc.WRITE(219);
                subir(g);
                g.AGUA = 0;
            }
        } else if (arriba(g) == kAgua) {
            subir(g);
        }
        break;
    default: break;
    }
    pc.TEXTCOLOR(g.CM);
    pc.TEXTBACKGROUND(aqui(g) == kAgua ? g.CA : g.CF);
    pc.GOTOXY(g.X, g.Y);
    pc.WRITE(1);
    pc.TEXTBACKGROUND(g.CF);
    // Only pause and password work from the water.
    if (g.G != 'p' && g.G != 'c') g.G = kEspacio;
    if (abajo(g) != kAgua) g.AGUA = 0;
    if (g.AGUA > 5000) {
        g.AGUA = 0;
        if (abajo(g) == kAgua) {
            pc.TEXTBACKGROUND(g.CA);
            pc.GOTOXY(g.X, g.Y);
            pc.WRITE(' ');
            g.Y = static_cast<int8_t>(g.Y + 1);
            pc.GOTOXY(g.X, g.Y);
            pc.WRITE(1);
        }
    }
    return false;
}

// Blocks 2 and 7: the suit beside the figure is picked up by walking into it.
bool traje(Juego& g, uint8_t tecla, int d) {
    if (g.G != tecla || q(g, g.X + d, g.Y) != kTraje) return false;
    mover_x(g, d);
    setq(g, g.X, g.Y, kVacio);
    g.TRAJE = 1;
    g.G = kEspacio;
    return false;
}

// Blocks 3 and 5: a diagonal step down into water, deadly without the suit.
bool al_agua(Juego& g, uint8_t tecla, int d) {
    if (g.G != tecla || abajo(g) != kAgua || q(g, g.X + d, g.Y) != kVacio ||
        q(g, g.X + d, g.Y + 1) != kAgua)
        return false;
    if (g.TRAJE != 1) g.F = -2;
    g.AGUA = 1;
    mover_x(g, d);
    g.Y = static_cast<int8_t>(g.Y + 1);
    return false;
}

// Block 4: the vertical jump, with its hold of six passes and the wall grab.
bool salto_vertical(Juego& g) {
    if (g.G != '8' || derecha(g) != kVacio || izquierda(g) != kVacio || arriba(g) != kVacio)
        return false;
    plat::Pc& pc = g.pc;
    g.G = kEspacio;
    subir(g);
    dibujar(g);
    uint8_t SOS = 0;
    do {
        ++SOS;
        balas(g, 1100);
        pc.DELAY(500);
        if (pc.KEYPRESSED()) {
            g.G = pc.READKEY();
            if ((g.G == '6' && derecha(g) == kPared) || (g.G == '4' && izquierda(g) == kPared))
                SOS = 254;
        }
    } while (SOS <= 5);
    if (SOS < 250) {
        borrar(g);
        g.Y = static_cast<int8_t>(g.Y + 1);
        dibujar(g);
    }
    // The key read last is acted on from the landing cell by the later blocks.
    if (g.G != kEspacio && SOS < 250) borrar(g);
    if (SOS > 250) g.G = kEspacio;
    return false;
}

// Blocks 6 and 8: a walk of one cell.
bool andar_derecha(Juego& g) {
    if (g.G == '6' && derecha(g) == kVacio) mover_x(g, 1);
    return false;
}

bool andar_izquierda(Juego& g) {
    if (g.G == '4' && izquierda(g) == kVacio && g.X > 1) mover_x(g, -1);
    return false;
}

// Block 9: climb up beside a wall.
bool trepar(Juego& g) {
    if (g.G == '8' && arriba(g) == kVacio && (izquierda(g) | derecha(g)) == 1) subir(g);
    return false;
}

// Block 10: after a step right with nothing under the figure, a drop of one row, then a fall
// if the cell below is still empty.
bool caida_derecha(Juego& g) {
    if (g.G != '6' || abajo_der(g) != kVacio || abajo_izq(g) != kVacio || abajo(g) != kVacio)
        return false;
    bajar(g);
    dibujar(g);
    if (abajo(g) != kVacio) return false;
    g.pc.DELAY(500);
    caida_mortal(g);
    return al_borde_si_cayo(g);
}

// Block 13: the same after a step left; the fall needs all three cells below empty.
bool caida_izquierda(Juego& g) {
    if (g.G != '4' || abajo_izq(g) != kVacio || abajo_der(g) != kVacio || abajo(g) != kVacio)
        return false;
    bajar(g);
    dibujar(g);
    if (abajo(g) != kVacio || abajo_der(g) != kVacio || abajo_izq(g) != kVacio) return false;
    g.pc.DELAY(500);
    caida_mortal(g);
    return al_borde_si_cayo(g);
}

// Blocks 11 and 12: the forward (d = 1) and backward (d = -1) jumps. The forward jump makes
// one cannonball step more after each flight step's delay.
bool salto(Juego& g, uint8_t tecla, int d) {
    if (g.G != tecla || aqui(g) == kAgua) return false;
    plat::Pc& pc = g.pc;
    if (q(g, g.X + d, g.Y - 1) == kVacio && arriba(g) == kVacio) {
        mover_x(g, d);
        subir(g);
        dibujar(g);
        balas(g, 1150);
        pc.DELAY(500);
        if (g.F != -3) {
            for (int paso = 0; paso < 2; ++paso) {
                borrar(g);
                if (q(g, g.X + d, g.Y) == kVacio) mover_x(g, d);
                dibujar(g);
                balas(g, 1150);
                pc.DELAY(500);
                if (d > 0) BALAS(g);
                if (g.F == -3) break;
            }
        }
        balas(g, 1150);
        borrar(g);
        if (q(g, g.X + d, g.Y + 1) == kVacio && q(g, g.X + d, g.Y) == kVacio &&
            abajo(g) == kVacio) {
            if (d < 0) borrar(g);
            mover_x(g, d);
            bajar(g);
        }
    }
    dibujar(g);
    return false;
}

// Block 14: down into the water below with the suit.
bool bajar_al_agua(Juego& g) {
    if (g.G != '2' || abajo(g) != kAgua || g.TRAJE != 1) return false;
    g.Y = static_cast<int8_t>(g.Y + 1);
    g.G = kEspacio;
    return false;
}

// Block 15: climb down; off the lower end of a wall into open space, a deadly fall.
bool descender(Juego& g) {
    if (g.G != '2' || abajo(g) != kVacio) return false;
    bajar(g);
    if (abajo(g) == kVacio && izquierda(g) == kVacio && derecha(g) == kVacio &&
        abajo_izq(g) == kVacio && abajo_der(g) == kVacio)
        caida_mortal(g);
    return false;
}

// Block 16: standing over water with nothing beside: drowning without the suit, stepping into
// a narrow water cell with it.
bool sobre_agua(Juego& g) {
    if (abajo(g) != kAgua || izquierda(g) != kVacio || derecha(g) != kVacio) return false;
    if (g.TRAJE != 1) {
        g.F = -2;
        g.X = static_cast<int8_t>(kCols);
        return true;
    }
    if (abajo_izq(g) == kVacio && abajo_der(g) == kVacio) {
        borrar(g);
        g.Y = static_cast<int8_t>(g.Y + 1);
    }
    return false;
}

// Block 17, one sub-rule per jump key: coming down one row after a jump, and falling on.
bool bajada(Juego& g, uint8_t tecla) {
    if (g.G != tecla || abajo(g) != kVacio) return false;
    plat::Pc& pc = g.pc;
    pc.TEXTCOLOR(g.CM);
    pc.GOTOXY(g.X, g.Y);
    pc.DELAY(500);
    pc.WRITE(' ');
    bajar(g);
    if (abajo(g) == kVacio) {
        caida_mortal(g);
        if (al_borde_si_cayo(g)) return true;
    }
    if (abajo(g) == kAgua) {
        if (g.TRAJE == 0) g.F = -2;
        if (g.TRAJE == 1) CAER(g);
    }
    return false;
}

// Block 18: over water with nothing beside and no wall diagonally below, a fall into it.
bool caer_al_agua(Juego& g) {
    if (abajo(g) == kAgua && izquierda(g) == kVacio && derecha(g) == kVacio &&
        abajo_der(g) != kPared && abajo_izq(g) != kPared)
        CAER(g);
    return false;
}

} // namespace

bool reglas(Juego& g) {
    // With G blank only the blocks that ask for no key can act: every other block starts by
    // asking for its key, and none of these three gives G a key.
    if (g.G == kEspacio) return agua(g) || sobre_agua(g) || caer_al_agua(g);
    return agua(g)                // 1
           || traje(g, '6', 1)    // 2
           || al_agua(g, '6', 1)  // 3
           || salto_vertical(g)   // 4
           || al_agua(g, '4', -1) // 5
           || andar_derecha(g)    // 6
           || traje(g, '4', -1)   // 7
           || andar_izquierda(g)  // 8
           || trepar(g)           // 9
           || caida_derecha(g)    // 10
           || salto(g, '9', 1)    // 11
           || salto(g, '7', -1)   // 12
           || caida_izquierda(g)  // 13
           || bajar_al_agua(g)    // 14
           || descender(g)        // 15
           || sobre_agua(g)       // 16
           || bajada(g, '7')      // 17, backward jump
           || bajada(g, '9')      // 17, forward jump
           || caer_al_agua(g);    // 18
}

} // namespace quimbaro
