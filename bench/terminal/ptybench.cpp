// Runs the game on a pseudo-terminal of 80 x 25 and measures what the terminal front-end
// costs: CPU while waiting in READKEY, standing still, paused and in the screensaver, bytes
// written per second in each, the time from a key to the first byte of its effect, and the
// time from the pause key to the screensaver. Prints one "name value unit" line per figure.
//
//   terminal_ptybench FOLDER PROGRAM [RECORD]
//   terminal_ptybench FOLDER EDITOR editor
//
// With RECORD the game writes its keys there (--record), and the spread of their recorded
// moments against those they were sent at is printed. The second form measures the editor
// waiting for its keys.
// FOLDER holds the campaign (its first stage is played); the game is driven through its
// intro, title and colour choice by keys at fixed moments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/pace/figures.hpp"

namespace {

using Clock = std::chrono::steady_clock;

int g_fd = -1;
pid_t g_pid = -1;
long g_bytes = 0;
bool g_saw_block = false; // an upper half-block: the pixel screen is shown

double now_s() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

// Reads what the program writes for up to `seconds`; answers its device-attributes query
// (a VT220 without sixel, so pictures are drawn with characters). Returns when a byte came
// if `until_byte`, giving the time of the first byte.
double pump(double seconds, bool until_byte = false) {
    double end = now_s() + seconds;
    for (;;) {
        double left = end - now_s();
        if (left <= 0) return -1;
        pollfd p{g_fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
        char buf[65536];
        ssize_t n = read(g_fd, buf, sizeof buf);
        if (n <= 0) return -1;
        double t = now_s();
        g_bytes += n;
        std::string s(buf, static_cast<std::size_t>(n));
        if (s.find("\x1b[c") != std::string::npos) {
            const char reply[] = "\x1b[?62;22c";
            if (write(g_fd, reply, sizeof reply - 1) < 0) return -1;
        }
        if (s.find("\xe2\x96\x80") != std::string::npos) g_saw_block = true;
        if (until_byte) return t;
    }
}

std::vector<double> g_sent; // when each key was sent

void send(const char* keys) {
    if (write(g_fd, keys, std::strlen(keys)) < 0) std::perror("write");
    for (std::size_t i = 0, n = std::strlen(keys); i < n; ++i) g_sent.push_back(now_s());
}

// CPU time of the program so far, to the nanosecond (the scheduler's own account).
double cpu_s() {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/schedstat", g_pid);
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    unsigned long long ns = 0;
    if (std::fscanf(f, "%llu", &ns) != 1) ns = 0;
    std::fclose(f);
    return static_cast<double>(ns) / 1e9;
}

// CPU % of one core and bytes per second over the next `seconds`.
void measure(const char* what, double seconds) {
    double c0 = cpu_s(), t0 = now_s();
    long b0 = g_bytes;
    pump(seconds);
    double dt = now_s() - t0;
    std::printf("cpu_%s %.2f %%\n", what, 100.0 * (cpu_s() - c0) / dt);
    std::printf("bytes_%s %.0f B/s\n", what, static_cast<double>(g_bytes - b0) / dt);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: terminal_ptybench FOLDER PROGRAM [RECORD|editor]\n");
        return 2;
    }
    char program[4096];
    if (!realpath(argv[2], program)) {
        std::perror(argv[2]);
        return 2;
    }
    bool editor = argc > 3 && std::strcmp(argv[3], "editor") == 0;
    const char* record = argc > 3 && !editor ? argv[3] : nullptr;
    winsize ws{};
    ws.ws_row = editor ? 50 : 25;
    ws.ws_col = 80;
    g_pid = forkpty(&g_fd, nullptr, nullptr, &ws);
    if (g_pid < 0) {
        std::perror("forkpty");
        return 1;
    }
    if (g_pid == 0) {
        if (chdir(argv[1]) != 0) _exit(127);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("TMUX");
        if (record)
            execl(program, program, "--record", record, static_cast<char*>(nullptr));
        else
            execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (editor) {
        pump(2.0); // the editor's grid, its cursor waiting for a key
        measure("editor", 8);
        kill(g_pid, SIGTERM);
        int st = 0;
        waitpid(g_pid, &st, 0);
        return 0;
    }
    pump(1.5); // the intro
    send(" ");
    pump(1.0); // the title, its line blinking, polls the keyboard
    measure("title", 4);
    send("x");
    pump(1.0); // the colour menu waits in READKEY
    measure("readkey", 5);
    send("nlpan");
    pump(0.5);
    send("n");
    pump(1.5); // the stage
    measure("still", 8);

    // Key to screen: alternate steps right and left, each timed to its first byte out.
    std::vector<double> lat;
    const std::size_t first_step = g_sent.size();
    for (int i = 0; i < 20; ++i) {
        pump(0.25);
        double t = now_s();
        send(i % 2 ? "4" : "6");
        double got = pump(1.0, true);
        if (got > 0) lat.push_back((got - t) * 1000);
    }
    pace::print_latency(lat);

    // The pause: CPU while it waits, and the moment the screensaver appears.
    pump(0.5);
    g_saw_block = false;
    double t0 = now_s();
    send("p");
    pump(1.0);
    measure("paused", 6);
    while (!g_saw_block && now_s() - t0 < 30) pump(0.01);
    if (g_saw_block) {
        std::printf("pause_to_screensaver %.2f s\n", now_s() - t0);
        // The squares drawn with characters, beside the pause's figures above as the floor.
        pump(0.5);
        measure("screensaver", 8);
    } else {
        std::printf("pause_to_screensaver none\n");
    }
    send("x");
    pump(1.5);
    // ESC: from the key to the end of the program, the escape delay included.
    double e0 = now_s();
    send("\x1b");
    int status = 0;
    while (waitpid(g_pid, &status, WNOHANG) == 0 && now_s() - e0 < 5) pump(0.001);
    std::printf("esc_to_exit %.1f ms\n", (now_s() - e0) * 1000);
    kill(g_pid, SIGTERM);
    waitpid(g_pid, &status, 0);
    if (record) pace::print_spread(g_sent, pace::record_times(record), first_step, 20);
    return 0;
}
