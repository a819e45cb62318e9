// The terminal's signals: everything a handler touches is prepared in advance (fixed
// buffers, the saved terminal modes, a pipe to wake the main loop); handlers only write,
// tcsetattr and re-raise.
#pragma once
#include <csignal>
#include <cstddef>
#include <termios.h>

namespace plat::term {

struct SignalState {
    char leave[512];
    std::size_t leave_len = 0;
    char enter[512];
    std::size_t enter_len = 0;
    termios shell{};   // the modes found at start, given back on every way out
    termios program{}; // the modes the front-end runs in
    volatile sig_atomic_t active = 0;
    volatile sig_atomic_t in_program = 0; // the terminal is in the program's modes
    volatile sig_atomic_t winch = 0;
    volatile sig_atomic_t resumed = 0;
    int wake_r = -1, wake_w = -1;
};
extern SignalState g_sig;

// Writes all of p, going on after interruptions; safe inside a signal handler.
void write_all(int fd, const char* p, std::size_t n);
// Wakes the main loop's wait.
void wake();
// Gives the terminal back; safe inside a signal handler.
void leave_terminal();
// Takes the terminal again (after a program run or a suspension).
void enter_terminal();

inline constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                        SIGBUS, SIGFPE,  SIGILL, SIGABRT, SIGPIPE};

void install(int sig, void (*handler)(int));
extern "C" void on_fatal(int sig);
extern "C" void on_tstp(int);
extern "C" void on_winch(int);
extern "C" void on_cont(int);

} // namespace plat::term
