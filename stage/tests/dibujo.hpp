// Stages drawn as rows of text, for the tests of the stage format and the checker.
#pragma once
#include <map>
#include <string>

namespace stage::prueba {

// A stage drawn as rows of text: '#' wall, ' ' empty, 'S' start, '~' water, 'o' cannon,
// 't' suit, '?' mystery. Rows not given are empty; a row's 80th cell is written '4' or '5'.
inline std::string etapa(const std::map<int, std::string>& filas) {
    std::string out;
    for (int y = 1; y <= 23; ++y) {
        std::string arte = filas.count(y) ? filas.at(y) : "";
        arte.resize(80, ' ');
        for (int x = 0; x < 80; ++x) {
            char c = arte[static_cast<std::size_t>(x)];
            const bool ultima = x == 79;
            switch (c) {
            case '#': out += ultima ? '5' : '2'; break;
            case 'S': out += '3'; break;
            case '~': out += '6'; break;
            case 'o': out += '7'; break;
            case 't': out += '8'; break;
            case '?': out += '9'; break;
            default: out += ultima ? '4' : '1'; break;
            }
        }
        out += "\r\n";
    }
    return out;
}

// A floor along row 23 and the figure at (3, 22).
inline std::map<int, std::string> llano() {
    return {{22, "  S"}, {23, std::string(80, '#')}};
}

// Where line n (1-based) of a stage file of full rows begins.
inline std::size_t inicio_de_linea(int n) {
    return static_cast<std::size_t>(n - 1) * 82;
}

} // namespace stage::prueba
