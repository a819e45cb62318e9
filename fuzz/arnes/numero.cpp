// The number reader: the text reader used for the password and the count, the file reader
// of "etapa1.dat", which must agree with it on the first word, and the password typed with
// the input as its keys.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/arnes/arnes.hpp"
#include "game/play/claves.hpp"
#include "game/play/juego.hpp"

namespace arnes {

namespace {

bool blanco(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string mostrar(double v) {
    return std::to_string(v);
}

// The same value, or both not numbers (which the reader must never give).
bool igual(double a, double b) {
    return a == b;
}

// The password prompt with s typed and Enter: it always ends the run at column 80 and moves
// to the stage before the chosen one, or before the current one (5) when nothing matched.
std::string clave(const std::string& s) {
    Teclas fe;
    // Two Enters: a 0 at the end of s (an extended key's first byte) takes the first.
    const std::string teclas = s + "\r\r";
    fe.bytes = teclas;
    plat::Pc pc;
    pc.fe = &fe;
    quimbaro::Juego g(pc);
    g.AA = 5;
    g.G = 'c';
    try {
        quimbaro::CLAVE(g);
    } catch (const plat::RunEnd&) {
        return "the password waited for a key after Enter";
    }
    if (!std::isfinite(g.C2)) return "the password read " + mostrar(g.C2);
    if (g.X != quimbaro::kCols) return "the password left the figure at " + std::to_string(g.X);
    // Typed without Enter, Backspace or extended keys, the line is the input (its first
    // 255 characters) and the number is the text reader's.
    if (s.find_first_of(std::string("\r\b\0\xff", 4)) == std::string::npos) {
        const double v = plat::parse_number(s.substr(0, 255));
        if (!igual(g.C2, v)) return "the password read " + mostrar(g.C2) + ", not " + mostrar(v);
        const int k = quimbaro::etapa_de_clave(v);
        if (g.AA != (k ? k : 5) - 1) return "the password chose stage " + std::to_string(g.AA + 1);
    } else if (g.AA < 0 || g.AA > quimbaro::kClaves - 1) {
        return "the password chose stage " + std::to_string(g.AA + 1);
    }
    return revisar_pantalla(pc, true);
}

} // namespace

std::string numero(Entrada data) {
    const std::string s(reinterpret_cast<const char*>(data.data()), data.size());
    const double v = plat::parse_number(s);
    if (!std::isfinite(v)) return "not a finite value: " + mostrar(v);
    // Blanks before the word and anything after a blank that ends it change nothing.
    if (!igual(plat::parse_number(" \t" + s), v)) return "leading blanks changed the value";
    const std::size_t i = s.find_first_not_of(" \t");
    const bool hay_palabra = i != std::string::npos && s[i] != '\r' && s[i] != '\n';
    if (hay_palabra && !igual(plat::parse_number(s + " 9"), v))
        return "a second word changed the value";
    // A sign in front of an unsigned number turns it around.
    if (hay_palabra && s[i] != '+' && s[i] != '-') {
        std::string negado = s;
        negado.insert(i, "-");
        if (!igual(plat::parse_number(negado), -v)) return "a minus sign did not negate";
    }

    // The file reader skips line ends as well as blanks before the number and stops at a
    // Ctrl-Z; on a word it reads whole, it must give what the text reader gives.
    std::vector<std::pair<std::string, std::string_view>> archivos = {{"etapa1.dat", s}};
    plat::NullFrontend fe;
    plat::Pc pc;
    pc.fe = &fe;
    pc.overlay = &archivos;
    plat::TextFile t;
    if (!pc.reset(t, "etapa1.dat")) return "the file in memory did not open";
    const double w = pc.read_number(t);
    pc.skip_line(t);
    pc.skip_line(t);
    pc.close(t);
    if (!std::isfinite(w)) return "the file reader gave " + mostrar(w);
    std::size_t a = 0;
    while (a < s.size() && blanco(s[a])) ++a;
    std::size_t b = a;
    while (b < s.size() && !blanco(s[b])) ++b;
    const std::string palabra = s.substr(a, b - a);
    if (palabra.size() < 64 && s.find('\x1a', 0) >= b) {
        if (!igual(w, plat::parse_number(palabra)))
            return "the file reader gave " + mostrar(w) + " for '" + palabra + "', the text " +
                   "reader " + mostrar(plat::parse_number(palabra));
    }
    return clave(s);
}

} // namespace arnes
