/*
 * Moves the terminal between the shell's modes and the program's, and handles the signals that
 * force such a move. All state sits in g_sig, whose sequences and saved modes must be filled
 * before enter_terminal runs. The fatal handler gives the terminal back and re-raises; the suspend
 * handler does likewise, then takes it again on resume. The other two set a flag and wake the main
 * loop.
 */
#include "platform/terminal/signals.hpp"

#include <cerrno>
#include <unistd.h>

namespace plat::term {

SignalState g_sig;

void write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

void wake() {
    if (g_sig.wake_w >= 0) {
        char c = 0;
        ssize_t r = ::write(g_sig.wake_w, &c, 1);
        (void)r;
    }
}

// Gives the terminal back; safe inside a signal handler.
void leave_terminal() {
    if (!g_sig.in_program) return;
    write_all(STDOUT_FILENO, g_sig.leave, g_sig.leave_len);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &g_sig.shell);
    // Cleared last, so a fatal signal arriving midway runs the whole restore again instead of
    // skipping it.
    g_sig.in_program = 0;
}

void enter_terminal() {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &g_sig.program);
    write_all(STDOUT_FILENO, g_sig.enter, g_sig.enter_len);
    g_sig.in_program = 1;
}

extern "C" void on_fatal(int sig) {
    int e = errno;
    leave_terminal();
    // Default action again, then the same signal, so the parent sees how the program ended.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    // A signal is blocked while its own handler runs; without this, raise would only leave it
    // pending until the return.
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    errno = e;
}

void install(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

extern "C" void on_tstp(int) {
    int e = errno;
    bool was_in = g_sig.in_program;
    leave_terminal();
    install(SIGTSTP, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP); // stopped here until the shell's fg
    install(SIGTSTP, on_tstp);
    // A suspension that came while the terminal was already given back, as during run_program,
    // must not take it.
    if (was_in) enter_terminal();
    g_sig.resumed = 1;
    wake();
    errno = e;
}

extern "C" void on_winch(int) {
    int e = errno;
    g_sig.winch = 1;
    wake();
    errno = e;
}

extern "C" void on_cont(int) {
    int e = errno;
    g_sig.resumed = 1;
    wake();
    errno = e;
}

} // namespace plat::term
