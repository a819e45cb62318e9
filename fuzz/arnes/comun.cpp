/*
 * Gives the harnesses their shared pieces: cutting the input into parts, feeding keys to the
 * emulated PC, and testing the state of screen and game. The key source doubles as the watchdog,
 * since each wait it serves first runs the harness's own check and then counts against a budget.
 * The checks return the first broken rule as text, and an empty string when nothing is wrong.
 */
#include <string>

#include "fuzz/arnes/arnes.hpp"
#include "game/play/juego.hpp"

namespace arnes {

// At most max - 1 cuts are made, so the last part keeps any further separators. The result holds
// at least one part, even for empty input, which lets callers index p[0] unasked. The views point
// into data and must not outlive it.
std::vector<std::string_view> partes(Entrada data, std::size_t max) {
    std::string_view s(reinterpret_cast<const char*>(data.data()), data.size());
    std::vector<std::string_view> out;
    while (out.size() + 1 < max) {
        std::size_t p = s.find(kSeparador);
        if (p == std::string_view::npos) break;
        out.push_back(s.substr(0, p));
        s.remove_prefix(p + kSeparador.size());
    }
    out.push_back(s);
    return out;
}

// Byte 0xFF is used up without giving a key, while 0x00 makes the next byte an extended key: 0x00
// 0x48 pushes kExtended | 0x48.
bool Teclas::dar(plat::Pc& pc) {
    while (pos < bytes.size()) {
        auto b = static_cast<uint8_t>(bytes[pos++]);
        if (b == 0xFF) return false;
        if (b == 0x00) {
            if (pos >= bytes.size()) return false;
            return pc.push_key(
                static_cast<uint16_t>(plat::kExtended | static_cast<uint8_t>(bytes[pos++])));
        }
        return pc.push_key(b);
    }
    return false;
}

void Teclas::on_wait(plat::Pc& pc, plat::Wait w) {
    // Keeps the first failure only, and runs before the budget test so that the last wait is
    // checked too.
    if (revisar && fallo.empty()) fallo = revisar(estado);
    if (++esperas > presupuesto) throw plat::RunEnd{0};
    if (w == plat::Wait::Delay || pc.key_waiting()) return;
    if (w == plat::Wait::KeyPoll && pos >= bytes.size()) {
        // No more keys: the player has walked away. Give the program a little while, then
        // end the run, so a program that only waits is not taken for one that hangs.
        esperas += 100;
        return;
    }
    dar(pc);
}

void Teclas::need_key(plat::Pc& pc) {
    // A 0xFF makes dar return false, so the loop goes on to the next byte; it can leave a poll
    // empty but cannot answer a blocking read.
    while (pos < bytes.size())
        if (dar(pc)) return;
    throw plat::RunEnd{0};
}

std::string revisar_pantalla(const plat::Pc& pc, bool filas) {
    if (pc.rows != 25 && pc.rows != 50) return "screen height " + std::to_string(pc.rows);
    if (pc.wx1 < 1 || pc.wy1 < 1 || pc.wx2 > plat::kCols || pc.wy2 > pc.rows || pc.wx1 > pc.wx2 ||
        pc.wy1 > pc.wy2)
        return "window outside the screen";
    if (pc.cx < pc.wx1 || pc.cx > pc.wx2 || pc.cy < pc.wy1 || pc.cy > pc.wy2)
        return "cursor outside the window at " + std::to_string(pc.cx) + "," +
               std::to_string(pc.cy);
    if (filas)
        for (int y = pc.rows + 1; y <= plat::kMaxRows; ++y)
            for (int x = 1; x <= plat::kCols; ++x)
                if (!(pc.cell(x, y) == plat::Cell{}))
                    return "screen cell " + std::to_string(x) + "," + std::to_string(y) +
                           " below the screen written";
    return "";
}

// Must run before revisar_juego, which takes any other value in row 0 or column 0 for a stray
// write.
void marcar(quimbaro::Juego& g) {
    for (int x = 0; x <= quimbaro::kCols; ++x) g.Q[x][0] = kMarca;
    for (int y = 0; y <= quimbaro::kRows; ++y) g.Q[0][y] = kMarca;
}

std::string revisar_juego(const quimbaro::Juego& g, bool balas, bool celdas) {
    using namespace quimbaro;
    auto en = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
    // Column kCols + 1 is accepted only while F is negative.
    if (!en(g.Y, 1, kRows) || !en(g.X, 1, kCols + 1) || (g.X > kCols && g.F >= 0))
        return "figure at " + std::to_string(g.X) + "," + std::to_string(g.Y) + " with F " +
               std::to_string(g.F);
    // Tested before the loop below, which uses Z3 as its bound for indexing Z1 and Z2.
    if (!en(g.Z3, 0, kMaxCanones)) return "cannon count " + std::to_string(g.Z3);
    // A ball starts left of its cannon (column 0 for a cannon in column 1, which never flies).
    for (int i = 1; balas && i <= g.Z3; ++i)
        if (!en(g.Z1[i], 0, kCols - 1) || !en(g.Z2[i], 1, kRows))
            return "ball " + std::to_string(i) + " at " + std::to_string(g.Z1[i]) + "," +
                   std::to_string(g.Z2[i]);
    for (int x = 0; x <= kCols; ++x)
        if (g.Q[x][0] != kMarca) return "row 0 of Q written at column " + std::to_string(x);
    for (int y = 0; y <= kRows; ++y)
        if (g.Q[0][y] != kMarca) return "column 0 of Q written at row " + std::to_string(y);
    if (celdas)
        for (int x = 1; x <= kCols; ++x)
            for (int y = 1; y <= kRows; ++y) switch (g.Q[x][y]) {
                case kVacio:
                case kPared:
                case kInicio:
                case kAgua:
                case kCanon:
                case kTraje:
                case kMisterio:
                case kTrampa: break;
                default:
                    return "unknown code " + std::to_string(g.Q[x][y]) + " in Q at " +
                           std::to_string(x) + "," + std::to_string(y);
                }
    return "";
}

} // namespace arnes
