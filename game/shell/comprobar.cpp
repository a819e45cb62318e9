// The checker's command line: reading the files, checking them side by side, the report.
#include "game/shell/comprobar.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/headless/keyscript.hpp"

namespace quimbaro {

// Searches the stage for a winning script, then replays that script through the engine as a second
// proof. Without a win, guion stays empty, no replay is run and motivo carries the reason.
Informe comprobar_etapa(std::string_view datos, const OpcionesComprobar& opciones) {
    auto inicio = std::chrono::steady_clock::now();
    comprobador::Limites limites;
    limites.max_estados = opciones.max_estados;
    limites.velocidad = opciones.velocidad;
    comprobador::Comprobacion c(datos, limites);
    Informe inf;
    inf.resultado = c.terminar();
    // r refers into inf, so it must be bound after resultado has been assigned.
    const comprobador::Resultado& r = inf.resultado;
    inf.notas = r.notas;
    inf.error_formato = r.veredicto == comprobador::Veredicto::Formato;
    inf.motivo = r.motivo;
    inf.estados = r.estados;
    if (r.ganada()) {
        inf.guion = r.guion;
        inf.segundos_guion = r.segundos_guion;
        auto repetir = [&](uint64_t s) {
            inf.repeticiones.push_back(comprobador::repetir(datos, r.guion, s, opciones.velocidad));
        };
        // A given seed means a single replay with it; otherwise the seeds run from 1 to semillas,
        // so 3 gives seeds 1, 2 and 3.
        if (opciones.semilla)
            repetir(*opciones.semilla);
        else
            for (int s = 1; s <= opciones.semillas; ++s) repetir(static_cast<uint64_t>(s));
    }
    // Taken last, so the time covers the search and the replays.
    inf.segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    return inf;
}

namespace {

// A stage file's bytes; false with the reason when it cannot be read or is no file.
bool leer_archivo(const std::string& nombre, std::string& datos, std::string& motivo) {
    // Not blocking: a pipe or a device named by mistake must not hang the check.
    int fd = ::open(nombre.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        motivo = std::strerror(errno);
        return false;
    }
    // Asks about the open descriptor, not the name, so the file examined is the one that is read
    // even if the name is replaced meanwhile.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // The message is copied before close, which may change errno.
        motivo = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        motivo = S_ISDIR(st.st_mode)    ? "it is a directory, not a stage file"
                 : S_ISCHR(st.st_mode)  ? "it is a character device, not a regular file"
                 : S_ISBLK(st.st_mode)  ? "it is a block device, not a regular file"
                 : S_ISFIFO(st.st_mode) ? "it is a pipe, not a regular file"
                 : S_ISSOCK(st.st_mode) ? "it is a socket, not a regular file"
                                        : "it is not a regular file";
        ::close(fd);
        return false;
    }
    // Far more than any stage file: read no further, so a wrong name cannot exhaust memory.
    constexpr std::size_t kMaxStageBytes = 1 << 20;
    // Exactly 1 MiB still passes. This size is only a first look; the loop below counts the bytes
    // that really arrive.
    if (st.st_size > static_cast<off_t>(kMaxStageBytes)) {
        motivo = "it is larger than 1 MiB, far more than a stage file";
        ::close(fd);
        return false;
    }
    // datos is appended to, so it must come in empty; after a failure it may hold part of the
    // file.
    char b[65536];
    for (;;) {
        // Tested before each read, the end-of-file one included, so datos can exceed the limit by
        // at most one buffer of 64 KiB before the file is refused.
        if (datos.size() > kMaxStageBytes) { // it grew while being read
            motivo = "it is larger than 1 MiB, far more than a stage file";
            ::close(fd);
            return false;
        }
        ssize_t n = ::read(fd, b, sizeof b);
        // A signal interrupted the read before any byte came: try again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            motivo = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        datos.append(b, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace

// Works in three stages: read every file in this thread, check them on several threads, then print
// from this thread alone, so the report follows the order of the arguments whatever finishes
// first. Returns 0 when all stages passed and 1 when any failed or could not be read.
int comprobar_archivos(const std::vector<std::string>& archivos, std::FILE* out,
                       const OpcionesComprobar& opciones, Muestra* muestra) {
    struct Trabajo {
        std::string datos;
        bool leido = false;
        std::string motivo; // why it was not read
        Informe informe;
    };
    auto inicio = std::chrono::steady_clock::now();
    // Sized once and not resized while the threads run, so each can write its own element without
    // a lock.
    std::vector<Trabajo> trabajos(archivos.size());
    for (std::size_t i = 0; i < archivos.size(); ++i)
        trabajos[i].leido = leer_archivo(archivos[i], trabajos[i].datos, trabajos[i].motivo);
    // The stages are independent: check them side by side, a few at a time.
    std::atomic<std::size_t> proximo{0};
    auto trabajar = [&] {
        // The atomic increment hands each index to one thread only. A thread stops at the first
        // index past the end, and unread files are skipped.
        for (std::size_t i; (i = proximo++) < trabajos.size();)
            if (trabajos[i].leido)
                trabajos[i].informe = comprobar_etapa(trabajos[i].datos, opciones);
    };
    // hardware_concurrency may return 0 when the count is unknown, hence the minimum of 1. The
    // calling thread is one of the workers: 3 files on 8 cores give 3 workers, 2 of them new
    // threads.
    std::size_t cuantos =
        std::min<std::size_t>(trabajos.size(), std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> hilos;
    for (std::size_t i = 1; i < cuantos; ++i) hilos.emplace_back(trabajar);
    trabajar();
    // The report may read the results only after every worker has ended.
    for (auto& h : hilos) h.join();

    int fallos = 0;
    for (std::size_t i = 0; i < archivos.size(); ++i) {
        const std::string& nombre = archivos[i];
        const Trabajo& t = trabajos[i];
        if (!t.leido) {
            std::fprintf(out, "%s: error: cannot read the file: %s\n", nombre.c_str(),
                         t.motivo.c_str());
            ++fallos;
            continue;
        }
        const Informe& inf = t.informe;
        // Notes are printed whether or not the stage is won. A line or column of 0 is left out,
        // giving "name:line:column", "name:line" or just "name".
        for (const NotaFormato& n : inf.notas) {
            std::string donde = nombre;
            if (n.linea > 0) donde += ":" + std::to_string(n.linea);
            if (n.columna > 0) donde += ":" + std::to_string(n.columna);
            std::fprintf(out, "%s: %s: %s\n", donde.c_str(), n.error ? "error" : "warning",
                         n.texto.c_str());
        }
        // A script that is present but empty is a win without any key; an absent one means no win
        // was found. Presence must be tested before the content.
        if (inf.guion && inf.guion->empty()) {
            std::fprintf(out,
                         "%s: winning script: none needed, the stage is won at %.2f s, before "
                         "any key\n",
                         nombre.c_str(), inf.segundos_guion);
        } else if (inf.guion) {
            std::fprintf(out, "%s: winning script (%.2f s of play): %s\n", nombre.c_str(),
                         inf.segundos_guion, inf.guion->c_str());
        }
        if (inf.guion) {
            int ganadas = 0;
            for (const Repeticion& r : inf.repeticiones) ganadas += r.gano;
            std::fprintf(out, "%s: replay: won %d of %zu seed%s", nombre.c_str(), ganadas,
                         inf.repeticiones.size(), inf.repeticiones.size() == 1 ? "" : "s");
            // The first element, recognised by its address, opens the bracket and the others
            // follow a semicolon: " (seed 1 ...; seed 2 ...)".
            for (const Repeticion& r : inf.repeticiones)
                std::fprintf(out, "%sseed %llu %s", &r == &inf.repeticiones[0] ? " (" : "; ",
                             static_cast<unsigned long long>(r.semilla), r.detalle.c_str());
            std::fprintf(out, ")\n");
        } else {
            std::fprintf(out, "%s: error: %s\n", nombre.c_str(), inf.motivo.c_str());
            // The place is printed as row, then column, the same order as line and column in the
            // notes.
            if (inf.resultado.donde.conocido)
                std::fprintf(out, "%s:%d:%d: %s\n", nombre.c_str(), inf.resultado.donde.y,
                             inf.resultado.donde.x, inf.resultado.donde.texto.c_str());
        }
        std::fprintf(out, "%s: %s in %.2f s (%zu engine states)\n", nombre.c_str(),
                     inf.aprobada() ? "passed" : "FAILED", inf.segundos, inf.estados);
        // Each file adds at most one to fallos, here or when unreadable; the passed count in the
        // summary depends on that.
        if (!inf.aprobada()) ++fallos;
        // Reading the script relies on aprobada() being true only when there is one. With several
        // files the last approved would remain, but comprobar_orden passes muestra for a single
        // file only.
        if (muestra && inf.aprobada()) {
            muestra->pedida = true;
            muestra->datos = t.datos;
            muestra->guion = *inf.guion;
        }
    }
    if (archivos.size() > 1) {
        double total =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        std::fprintf(out, "checked %zu stages in %.2f s: %zu passed, %d failed\n", archivos.size(),
                     total, archivos.size() - static_cast<std::size_t>(fallos), fallos);
    }
    return fallos == 0 ? 0 : 1;
}

// Parses the arguments over a copy of base, so options not given keep its values and a repeated
// one takes the last. Returns 2 for a usage error, before any file is opened, and otherwise the
// result of comprobar_archivos.
int comprobar_orden(const std::vector<std::string>& args, const OpcionesComprobar& base,
                    std::FILE* out, std::FILE* err, Muestra* muestra) {
    auto uso = [&](const std::string& que) {
        std::fprintf(err, "quimbaro: %s\nusage: %s\n", que.c_str(), kUsoComprobar);
        return 2;
    };
    OpcionesComprobar o = base;
    std::vector<std::string> archivos;
    bool mostrar = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") {
            // Everything after "--" is a file name, even when it starts with a dash.
            archivos.insert(archivos.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        // A lone "-" or an empty argument counts as a file name, not as an option.
        if (a.size() < 2 || a[0] != '-') {
            archivos.push_back(a);
            continue;
        }
        if (a == "--show") {
            mostrar = true;
            continue;
        }
        // Accepts "--seed=5" and "--seed 5": without '=' find gives npos and the whole argument is
        // the name. "--show=1" is refused below, since only the bare form was matched above.
        std::string nombre = a.substr(0, a.find('='));
        if (nombre != "--seed" && nombre != "--speed")
            return uso("option '" + nombre + "' is not one of the checker's: it takes --show, " +
                       "--seed N and --speed PERCENT, and '--' ends its options");
        std::string valor;
        if (nombre.size() < a.size())
            valor = a.substr(nombre.size() + 1);
        else if (i + 1 < args.size())
            valor = args[++i];
        else
            return uso("option '" + nombre + "' needs " + (nombre == "--seed" ? "N" : "PERCENT"));
        if (nombre == "--seed") {
            auto v = plat::parse_decimal(valor, UINT64_MAX);
            if (!v)
                return uso("option '--seed' needs a whole number 0..18446744073709551615, not '" +
                           valor + "'");
            o.semilla = *v;
        } else {
            auto v = plat::parse_decimal(valor, plat::kMaxSpeed);
            // parse_decimal is given only the upper limit, so the lower one is tested here: 0 is
            // refused.
            if (!v || *v < static_cast<uint64_t>(plat::kMinSpeed))
                return uso("option '--speed' needs a percentage 1..100000, not '" + valor + "'");
            o.velocidad = static_cast<int>(*v);
        }
    }
    if (archivos.empty()) return uso("--check needs at least one stage file");
    if (mostrar && archivos.size() != 1)
        return uso("--show plays the script of one stage file, not of " +
                   std::to_string(archivos.size()));
    return comprobar_archivos(archivos, out, o, mostrar ? muestra : nullptr);
}

} // namespace quimbaro
