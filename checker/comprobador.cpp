// A check in steps: the layout report, the stage's start, the searches a slice at a time,
// and the proof that the script also wins with every mystery cell a trapdoor.
#include "checker/comprobador.hpp"

#include <algorithm>
#include <memory>

#include "checker/busqueda.hpp"
#include "checker/donde.hpp"

namespace quimbaro::comprobador {

struct Comprobacion::Estado {
    enum class Fase { Inicio, Buscando, Prueba, Hecha };
    std::string datos;
    Limites limites;
    Resultado r;
    Motor motor;
    Fase fase = Fase::Inicio;
    std::unique_ptr<Busqueda> busqueda;

    void inicio();
    void buscar(std::size_t estados);
    void probar();
    void terminar(Veredicto v, std::string motivo = {}) {
        r.veredicto = v;
        if (!motivo.empty()) r.motivo = std::move(motivo);
        r.estados = motor.estados();
        fase = Fase::Hecha;
        busqueda.reset(); // its states are not needed any more
    }
};

Comprobacion::Comprobacion(std::string_view datos, const Limites& limites)
    : e_(std::make_unique<Estado>()) {
    e_->datos = std::string(datos);
    e_->limites = limites;
}

Comprobacion::~Comprobacion() = default;

void Comprobacion::Estado::inicio() {
    r.notas = stage::revisar_formato(datos);
    if (stage::hay_error(r.notas))
        return terminar(Veredicto::Formato, "not searched: the layout has errors");
    std::string motivo;
    if (!motor.preparar(datos, limites.velocidad, motivo))
        return terminar(Veredicto::SinGanar, motivo);
    // Won before the first key could come (a start in column 80): no script to look for.
    std::string detalle;
    uint64_t gano = 0;
    if (motor.jugar(motor.inicio(true, true), plat::KeyScript{}, detalle, gano, kPrimera)) {
        r.guion = "";
        r.segundos_guion = static_cast<double>(gano) / 1e9;
        return terminar(Veredicto::Ganada);
    }
    busqueda = std::make_unique<Busqueda>(motor, limites.max_estados);
    fase = Fase::Buscando;
}

void Comprobacion::Estado::buscar(std::size_t estados) {
    using B = Busqueda::Estado;
    B s = busqueda->trabajar(motor.estados() + estados);
    if (s == B::Explorando || s == B::ConBalas) return;
    if (s == B::Ganada) {
        fase = Fase::Prueba;
        return;
    }
    r.donde = describir(motor, busqueda->lejano(), busqueda->con_balas());
    if (s == B::SinSalida)
        terminar(Veredicto::Imposible,
                 "no winning key script exists (every reachable state was tried)");
    else if (s == B::Agotada)
        terminar(Veredicto::SinGanar, "no winning key script found within the search budget");
    else
        terminar(Veredicto::SinGanar,
                 "the stage can be won without cannonballs, but no timing that dodges them was "
                 "found");
}

void Comprobacion::Estado::probar() {
    // A pace of its own goes into the script, so that a headless replay keeps it.
    std::string guion =
        (limites.velocidad != 100 ? "speed:" + std::to_string(limites.velocidad) + " "
                                  : std::string()) +
        escribir_guion(busqueda->pasos());
    plat::KeyScript ks;
    if (auto err = plat::parse_key_script(guion, ks))
        return terminar(Veredicto::SinGanar,
                        "internal: the script does not parse: " + err->message());
    // Mystery cells can be trapdoors: the script must win with every one of them a trapdoor.
    std::string detalle;
    uint64_t gano = 0;
    if (!motor.jugar(motor.inicio(true, true), ks, detalle, gano))
        return terminar(Veredicto::SinGanar,
                        "the script wins only while every mystery cell is a wall (" + detalle +
                            ")");
    r.guion = guion;
    r.teclas = static_cast<int>(ks.keys.size());
    r.segundos_guion = static_cast<double>(gano) / 1e9;
    terminar(Veredicto::Ganada);
}

bool Comprobacion::trabajar(std::size_t estados) {
    Estado& e = *e_;
    switch (e.fase) {
    case Estado::Fase::Inicio: e.inicio(); break;
    case Estado::Fase::Buscando: e.buscar(std::max<std::size_t>(1, estados)); break;
    case Estado::Fase::Prueba: e.probar(); break;
    case Estado::Fase::Hecha: break;
    }
    e.r.estados = e.motor.estados();
    return e.fase == Estado::Fase::Hecha;
}

const Resultado& Comprobacion::terminar() {
    while (!trabajar(std::size_t{1} << 20)) {
    }
    return e_->r;
}

Progreso Comprobacion::progreso() const {
    // Each of the two searches may try up to the limit.
    return {e_->motor.estados(), 2 * e_->limites.max_estados, terminada()};
}

void Comprobacion::cancelar() {
    if (!terminada()) e_->terminar(Veredicto::Cancelada, "cancelled");
}

bool Comprobacion::terminada() const {
    return e_->fase == Estado::Fase::Hecha;
}

const Resultado& Comprobacion::resultado() const {
    return e_->r;
}

Repeticion repetir(std::string_view datos, std::string_view guion, uint64_t semilla,
                   int velocidad) {
    Repeticion r;
    r.semilla = semilla;
    Partida partida(datos, guion);
    if (!partida.error.empty()) {
        r.detalle = partida.error;
        return r;
    }
    Teclado teclado;
    // The machine is large: on the heap, so that a front-end may check from a small stack.
    auto maquina = std::make_unique<plat::Pc>();
    plat::Pc& pc = *maquina;
    pc.overlay = &partida.campana;
    pc.session_seed = semilla;
    pc.set_speed(partida.guion.speed.value_or(velocidad));
    pc.fe = &teclado;
    teclado.load(pc, partida.guion.keys);
    // As the headless front-end, the run goes on for two seconds of keyless polls.
    teclado.idle_ns = 2000 * kMs;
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
