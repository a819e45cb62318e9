/*
 * Builds one report twice, in English and in CP437 Spanish, from the state held in an Alcanzado.
 * The first half only reads its grid: the cells around the figure, then the size of a gap, wall or
 * run of mystery cells ahead. The second half plays the rightward moves through Motor::mover, each
 * on its own copy, and words their ends as what stops the figure. Those trials replace the motor's
 * current state and add to its count.
 */
#include "checker/donde.hpp"

#include "platform/cp437.hpp"

namespace quimbaro::comprobador {

using plat::operator""_cp;

namespace {

struct Nombre {
    const char* en;
    std::string_view es; // CP437
};

// The order matters: the bounds come first, so q is asked only about cells inside the grid, and
// es_misterio comes before q because Motor::inicio has written a trapdoor or a wall over each
// mystery cell.
Nombre celda(const Motor& b, const Momento& m, int x, int y) {
    if (x > kCols) return {"the edge", "el borde"_cp};
    if (x < 1 || y < 1) return {"a wall", "pared"_cp};
    if (y > kRows) return {"nothing (the bottom)", "nada (el fondo)"_cp};
    if (b.es_misterio(x, y)) return {"a mystery cell", "celda misteriosa"_cp};
    switch (q(m, x, y)) {
    case kVacio: return {"empty", "vacío"_cp};
    case kPared: return {"a wall", "pared"_cp};
    case kAgua: return {"water", "agua"_cp};
    case kCanon: return {"a cannon", "cañón"_cp};
    case kTraje: return {"the suit", "el traje"_cp};
    case kTrampa: return {"a trapdoor", "trampa"_cp};
    default: return {"a start", "inicio"_cp};
    }
}

// A forbidden end goes by fin alone: mover tests F before it looks for mystery cells, so F is
// still at least 1 then and names no death.
Nombre muerte(Fin fin, int16_t F) {
    if (fin == Fin::Prohibido) return {"steps by a mystery cell", "da con una celda misteriosa"_cp};
    switch (F) {
    case -1: return {"falls", "cae"_cp};
    case -2: return {"drowns", "se ahoga"_cp};
    case -3: return {"is hit by a cannonball", "recibe una bala"_cp};
    default: return {"stops", "se detiene"_cp};
    }
}

std::string teclas(const Accion& a) {
    std::string s(1, static_cast<char>(a.k1));
    if (a.k2) s += std::string(" ") + static_cast<char>(a.k2);
    return s;
}

} // namespace

Donde describir(Motor& b, const Alcanzado& lejano, bool balas) {
    Donde d;
    const Momento& m = lejano.f.m;
    const int x = m.X, y = m.Y;
    d.conocido = true;
    d.x = x;
    d.y = y;
    const bool en_agua = q(m, x, y) == kAgua;
    Nombre pie = celda(b, m, x, y + 1), der = celda(b, m, x + 1, y),
           arr = celda(b, m, x + 1, y - 1), aba = celda(b, m, x + 1, y + 1);
    std::string en = "column " + std::to_string(x) + ", row " + std::to_string(y) +
                     (en_agua ? ", in water"
                      : q(m, x, y + 1) == kVacio && !b.es_misterio(x, y + 1)
                          ? ", over an empty cell"
                          : std::string(", standing on ") + pie.en) +
                     "; to its right " + der.en + ", above that " + arr.en + ", below it " + aba.en;
    std::string es("columna ");
    es += std::to_string(x) + std::string(", fila "_cp) + std::to_string(y);
    es +=
        en_agua ? std::string(", en el agua"_cp) : std::string(", sobre "_cp) + std::string(pie.es);
    es += std::string("; a la derecha "_cp) + std::string(der.es) + std::string(", arriba "_cp) +
          std::string(arr.es) + std::string(", abajo "_cp) + std::string(aba.es);
    // A gap in the floor ahead, or a wall beside, with its size.
    int hueco = 0;
    // Stops at the first cell that is not empty, at a mystery cell or at the right edge. At x = 37
    // with columns 38 to 40 empty, hueco ends at 3 and the range is 38-40.
    while (x + hueco + 1 <= kCols && q(m, x + hueco + 1, y + 1) == kVacio &&
           !b.es_misterio(x + hueco + 1, y + 1) && y + 1 <= kRows)
        ++hueco;
    int muro = 0;
    // Measured upward from the figure's own row: at y = 22, walls in rows 22 to 20 under an open
    // row 19 give 3.
    while (y - muro >= 1 && q(m, x + 1, y - muro) == kPared && !b.es_misterio(x + 1, y - muro))
        ++muro;
    int misterios = 0;
    while (x + misterios + 1 <= kCols && b.es_misterio(x + misterios + 1, y + 1)) ++misterios;
    // At most one remark applies: misterios and hueco both start counting at column x + 1, so one
    // of them is zero, and muro needs a wall where these two need an empty cell.
    if (misterios > 0 && q(m, x + 1, y) == kVacio) {
        std::string cols = std::to_string(x + 1) + "-" + std::to_string(x + misterios);
        en += "; " + std::to_string(misterios) + " mystery cell" + (misterios == 1 ? "" : "s") +
              " in the floor ahead (columns " + cols + ")";
        es += "; " + std::to_string(misterios) +
              std::string(misterios == 1 ? " celda misteriosa"_cp : " celdas misteriosas"_cp) +
              std::string(" adelante (columnas "_cp) + cols + ")";
    } else if (hueco > 0 && q(m, x + 1, y) == kVacio) {
        std::string cols = std::to_string(x + 1) + "-" + std::to_string(x + hueco);
        en += "; a gap of " + std::to_string(hueco) + " cell" + (hueco == 1 ? "" : "s") +
              " in the floor ahead (columns " + cols + ")";
        es += std::string("; un hoyo de "_cp) + std::to_string(hueco) +
              std::string(hueco == 1 ? " celda"_cp : " celdas"_cp) +
              std::string(" adelante (columnas "_cp) + cols + ")";
    } else if (muro > 0) {
        en += "; a wall " + std::to_string(muro) + " cell" + (muro == 1 ? "" : "s") +
              " high to its right";
        es += std::string("; una pared de "_cp) + std::to_string(muro) +
              std::string(muro == 1 ? " celda"_cp : " celdas"_cp) +
              std::string(" de alto a la derecha"_cp);
    }
    // The moves that go right: whether every one of them kills.
    std::string muertes_en, muertes_es;
    int mueren = 0, hacia_adelante = 0, prohibidos = 0;
    for (const Accion& a : kAcciones) {
        const bool adelante = a.k1 == '6' || a.k1 == '9' || a.k2 == '6';
        if (!adelante) continue;
        ++hacia_adelante;
        Foto f = lejano.f;
        uint64_t espera = 0;
        // Tried at one time only, t_lista, so with balls flying the end holds for that timing
        // alone.
        Fin fin = b.mover(f, a, lejano.t_lista, espera, !balas);
        if (fin != Fin::Murio && fin != Fin::Prohibido) continue;
        ++mueren;
        prohibidos += fin == Fin::Prohibido;
        // F must be read before the next pass, whose mover loads another state over it.
        Nombre n = muerte(fin, b.juego().F);
        muertes_en += std::string(mueren > 1 ? ", " : "") + teclas(a) + " " + n.en;
        muertes_es += std::string(mueren > 1 ? ", " : "") + teclas(a) + " " + std::string(n.es);
    }
    if (mueren == hacia_adelante && prohibidos > 0) {
        // The checker counts on no mystery cell: it may be a trapdoor or a wall.
        d.obstaculo = "every way on kills or steps by a mystery cell: " + muertes_en;
        d.obstaculo_es =
            std::string("todo paso adelante mata o pasa junto a una celda misteriosa: "_cp) +
            muertes_es;
    } else if (mueren == hacia_adelante) {
        d.obstaculo = "every way on kills: " + muertes_en;
        d.obstaculo_es = std::string("todo paso adelante mata: "_cp) + muertes_es;
    } else {
        // One rightward move that neither dies nor is forbidden is enough to come here, and the
        // deaths gathered above then stay out of the text.
        d.obstaculo = "no move takes it further";
        d.obstaculo_es = std::string("ningún paso la lleva más allá"_cp);
    }
    d.celdas = en;
    d.celdas_es = es;
    d.texto = "furthest reach: " + en + "; " + d.obstaculo;
    d.texto_es = std::string("Llega hasta la "_cp) + es + "; " + d.obstaculo_es;
    return d;
}

} // namespace quimbaro::comprobador
