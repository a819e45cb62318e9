// The layout report of a stage file: what in its bytes the game and the editor would read
// differently, lose or skip, with the line and column where it is.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace stage {

// One layout problem. Line and column are 1-based; column 0 stands for the whole line.
struct NotaFormato {
    bool error = false; // errors make the stage fail; warnings only inform
    int linea = 0;
    int columna = 0;
    std::string texto;    // for the checker's own report
    std::string texto_es; // the same in the editor's words (CP437)
};

// The layout report of a stage file's bytes, in file order.
std::vector<NotaFormato> revisar_formato(std::string_view datos);

// Whether any note is an error.
bool hay_error(const std::vector<NotaFormato>& notas);

} // namespace stage
