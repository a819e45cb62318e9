// The editor: edit keys, then the load of a stage file, then a save and a load of what was
// saved, which must give back the grid.
//
// Input parts: the stage file (loaded as stage 1), the edit keys (see Teclas; ESC is added
// at their end). The save writes "etapa2.pas" in the current folder.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.hpp"
#include "fuzz/arnes/arnes.hpp"

namespace arnes {

namespace {

using brevanto::Brevanto;

std::string revisar_editor(const Brevanto& b) {
    for (int x = 0; x <= stage::kEditorCols; ++x)
        if (b.A[x][0] != kMarca) return "row 0 of A written at column " + std::to_string(x);
    for (int y = 0; y <= stage::kEditorRows; ++y)
        if (b.A[0][y] != kMarca) return "column 0 of A written at row " + std::to_string(y);
    for (int x = 1; x <= stage::kEditorCols; ++x)
        for (int y = 1; y <= stage::kEditorRows; ++y) switch (b.A[x][y]) {
            case stage::kEdVacio:
            case stage::kEdPared:
            case stage::kEdInicio:
            case stage::kEdAgua:
            case stage::kEdCanon:
            case stage::kEdTraje: break;
            default:
                return "unknown state " + std::to_string(b.A[x][y]) + " in A at " +
                       std::to_string(x) + "," + std::to_string(y);
            }
    if (b.X < 1 || b.X > stage::kCols || b.Y < 1 || b.Y > stage::kFileRows)
        return "cursor cell " + std::to_string(b.X) + "," + std::to_string(b.Y);
    return revisar_pantalla(b.pc, true);
}

std::string revisar_en_marcha(const void* estado) {
    return revisar_pantalla(static_cast<const Brevanto*>(estado)->pc, false);
}

// The stage on screen shows A, cell by cell.
std::string revisar_dibujo(const Brevanto& b) {
    for (int y = 1; y <= stage::kFileRows; ++y)
        for (int x = 1; x <= stage::kCols; ++x)
            if (b.pc.cell(x, y).ch != static_cast<uint8_t>(stage::glifo_editor(b.A[x][y])))
                return "screen cell " + std::to_string(x) + "," + std::to_string(y) +
                       " does not show its state";
    return "";
}

// Types keys into an operation that reads them, then runs it.
template <class Op> void con_teclas(Teclas& fe, const std::string& teclas, Op op) {
    fe.bytes = teclas;
    fe.pos = 0;
    op();
}

} // namespace

std::string editor(Entrada data) {
    auto p = partes(data, 2);
    std::vector<std::pair<std::string, std::string_view>> archivos = {{"etapa1.pas", p[0]}};
    Teclas fe;
    plat::Pc pc;
    pc.fe = &fe;
    pc.overlay = &archivos;
    Brevanto b(pc);
    for (int x = 0; x <= stage::kEditorCols; ++x) b.A[x][0] = kMarca;
    for (int y = 0; y <= stage::kEditorRows; ++y) b.A[0][y] = kMarca;
    fe.revisar = revisar_en_marcha;
    fe.estado = &b;
    std::string f;
    try {
        brevanto::INICIO(b);
        std::string ayuda[18];
        for (int i = 0; i < 18; ++i) ayuda[i] = plat::row_text(pc, brevanto::kFilaAyuda + i);

        std::string edicion(p.size() > 1 ? p[1] : std::string_view());
        edicion.push_back(27);
        con_teclas(fe, edicion, [&] { brevanto::MOVER(b); });
        if (!(f = revisar_editor(b)).empty()) return "editing: " + f;

        con_teclas(fe, "1\rs", [&] { brevanto::RECUPERAR(b); });
        if (!(f = revisar_editor(b)).empty()) return "load: " + f;
        if (!(f = revisar_dibujo(b)).empty()) return "load: " + f;
        for (int i = 0; i < 18; ++i)
            if (plat::row_text(pc, brevanto::kFilaAyuda + i) != ayuda[i])
                return "help row " + std::to_string(brevanto::kFilaAyuda + i) + " overwritten";

        uint8_t cargado[stage::kEditorCols + 1][stage::kEditorRows + 1];
        std::memcpy(cargado, b.A, sizeof cargado);
        con_teclas(fe, "2\rs", [&] { brevanto::SALVADOR(b); });
        if (std::memcmp(cargado, b.A, sizeof cargado) != 0) return "the save changed A";
        if (plat::row_text(pc, brevanto::kFilaAviso).find_first_not_of(' ') != std::string::npos)
            return "the save failed";
        // Row 24 and column 81 never reach the file; the rest must come back as it was.
        brevanto::NUEVO(b);
        con_teclas(fe, "2\rs", [&] { brevanto::RECUPERAR(b); });
        for (int y = 1; y <= stage::kFileRows; ++y)
            for (int x = 1; x <= stage::kCols; ++x)
                if (b.A[x][y] != cargado[x][y])
                    return "cell " + std::to_string(x) + "," + std::to_string(y) +
                           " changed from " + std::to_string(cargado[x][y]) + " to " +
                           std::to_string(b.A[x][y]) + " by a save and a load";
        if (!(f = revisar_editor(b)).empty()) return "reload: " + f;
    } catch (const plat::RunEnd&) {
        return "the editor waited for a key it had been given";
    }
    return fe.fallo;
}

} // namespace arnes
