/*
 * Keeps a verdict on the drawn stage up to date and puts the checker's results into words. After a
 * touch, avanzar compares the bytes a save would write with those last checked, and starts a new
 * check only if they differ; otherwise it carries on with the one it has. When a check ends, its
 * result becomes the long verdict, the short one and the notes, which mostrar hands to the screen
 * with the cursor's place. The grid is read only while tocado_ is set, so a change made without
 * calling tocado goes unnoticed.
 */
#include "editor/vivo.hpp"

#include <cmath>
#include <cstdio>

#include "checker/comprobador.hpp"
#include "platform/cp437.hpp"

namespace brevanto {

using plat::operator""_cp;
namespace cmp = quimbaro::comprobador;

std::string bytes_de_la_etapa(const Brevanto& b) {
    std::string s;
    s.reserve(static_cast<std::size_t>(stage::kFileRows) * (stage::kCols + 2));
    for (int y = 1; y <= stage::kFileRows; ++y) {
        // The column is passed along because the digit depends on it: a wall is "5" in column 80
        // and "2" elsewhere.
        for (int x = 1; x <= stage::kCols; ++x) s.push_back(stage::digito_guardado(b.A[x][y], x));
        s += "\r\n";
    }
    return s;
}

namespace {

// How far the figure got and what stops it there, for a verdict without a win.
std::string hasta(const cmp::Donde& d) {
    if (!d.conocido) return "";
    std::string t = d.texto_es;
    if (t.empty())
        return ": llega hasta la columna " + std::to_string(d.x) + ", fila " + std::to_string(d.y);
    // The text continues a sentence after a colon, so a capital A to Z is lowered; an accented
    // first letter stays as it is.
    if (t[0] >= 'A' && t[0] <= 'Z') t[0] = static_cast<char>(t[0] - 'A' + 'a');
    return ": " + t;
}

} // namespace

std::string veredicto_corto(const cmp::Resultado& r) {
    const cmp::Donde& d = r.donde;
    // Only a verdict without a win and with a known place has a short form; the others use the
    // full text.
    if ((r.veredicto != cmp::Veredicto::Imposible && r.veredicto != cmp::Veredicto::SinGanar) ||
        !d.conocido)
        return texto_veredicto(r);
    std::string s(r.veredicto == cmp::Veredicto::Imposible ? "Sin salida"_cp : "Sin victoria"_cp);
    s += " desde " + std::to_string(d.x) + "," + std::to_string(d.y);
    if (!d.obstaculo_es.empty()) s += ": " + d.obstaculo_es;
    return s;
}

std::string texto_veredicto(const cmp::Resultado& r) {
    char n[96];
    switch (r.veredicto) {
    case cmp::Veredicto::Ganada: {
        // round takes halves away from zero, while "%.0f" alone would usually take them to even:
        // 38.5 shows as 39, not 38.
        std::snprintf(n, sizeof n, "%.0f s, %d tecla%s", std::round(r.segundos_guion), r.teclas,
                      r.teclas == 1 ? "" : "s");
        return std::string("Se puede ganar: "_cp) + n;
    }
    case cmp::Veredicto::Formato:
        // A missing start is looked for among all the notes first, so it wins over an error listed
        // before it.
        for (const auto& nota : r.notas)
            if (nota.error && nota.texto.rfind("no start", 0) == 0)
                return std::string("No se puede jugar: falta el inicio (\"m\")"_cp);
        for (const auto& nota : r.notas)
            if (nota.error)
                return std::string("Error de formato, línea "_cp) + std::to_string(nota.linea) +
                       ": " + nota.texto_es;
        return std::string("Error de formato"_cp);
    case cmp::Veredicto::Imposible: return std::string("Sin salida"_cp) + hasta(r.donde);
    case cmp::Veredicto::SinGanar:
        return std::string("Sin victoria dentro del límite de la búsqueda"_cp) + hasta(r.donde);
    case cmp::Veredicto::EnCurso:
    case cmp::Veredicto::Cancelada: break;
    }
    return std::string("Comprobando la etapa..."_cp);
}

std::string notas_de(const cmp::Resultado& r) {
    std::string s;
    for (const auto& n : r.notas) {
        s += n.error ? "Error"_cp : "Aviso"_cp;
        if (n.linea > 0) s += std::string(", línea "_cp) + std::to_string(n.linea);
        if (n.columna > 0) s += ", columna " + std::to_string(n.columna);
        s += ": " + n.texto_es + "\n";
    }
    return s;
}

Vivo::Vivo() = default;
// Defined here because unique_ptr needs the complete Comprobacion to delete it, and the header
// only declares that class.
Vivo::~Vivo() = default;

bool Vivo::ocupado() const {
    return c_ && !c_->terminada();
}

void Vivo::avanzar(Brevanto& b) {
    if (tocado_) {
        tocado_ = false;
        std::string ahora = bytes_de_la_etapa(b);
        // A cursor move leaves the bytes equal, so the check and its verdict are kept and only the
        // position shown changes.
        if (!c_ || ahora != bytes_) {
            if (c_) c_->cancelar();
            bytes_ = std::move(ahora);
            c_ = std::make_unique<cmp::Comprobacion>(bytes_);
            veredicto_ = corto_ = "Comprobando la etapa..."_cp;
            detalles_.clear();
        }
        mostrar(b);
    }
    en_curso_ = ocupado();
    if (!en_curso_) return;
    c_->trabajar(kEstadosPorPaso);
    b.pc.advance(kNsPorPaso);
    if (c_->terminada()) {
        en_curso_ = false;
        veredicto_ = texto_veredicto(c_->resultado());
        corto_ = veredicto_corto(c_->resultado());
        detalles_ = notas_de(c_->resultado());
        // A won stage hands a page the stage and its solution, to play them beside the screen:
        // the rows joined by "/", the key script on one line.
        if (c_->resultado().ganada()) {
            std::string filas = bytes_;
            // Each pass replaces the first CR LF left, so the last row ends in "/" too.
            for (std::size_t at; (at = filas.find("\r\n")) != std::string::npos;)
                filas.replace(at, 2, "/");
            std::string guion = c_->resultado().guion;
            for (char& ch : guion)
                if (ch == '\n' || ch == '\r') ch = ' ';
            detalles_ +=
                "Etapa: " + filas + "\nSoluci" + std::string("ó"_cp) + "n: " + guion + "\n";
        }
        mostrar(b);
    }
}

void Vivo::mostrar(Brevanto& b) {
    x_ = b.X, y_ = b.Y;
    char donde[48];
    // Two ints of up to 11 characters and the fixed text need at most 41 bytes with the
    // terminator, so 48 are enough.
    std::snprintf(donde, sizeof donde, "Columna %d, fila %d | ", x_, y_);
    std::string linea = donde + corto_;
    b.pc.set_status(linea, veredicto_, detalles_);
}

} // namespace brevanto
