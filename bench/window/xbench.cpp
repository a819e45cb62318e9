// Runs the game in its window on the X display in $DISPLAY (a private Xvfb, see run.sh) and
// measures what the window front-end costs and how it keeps pace: CPU of the whole process
// (every thread) while the title polls, while READKEY waits, standing still and paused; the
// time from a key to its effect on screen; the cannonball's pace; the time from the pause key
// to the screensaver; and from ESC to the end. Prints one "name value unit" line per figure.
//
//   window_xbench FOLDER PROGRAM [still|cannon] [RECORD]
//   window_xbench FOLDER EDITOR editor
//
// With RECORD the game writes its keys there (--record), and the spread of their recorded
// moments against those they were sent at is printed. The second form measures the editor
// waiting for its keys, its cursor blinking.
// FOLDER holds the campaign (its first stage is played); the picture is read back from the
// X server, keys go in through the XTEST extension, as a player's would.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/pace/figures.hpp"

namespace {

using Clock = std::chrono::steady_clock;

Display* g_d = nullptr;
Window g_win = 0;
pid_t g_pid = -1;

double now_s() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

void sleep_s(double s) {
    usleep(static_cast<useconds_t>(s * 1e6));
}

// CPU time of every thread of a process so far (the program's by default), to the nanosecond.
double cpu_s(pid_t pid = g_pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/task", pid);
    DIR* dir = opendir(path);
    if (!dir) return 0;
    unsigned long long total = 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::string f = std::string(path) + "/" + e->d_name + "/schedstat";
        if (FILE* s = std::fopen(f.c_str(), "r")) {
            unsigned long long ns = 0;
            if (std::fscanf(s, "%llu", &ns) == 1) total += ns;
            std::fclose(s);
        }
    }
    closedir(dir);
    return static_cast<double>(total) / 1e9;
}

// The X server, when run.sh names it: its work (copying what the window sends) is printed
// beside the program's where the program sends pictures all the time.
pid_t g_xserver = -1;

void measure_of(pid_t pid, const char* what, double seconds, bool with_server) {
    with_server = with_server && g_xserver > 0;
    double c0 = cpu_s(pid), x0 = with_server ? cpu_s(g_xserver) : 0, t0 = now_s();
    sleep_s(seconds);
    double dt = now_s() - t0;
    std::printf("cpu_%s %.2f %%", what, 100.0 * (cpu_s(pid) - c0) / dt);
    if (with_server) std::printf(" (X server %.2f %%)", 100.0 * (cpu_s(g_xserver) - x0) / dt);
    std::printf("\n");
    std::fflush(stdout);
}

void measure(const char* what, double seconds, bool with_server = false) {
    measure_of(g_pid, what, seconds, with_server);
}

// The anchor of the states where the cursor blinks: the least a blinking cell costs on this
// machine and display, a bare X client that puts one 8 x 20 cell in its window at the cursor's
// rate and sleeps on its connection in between. At the blinking text's rate (every 228 ms) it
// is the anchor of the pause, which blinks its line.
void blink_anchor(double seconds, int period_ms = 114, const char* name = "blink_anchor") {
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        Display* d = XOpenDisplay(nullptr);
        if (!d) _exit(1);
        int s = DefaultScreen(d);
        Window w = XCreateSimpleWindow(d, RootWindow(d, s), 0, 0, 64, 64, 0, 0, 0);
        XMapWindow(d, w);
        GC gc = XCreateGC(d, w, 0, nullptr);
        static uint32_t px[8 * 20];
        XImage* im = XCreateImage(d, DefaultVisual(d, s), static_cast<unsigned>(DefaultDepth(d, s)),
                                  ZPixmap, 0, reinterpret_cast<char*>(px), 8, 20, 32, 32);
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        for (bool on = false;; on = !on) {
            std::fill(std::begin(px), std::end(px), on ? 0xAAAAAAu : 0u);
            XPutImage(d, w, gc, im, 0, 0, 0, 0, 8, 20);
            XFlush(d);
            poll(&p, 1, period_ms);
            while (XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
            }
        }
    }
    sleep_s(0.5);
    measure_of(pid, name, seconds, true);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

Window find(Window w, const char* name) {
    char* n = nullptr;
    if (XFetchName(g_d, w, &n) && n) {
        bool hit = std::strcmp(n, name) == 0;
        XFree(n);
        if (hit) return w;
    }
    Window root, parent, *kids = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(g_d, w, &root, &parent, &kids, &count)) return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) found = find(kids[i], name);
    if (kids) XFree(kids);
    return found;
}

std::vector<double> g_sent; // when each key was sent

void key(KeySym s) {
    g_sent.push_back(now_s());
    KeyCode c = XKeysymToKeycode(g_d, s);
    XTestFakeKeyEvent(g_d, c, True, CurrentTime);
    XTestFakeKeyEvent(g_d, c, False, CurrentTime);
    XFlush(g_d);
}

void keys(const char* text, double gap = 0.05) {
    for (const char* p = text; *p; ++p) {
        key(*p == ' ' ? XK_space : static_cast<KeySym>(*p));
        sleep_s(gap);
    }
}

// The picture is 640 x 480 at (0, 0) of a 640 x 480 window; text rows are 400 shown as 480.
int row_y(int row) {
    return ((row - 1) * 16 + 8) * 480 / 400;
}

// The pixels of one screen row of the text screen, a line through its middle.
std::vector<unsigned long> strip(int row) {
    std::vector<unsigned long> px(640, 0);
    XImage* im = XGetImage(g_d, g_win, 0, row_y(row), 640, 1, AllPlanes, ZPixmap);
    if (!im) return px;
    for (int x = 0; x < 640; ++x) px[static_cast<std::size_t>(x)] = XGetPixel(im, x, 0);
    XDestroyImage(im);
    return px;
}

// The first column (1-based) in which row `row` has a pixel other than black; 0 for none.
int first_lit(int row, int from_col = 1) {
    auto px = strip(row);
    for (int x = (from_col - 1) * 8; x < 640; ++x)
        if ((px[static_cast<std::size_t>(x)] & 0xFFFFFF) != 0) return x / 8 + 1;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_xbench FOLDER PROGRAM [still|cannon]\n");
        return 2;
    }
    bool cannon = argc > 3 && std::strcmp(argv[3], "cannon") == 0;
    bool editor = argc > 3 && std::strcmp(argv[3], "editor") == 0;
    const char* record = argc > 4 ? argv[4] : nullptr;
    char program[4096];
    if (!realpath(argv[2], program)) {
        std::perror(argv[2]);
        return 2;
    }
    if (const char* x = std::getenv("XSERVER_PID")) g_xserver = std::atoi(x);
    g_d = XOpenDisplay(nullptr);
    if (!g_d) {
        std::fprintf(stderr, "window_xbench: no display\n");
        return 2;
    }
    g_pid = fork();
    if (g_pid == 0) {
        if (chdir(argv[1]) != 0) _exit(127);
        if (record)
            execl(program, program, "--window", "--record", record, static_cast<char*>(nullptr));
        else
            execl(program, program, "--window", static_cast<char*>(nullptr));
        _exit(127);
    }
    double t0 = now_s();
    const char* title = editor ? "Brevanto" : "Quimbaro";
    while (!(g_win = find(DefaultRootWindow(g_d), title)) && now_s() - t0 < 10) sleep_s(0.05);
    if (!g_win) {
        std::fprintf(stderr, "window_xbench: no window\n");
        kill(g_pid, SIGTERM);
        return 1;
    }
    sleep_s(0.5);
    XSetInputFocus(g_d, g_win, RevertToParent, CurrentTime);
    XSync(g_d, False);
    if (editor) {
        blink_anchor(8);
        sleep_s(1.5); // the grid, the cursor blinking on it
        measure("editor", 8, true);
        kill(g_pid, SIGTERM);
        int st = 0;
        waitpid(g_pid, &st, 0);
        return 0;
    }
    sleep_s(1.0); // the intro waits for a key
    keys(" ");
    sleep_s(1.5); // the title: a polling wait, its line blinking
    blink_anchor(4);
    measure("title", 4, true);
    keys("x");
    sleep_s(1.0); // the colour menu waits in READKEY
    measure("readkey", 5, true);
    keys("nlpan", 0.1);
    sleep_s(0.3);
    keys("n");
    sleep_s(1.5); // the stage
    measure("still", 8, true);

    std::size_t first_step = 0;
    if (cannon) {
        // The ball's column on row 10, sampled during 12 s; the longest run in which it only
        // moves left, its cells over its seconds.
        std::vector<std::pair<double, int>> s;
        double end = now_s() + 12;
        while (now_s() < end) {
            s.emplace_back(now_s(), first_lit(10));
            sleep_s(0.02);
        }
        double best_c = 0, best_t = 0;
        std::size_t start = 0;
        for (std::size_t i = 1; i < s.size(); ++i) {
            if (s[i].second == 0 || s[i].second > s[i - 1].second) {
                start = i;
                continue;
            }
            double c = s[start].second - s[i].second, t = s[i].first - s[start].first;
            if (c > best_c) best_c = c, best_t = t;
        }
        if (best_t > 0)
            std::printf("cannonball_pace %.2f cells/s (over %.0f cells)\n", best_c / best_t,
                        best_c);
        else
            std::printf("cannonball_pace none\n");
    } else {
        // Key to screen: steps right and left, each timed until row 22 shows the figure moved.
        std::vector<double> lat;
        first_step = g_sent.size();
        for (int i = 0; i < 20; ++i) {
            sleep_s(0.25);
            auto before = strip(22);
            double k = now_s();
            key(i % 2 ? XK_4 : XK_6);
            while (now_s() - k < 1.0 && strip(22) == before) {
            }
            double got = now_s();
            if (got - k < 1.0) lat.push_back((got - k) * 1000);
        }
        pace::print_latency(lat);
    }

    // The pause: CPU while it waits, and the moment the screensaver (the pixel screen) clears
    // the stage's floor from row 23.
    blink_anchor(4, 228, "text_blink_anchor");
    auto floor_lit = [] {
        auto px = strip(23);
        return std::count_if(px.begin(), px.end(),
                             [](unsigned long p) { return (p & 0xFFFFFF) != 0; });
    };
    double p0 = now_s();
    keys("p");
    sleep_s(1.0);
    measure("paused", 6, true);
    while (floor_lit() > 64 && now_s() - p0 < 30) sleep_s(0.005);
    if (floor_lit() <= 64) {
        std::printf("pause_to_screensaver %.2f s\n", now_s() - p0);
        std::fflush(stdout);
        // The screensaver's squares, beside the pause's poll above as the floor.
        sleep_s(0.5);
        measure("screensaver", 8, true);
    } else {
        std::printf("pause_to_screensaver none\n");
    }
    std::fflush(stdout);
    keys("x");
    sleep_s(1.5);
    double e0 = now_s();
    key(XK_Escape);
    int status = 0;
    while (waitpid(g_pid, &status, WNOHANG) == 0 && now_s() - e0 < 5) sleep_s(0.001);
    std::printf("esc_to_exit %.1f ms\n", (now_s() - e0) * 1000);
    kill(g_pid, SIGTERM);
    waitpid(g_pid, &status, 0);
    XCloseDisplay(g_d);
    if (record && !cannon) pace::print_spread(g_sent, pace::record_times(record), first_step, 20);
    return 0;
}
