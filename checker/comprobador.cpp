// A check in steps: the layout report, the stage's start, the search without balls, the
// search with them, and the proof that the script also wins with every mystery cell a
// trapdoor.
#include "checker/comprobador.hpp"

#include <algorithm>

#include "checker/busqueda.hpp"

namespace quimbaro::comprobador {

struct Comprobacion::Estado {
    std::string datos;
    Limites limites;
    Resultado r;
    Motor motor;
};

Comprobacion::Comprobacion(std::string_view datos, const Limites& limites)
    : e_(std::make_unique<Estado>()) {
    e_->datos = std::string(datos);
    e_->limites = limites;
}

Comprobacion::~Comprobacion() = default;

namespace {

void comprobar(Comprobacion::Estado& e) {
    Resultado& r = e.r;
    r.notas = stage::revisar_formato(e.datos);
    if (stage::hay_error(r.notas)) {
        r.veredicto = Veredicto::Formato;
        r.motivo = "not searched: the layout has errors";
        return;
    }
    Motor& b = e.motor;
    if (!b.preparar(e.datos, e.limites.velocidad, r.motivo)) {
        r.veredicto = Veredicto::SinGanar;
        return;
    }
    // Won before the first key could come (a start in column 80): no script to look for.
    std::string detalle;
    uint64_t gano = 0;
    if (b.jugar(b.inicio(true, true), plat::KeyScript{}, detalle, gano, kPrimera)) {
        r.veredicto = Veredicto::Ganada;
        r.guion = "";
        r.segundos_guion = static_cast<double>(gano) / 1e9;
        return;
    }
    Grafo gr;
    explorar(b, gr, e.limites.max_estados);
    if (!gr.ganable) {
        r.estados = b.estados();
        if (b.estados() >= e.limites.max_estados) {
            r.veredicto = Veredicto::SinGanar;
            r.motivo = "no winning key script found within the search budget";
        } else {
            r.veredicto = Veredicto::Imposible;
            r.motivo = "no winning key script exists (every reachable state was tried)";
        }
        return;
    }
    auto pasos = con_balas(b, gr, e.limites.max_estados);
    r.estados = b.estados();
    if (!pasos) {
        r.veredicto = Veredicto::SinGanar;
        r.motivo = "the stage can be won without cannonballs, but no timing that dodges them "
                   "was found";
        return;
    }
    // A pace of its own goes into the script, so that a headless replay keeps it.
    std::string guion =
        (e.limites.velocidad != 100 ? "speed:" + std::to_string(e.limites.velocidad) + " "
                                    : std::string()) +
        escribir_guion(*pasos);
    plat::KeyScript ks;
    if (auto err = plat::parse_key_script(guion, ks)) {
        r.veredicto = Veredicto::SinGanar;
        r.motivo = "internal: the script does not parse: " + err->message();
        return;
    }
    // Mystery cells can be trapdoors: the script must win with every one of them a trapdoor.
    if (!b.jugar(b.inicio(true, true), ks, detalle, gano)) {
        r.veredicto = Veredicto::SinGanar;
        r.motivo = "the script wins only while every mystery cell is a wall (" + detalle + ")";
        return;
    }
    r.veredicto = Veredicto::Ganada;
    r.guion = guion;
    r.teclas = static_cast<int>(ks.keys.size());
    r.segundos_guion = static_cast<double>(gano) / 1e9;
}

} // namespace

bool Comprobacion::trabajar(std::size_t) {
    if (!e_->r.terminada()) comprobar(*e_);
    return true;
}

const Resultado& Comprobacion::terminar() {
    while (!trabajar()) {
    }
    return e_->r;
}

Progreso Comprobacion::progreso() const {
    return {e_->motor.estados(), e_->limites.max_estados, e_->r.terminada()};
}

void Comprobacion::cancelar() {
    if (!e_->r.terminada()) e_->r.veredicto = Veredicto::Cancelada;
}

bool Comprobacion::terminada() const {
    return e_->r.terminada();
}

const Resultado& Comprobacion::resultado() const {
    return e_->r;
}

Repeticion repetir(std::string_view datos, std::string_view guion, uint64_t semilla,
                   int velocidad) {
    Repeticion r;
    r.semilla = semilla;
    plat::KeyScript ks;
    if (auto err = plat::parse_key_script(guion, ks)) {
        r.detalle = "the script does not parse: " + err->message();
        return r;
    }
    std::string bytes(datos);
    Archivos campana = campana_de(bytes);
    Teclado teclado;
    plat::Pc pc;
    pc.overlay = &campana;
    pc.session_seed = semilla;
    pc.set_speed(ks.speed.value_or(velocidad));
    pc.fe = &teclado;
    teclado.programar(pc, ks.keys);
    // As the headless front-end, the run goes on for two seconds of keyless polls.
    teclado.ocioso_max_ns = 2000 * kMs;
    Juego g(pc);
    try {
        ETAPAS(g);
        r.gano = g.F == 0 && g.X >= kCols;
        r.detalle = r.gano ? "won at " + segundos(pc.now_ns) : "left the stage";
    } catch (const plat::RunEnd&) {
        r.detalle = g.F < 0 ? std::string(causa(g.F)) + " at " + segundos(pc.now_ns)
                            : "the script ran out without a win";
    } catch (const Fatal& f) {
        r.detalle = f.message;
    }
    r.segundos = static_cast<double>(pc.now_ns) / 1e9;
    return r;
}

} // namespace quimbaro::comprobador
