// A script played for someone to watch: the front-end that presents the game keeps its pace
// and its picture, and the script, not the keyboard, gives the keys.
#include "checker/comprobador.hpp"
#include "checker/motor.hpp"

namespace quimbaro::comprobador {

namespace {

// Between the program and the front-end that presents it: passes on time and waits, drops
// the keys the front-end read from the keyboard (ESC among them ends the show), and lets in
// the script's keys at their times.
struct Guiado final : plat::Frontend {
    plat::Frontend& real;
    Teclado guion;
    explicit Guiado(plat::Frontend& fe) : real(fe) {}

    void on_time(plat::Pc& pc) override {
        const int antes = pc.key_count;
        real.on_time(pc);
        descartar(pc, antes);
    }
    void on_wait(plat::Pc& pc, plat::Wait w) override {
        const int antes = pc.key_count;
        real.on_wait(pc, w);
        descartar(pc, antes);
        guion.on_wait(pc, w);
    }
    // Only a death's screen waits for a key: the keyboard's answer it, as in the game.
    void need_key(plat::Pc& pc) override { real.need_key(pc); }
    void run_program(plat::Pc& pc, const std::string& path,
                     const std::vector<std::string>& args) override {
        real.run_program(pc, path, args);
    }

    static void descartar(plat::Pc& pc, int antes) {
        for (int i = antes; i < pc.key_count; ++i)
            if (pc.keys[static_cast<std::size_t>((pc.key_head + i) % plat::kKeyBuffer)] == 27)
                throw plat::RunEnd{0};
        while (pc.key_count > antes) pc.drop_last_key();
    }
};

} // namespace

Repeticion mostrar(plat::Pc& pc, std::string_view datos, std::string_view guion) {
    Repeticion r;
    r.semilla = pc.session_seed;
    Partida partida(datos, guion);
    if (!partida.error.empty()) {
        r.detalle = partida.error;
        return r;
    }
    plat::Frontend* real = pc.fe;
    Guiado guiado(*real);
    guiado.guion.load(pc, partida.guion.keys);
    auto antes = pc.overlay;
    pc.overlay = &partida.campana;
    pc.fe = &guiado;
    Juego g(pc);
    auto devolver = [&] {
        pc.fe = real;
        pc.overlay = antes;
        r.segundos = static_cast<double>(pc.now_ns) / 1e9;
    };
    try {
        ETAPAS(g);
        r.gano = g.F == 0 && g.X >= kCols;
        r.detalle = r.gano ? "won at " + segundos(pc.now_ns) : "left the stage";
        // The won stage stays in sight a moment.
        if (r.gano) pc.DELAY(1500);
    } catch (const plat::RunEnd& e) {
        devolver();
        if (e.code != 0) throw;
        r.detalle = "stopped with ESC";
        return r;
    } catch (const Fatal& f) {
        r.detalle = f.message;
    }
    devolver();
    return r;
}

} // namespace quimbaro::comprobador
