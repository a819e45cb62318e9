// The stage password: a number typed in the top row leads to its stage; anything else
// replays the current one.
#include "game/play/claves.hpp"
#include "game/play/juego.hpp"

namespace quimbaro {

void CLAVE(Juego& g) {
    plat::Pc& pc = g.pc;
    pc.GOTOXY(1, 1);
    pc.TEXTCOLOR(g.CF + 1);
    pc.WRITE("Tipee su password: ");
    g.C2 = plat::parse_number(pc.READLN());
    for (int k = 1; k <= kClaves; ++k)
        if (g.C2 == static_cast<double>(kClave[k - 1])) g.AA = static_cast<int16_t>(k);
    g.X = static_cast<int8_t>(kCols);
    g.AA = static_cast<int16_t>(g.AA - 1);
}

} // namespace quimbaro
