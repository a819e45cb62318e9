// Runs a piece of a program in a child process, in a scratch folder of its own, so that a
// hang or a crash is reported instead of taking the test program with it.
#pragma once
#include <csignal>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace aislado {

namespace fs = std::filesystem;

enum class Fin { Normal, Colgado, Caido };

struct Resultado {
    Fin fin = Fin::Caido;
    std::string salida; // what the piece returned
};

// A hang guard, not a measure: the pieces take milliseconds.
inline constexpr unsigned kGuardiaS = 20;

// A scratch folder that any user may write in, removed at the end.
struct Carpeta {
    fs::path dir;
    explicit Carpeta(const std::string& nombre) {
        dir = fs::temp_directory_path() / ("aislado_" + std::to_string(::getpid()) + "_" + nombre);
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::permissions(dir, fs::perms::all);
    }
    ~Carpeta() {
        std::error_code ec;
        fs::permissions(dir, fs::perms::all, ec);
        fs::remove_all(dir, ec);
    }
};

// Runs f in a child whose current folder is dir. As root, the child first becomes an
// unprivileged user, so that a file without read permission cannot be read.
inline Resultado en_hijo(const fs::path& dir, const std::function<std::string()>& f) {
    int tubo[2];
    if (::pipe(tubo) != 0) return {};
    const pid_t pid = ::fork();
    if (pid < 0) return {};
    if (pid == 0) {
        ::close(tubo[0]);
        ::alarm(kGuardiaS);
        if (::chdir(dir.c_str()) != 0) ::_exit(2);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        const std::string s = f();
        for (std::size_t hecho = 0; hecho < s.size();) {
            const ssize_t n = ::write(tubo[1], s.data() + hecho, s.size() - hecho);
            if (n <= 0) ::_exit(4);
            hecho += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(tubo[1]);
    Resultado r;
    char buf[4096];
    for (ssize_t n; (n = ::read(tubo[0], buf, sizeof buf)) > 0;)
        r.salida.append(buf, static_cast<std::size_t>(n));
    ::close(tubo[0]);
    int st = 0;
    while (::waitpid(pid, &st, 0) < 0) {
    }
    if (WIFEXITED(st) && WEXITSTATUS(st) == 0)
        r.fin = Fin::Normal;
    else if (WIFSIGNALED(st) && WTERMSIG(st) == SIGALRM)
        r.fin = Fin::Colgado;
    else
        r.fin = Fin::Caido;
    return r;
}

inline const char* nombre(Fin f) {
    return f == Fin::Normal ? "ended" : f == Fin::Colgado ? "hung" : "crashed";
}

} // namespace aislado
