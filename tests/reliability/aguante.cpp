// Soak run: the game without a screen for many ticks on a stage with 50 cannons, water,
// trapdoors and the diving suit, with random keys, replaying the stage after every death or
// win as the campaign does. Reports the resident size as it goes and fails when it grew, or
// when anything allocated after the first tenth (reloads and death screens included).
//
//   aguante [TICKS [SEED]]   (100 million ticks by default)
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "game/play/juego.hpp"
#include "platform/scancodes.hpp"
#include "tests/support/reservas.hpp"

namespace {

// The resident size, read without allocating, so that the count of allocations below is
// the game's alone.
long rss_kib() {
    char buf[128];
    const int fd = ::open("/proc/self/statm", O_RDONLY);
    if (fd < 0) return -1;
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    long total = 0, residente = 0;
    if (std::sscanf(buf, "%ld %ld", &total, &residente) != 2) return -1;
    return residente * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The stage: a floor with water pools and mystery cells (some become trapdoors), the suit
// near the start, and 50 cannons in ten rows, five to a row.
std::string etapa() {
    std::string s;
    for (int y = 1; y <= 23; ++y) {
        std::string r(80, '1');
        if (y >= 2 && y <= 20 && y % 2 == 0)
            for (int k = 0; k < 5; ++k) r[static_cast<std::size_t>(15 + 14 * k)] = '7';
        if (y == 21) {
            r[3] = '3';
            r[6] = '8';
        }
        if (y == 15 || y == 9)
            for (int x = 20; x < 60; x += 3) r[static_cast<std::size_t>(x)] = '2';
        if (y >= 22) {
            r.assign(80, '2');
            for (int x = 10; x < 18; ++x) r[static_cast<std::size_t>(x)] = '6';
            for (int x = 40; x < 52; ++x) r[static_cast<std::size_t>(x)] = '6';
            if (y == 22)
                for (int x = 25; x < 35; ++x) r[static_cast<std::size_t>(x)] = '9';
        }
        r[79] = r[79] == '2' ? '5' : '4';
        s += r + "\r\n";
    }
    return s;
}

// Random keys: now and then a game key at a poll, any key when one is waited for, Enter
// soon in a line. Once in a while a long pause with no key, so the screensaver runs. Drawn
// at each wait as it comes, not a script, so not plat::ScriptedKeys.
struct Azar : plat::Frontend {
    uint64_t estado;
    long ocio = 0;      // polls left without a key
    bool pausa = false; // the next key is "p", then ocio starts
    explicit Azar(uint64_t semilla) : estado(semilla | 1) {}
    uint32_t sacar() {
        estado ^= estado << 13;
        estado ^= estado >> 7;
        estado ^= estado << 17;
        return static_cast<uint32_t>(estado >> 11);
    }
    // Moves mostly; the pause, the password and ESC, which end or hold a run, rarely.
    uint16_t tecla() {
        static constexpr uint16_t kMovimientos[] = {
            '4', '6', '6', '6', '8', '2', '7', '9', '9', 'x', plat::kExtended | plat::scan::kUp};
        static constexpr uint16_t kRaras[] = {'p', 'c', 27};
        if (sacar() % 400 == 0) return kRaras[sacar() % 3];
        return kMovimientos[sacar() % (sizeof kMovimientos / sizeof kMovimientos[0])];
    }
    void on_time(plat::Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }
    void on_wait(plat::Pc& pc, plat::Wait w) override {
        if (pc.key_waiting()) return;
        switch (w) {
        case plat::Wait::KeyPoll:
            if (pausa) {
                pausa = false;
                pc.push_key('p');
                ocio = 1000000 + 50; // the pause's turns, then 50 screensaver frames
            } else if (ocio > 0) {
                --ocio;
            } else if (sacar() % 16 == 0) {
                pc.push_key(tecla());
            }
            break;
        case plat::Wait::LineInput:
            pc.push_key(sacar() % 4 == 0 ? 13 : static_cast<uint16_t>('0' + sacar() % 10));
            break;
        case plat::Wait::ReadKey: pc.push_key(tecla()); break;
        case plat::Wait::Delay: break;
        }
    }
    void need_key(plat::Pc& pc) override { pc.push_key(13); }
};

} // namespace

int main(int argc, char** argv) {
    using namespace quimbaro;
    const long long total = argc > 1 ? std::atoll(argv[1]) : 100000000LL;
    const uint64_t semilla = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20240601;
    if (total < 10) {
        std::fprintf(stderr, "aguante: at least 10 ticks\n");
        return 2;
    }
    const std::string datos = etapa();
    const std::vector<std::pair<std::string, std::string_view>> archivos = {{"aguante.pas", datos}};
    Azar fe(semilla);
    static plat::Pc pc; // the screens are large: off the stack
    pc.fe = &fe;
    pc.session_seed = semilla;
    pc.overlay = &archivos;
    static Juego g(pc);
    g.AA = 1;
    g.N = 1;
    g.VUELTAS = 1;
    g.P[1] = "aguante.pas";

    long long ticks = 0, intentos = 0, ganadas = 0, salvapantallas = 0;
    long long muertes[4] = {0, 0, 0, 0};
    long rss_base = -1, reservas_base = 0;
    const long long paso = total / 10;
    long long siguiente = paso;
    bool crecio = false;
    // The measure and the printing of numbers run once before the ticks, so that the library
    // code they first bring into memory is not taken for growth.
    rss_kib();
    std::printf("%lld ticks, seed %llu\n", total, static_cast<unsigned long long>(semilla));
    std::printf("%12s %9s %8s %8s %8s %8s %8s %9s %10s\n", "ticks", "attempts", "won", "fell",
                "drowned", "shot", "savers", "rss KiB", "new calls");
    // "savers": ticks whose pause ran the screensaver; "new calls": operator new since the
    // first tenth.
    while (ticks < total) {
        ++intentos;
        g.TRAJE = 0;
        pc.TEXTBACKGROUND(g.CF);
        LEEARCHIVO(g);
        IMPRIMETAPA(g);
        ASIGNAR(g);
        MISTERIO(g);
        UNO(g);
        while (ticks < total) {
            if (ticks % paso == paso / 2) fe.pausa = true;
            const uint64_t dibujos = pc.gfx_version;
            DOS(g);
            ++ticks;
            if (pc.gfx_version != dibujos) ++salvapantallas;
            if (ticks == siguiente) {
                const long rss = rss_kib();
                if (rss_base < 0) {
                    rss_base = rss;
                    reservas_base = g_reservas.load();
                }
                if (rss > rss_base + 64) crecio = true;
                std::printf("%12lld %9lld %8lld %8lld %8lld %8lld %8lld %9ld %10ld\n", ticks,
                            intentos, ganadas, muertes[1], muertes[2], muertes[3], salvapantallas,
                            rss, g_reservas.load() - reservas_base);
                std::fflush(stdout);
                siguiente += paso;
            }
            if (g.F < 1 || g.X >= kCols) break;
        }
        if (g.F < 0) {
            if (g.F >= -3) ++muertes[-g.F];
            PERD(g);
        } else if (g.X >= kCols) {
            ++ganadas;
        }
        g.AA = 1; // a password or ESC only replays the stage
    }
    const long rss_fin = rss_kib();
    std::printf("emulated time %.1f h; resident size %ld KiB after the first tenth, %ld KiB at "
                "the end\n",
                static_cast<double>(pc.now_ns) / 3.6e12, rss_base, rss_fin);
    const long reservas = g_reservas.load() - reservas_base;
    if (crecio)
        std::printf("FAIL: the resident size grew by more than 64 KiB after the first tenth\n");
    if (reservas > 0)
        std::printf("FAIL: %ld allocations after the first tenth: nothing may allocate\n",
                    reservas);
    return crecio || reservas > 0 ? 1 : 0;
}
