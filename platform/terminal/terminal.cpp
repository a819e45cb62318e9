#include "platform/terminal/terminal.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <ncurses.h>
#include <term.h>

#include "platform/cp437.hpp"
#include "platform/realtime/pacer.hpp"
#include "platform/realtime/record.hpp"
#include "platform/realtime/session.hpp"
#include "platform/terminal/fit.hpp"
#include "platform/terminal/keys.hpp"
#include "platform/terminal/look.hpp"
#include "platform/terminal/notice.hpp"
#include "platform/terminal/picture.hpp"

// term.h defines these as macros over the current terminal; they clash with names below.
#undef lines
#undef columns
#undef cursor_visible

namespace plat {

namespace {

using namespace term;

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kEscDelayNs = 30 * kMs;    // a lone ESC is the Escape key after this
constexpr uint64_t kDaTimeoutNs = 250 * kMs;  // waiting for the device-attributes reply
constexpr uint64_t kResizeWaitNs = 400 * kMs; // waiting for the terminal to obey a resize

// ---------------------------------------------------------------- signals
// Everything a handler touches is prepared in advance: fixed buffers, the saved terminal
// modes, a pipe to wake the main loop. Handlers only write, tcsetattr and re-raise.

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
    g_sig.in_program = 0;
}

void enter_terminal() {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &g_sig.program);
    write_all(STDOUT_FILENO, g_sig.enter, g_sig.enter_len);
    g_sig.in_program = 1;
}

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                 SIGBUS, SIGFPE,  SIGILL, SIGABRT, SIGPIPE};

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
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    errno = e;
}

extern "C" void on_tstp(int);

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

void append_cap(char* buf, std::size_t& len, std::size_t cap, const char* s) {
    if (!s || s == reinterpret_cast<const char*>(-1)) return;
    std::size_t n = std::strlen(s);
    if (len + n > cap) return;
    std::memcpy(buf + len, s, n);
    len += n;
}

const char* cap(const char* name) {
    char* s = tigetstr(name);
    return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// ---------------------------------------------------------------- the front-end

// The terminal blinks the cursor itself; blinking text is drawn here.
PaceConfig terminal_pace() {
    PaceConfig c;
    c.blink = true;
    c.cursor = false;
    return c;
}

class TerminalFrontend final : public PacedFrontend {
  public:
    TerminalFrontend() : PacedFrontend(terminal_pace()) {}
    ~TerminalFrontend() override { shutdown(); }

    // On failure, no_terminal tells whether the terminal is what cannot be used.
    bool start(const Options& o, const ProgramInfo& info, Pc& pc, std::string& error,
               bool& no_terminal);
    void discard_record() { rec_.discard(); }

    void attach(Pc& pc) override;
    void run_program(Pc& pc, const std::string& path,
                     const std::vector<std::string>& args) override;
    int finish(Pc& pc, int code) override;

  private:
    // The pacing loop's host.
    uint64_t real_ns() override { return mono_ns(); }
    void wait(Pc& pc, uint64_t deadline_ns) override;
    void present(Pc& pc, const Damage&) override { present(pc); }
    void delivered(uint64_t ms, uint16_t key) override {
        if (rec_.is_open()) rec_.key(ms, key);
    }

    enum class GfxKind : uint8_t { HalfBlock, Braille, Blocks }; // pictures as characters

    void shutdown();
    void pump(Pc& pc, int64_t timeout_ns);
    void read_input(Pc& pc);
    void take_decoded(Pc& pc);
    void handle_signals(Pc& pc);
    void present(Pc& pc);
    void present_text(Pc& pc);
    void present_graphics(Pc& pc);
    void present_sixel(Pc& pc);
    void present_cells(Pc& pc);
    void check_size(Pc& pc);
    void draw_notice(int need_cols, int need_rows);
    void query_terminal(Pc& pc);
    void update_size();
    void redraw_all();
    bool blink_on() { return look_now().blink_on; }
    short pair_for(int fg, int bg);
    void put_cell(int y, int x, char32_t glyph, int fg, int bg);
    void put_text(int y, int x, std::string_view cp437, int fg, int bg);

    const ProgramInfo* info_ = nullptr;
    SCREEN* screen_ = nullptr;
    bool utf8_ = true;
    int colours_ = 8;
    bool under_tmux_ = false;
    bool sixel_ = false;
    int term_rows_ = 24, term_cols_ = 80;
    int px_w_ = 0, px_h_ = 0; // the text area in pixels, 0 when unknown
    KeyDecoder dec_;
    uint64_t last_byte_ns_ = 0;
    char crash_key_ = 0; // test-only: this key crashes the process on purpose

    // What the terminal shows.
    uint64_t shown_version_ = UINT64_MAX, shown_gfx_ = UINT64_MAX;
    uint64_t shown_status_ = UINT64_MAX; // the status line below the PC's screen
    bool shown_graphics_ = false;
    int shown_rows_ = 0;
    std::array<uint32_t, kCols * kMaxRows> shadow_{}; // ch | attr << 8 | 1 << 16 when valid
    bool notice_ = false;                             // the too-small notice is up
    std::array<std::array<short, 16>, 16> pairs_{};
    short next_pair_ = 1;
    std::string asked_size_; // the resize request already sent
    int asked_rows_ = 0, asked_cols_ = 0, start_rows_ = 0, start_cols_ = 0;
    int notice_rows_ = -1, notice_cols_ = -1; // the size the notice was drawn for
    TerminalKind kind_;

    // Graphics.
    GfxKind gfx_kind_ = GfxKind::HalfBlock;
    std::vector<uint8_t> src_copy_; // the pixels last scaled
    Picture scaled_, sent_;
    std::vector<uint32_t> cell_shadow_;
    int gfx_cols_ = 0, gfx_rows_ = 0, gfx_ox_ = 0, gfx_oy_ = 0, cell_w_ = 0, cell_h_ = 0;
    bool gfx_layout_valid_ = false;

    Recorder rec_;
    bool finished_ = false;
};

// ---------------------------------------------------------------- start and end

bool TerminalFrontend::start(const Options& o, const ProgramInfo& info, Pc& pc, std::string& error,
                             bool& no_terminal) {
    info_ = &info;
    no_terminal = true;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "standard input and output are not a terminal";
        return false;
    }
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) {
        error = std::string("the terminal (TERM=") + (term ? term : "") +
                ") cannot position the cursor";
        return false;
    }
    int err = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &err) != OK) {
        error = std::string("the terminal type \"") + term + "\" is unknown";
        return false;
    }
    if (!cap("cup") || tigetflag("hc") > 0 || tigetflag("gn") > 0) {
        del_curterm(cur_term);
        error = std::string("the terminal (TERM=") + term + ") cannot position the cursor";
        return false;
    }
    // Only the character type follows the locale: numbers must keep reading "1.5" as 1.5.
    setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    dec_ = KeyDecoder(utf8_);

    // Strings for giving the terminal back and taking it again, ready for the handlers.
    // CAN and ST first end any sequence or sixel image cut short by the signal.
    append_cap(g_sig.leave, g_sig.leave_len, sizeof g_sig.leave, "\x18\x1b\\");
    for (const char* c : {"sgr0", "cnorm", "rmkx", "rmcup"})
        append_cap(g_sig.leave, g_sig.leave_len, sizeof g_sig.leave, cap(c));
    for (const char* c : {"smcup", "smkx", "clear"})
        append_cap(g_sig.enter, g_sig.enter_len, sizeof g_sig.enter, cap(c));
    del_curterm(cur_term);

    start_session(o, pc);
    // Still before the terminal is taken: a wrong path ends the program on the shell's screen.
    no_terminal = false;
    if (!open_record(o, info.name, pc, rec_, error)) return false;

    if (!utf8_)
        std::fprintf(stderr, "%s: the locale is not UTF-8; glyphs are shown as ASCII stand-ins\n",
                     info.name);
    if (const char* ck = std::getenv("QUIMBARO_TERMINAL_CRASH_KEY"); ck && ck[0])
        crash_key_ = ck[0];

    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "cannot create a pipe";
        return false;
    }
    g_sig.wake_r = fds[0], g_sig.wake_w = fds[1];
    tcgetattr(STDIN_FILENO, &g_sig.shell);

    // Our handlers go in before ncurses starts, so it keeps its own out of the way.
    install(SIGWINCH, on_winch);
    install(SIGTSTP, on_tstp);
    install(SIGCONT, on_cont);
    for (int s : kFatalSignals) {
        struct sigaction sa {};
        sa.sa_handler = on_fatal;
        sigemptyset(&sa.sa_mask);
        sigaction(s, &sa, nullptr);
    }

    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) {
        no_terminal = true;
        for (int sig : kFatalSignals) install(sig, SIG_DFL);
        for (int sig : {SIGWINCH, SIGTSTP, SIGCONT}) install(sig, SIG_DFL);
        error = std::string("the terminal type \"") + term + "\" cannot be used";
        return false;
    }
    set_term(screen_);
    g_sig.active = 1;
    g_sig.in_program = 1;
    if (has_colors()) {
        start_color();
        colours_ = COLORS;
    } else {
        colours_ = 0;
    }
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE); // application keypad: its digits stay digits without Num Lock
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    // Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+O are keys of the PC too; Ctrl+C and Ctrl+Z still
    // interrupt and suspend.
    termios t;
    tcgetattr(STDIN_FILENO, &t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR);
    t.c_lflag &= ~static_cast<tcflag_t>(IEXTEN | ICANON | ECHO);
    t.c_lflag |= ISIG;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &t);
    def_prog_mode();
    g_sig.program = t;

    const char* tmux = std::getenv("TMUX");
    under_tmux_ = (tmux && *tmux) || std::strncmp(term, "tmux", 4) == 0 ||
                  std::strncmp(term, "screen", 6) == 0;
    // Whatever lies outside the PC's screen is black, as around a monitor's picture.
    {
        wchar_t blank[2] = {L' ', 0};
        cchar_t bg;
        setcchar(&bg, blank, A_NORMAL, pair_for(7, 0), nullptr);
        wbkgrndset(stdscr, &bg);
    }
    kind_ = TerminalKind::from_environment();
    update_size();
    start_rows_ = term_rows_, start_cols_ = term_cols_;
    query_terminal(pc);
    return true;
}

void TerminalFrontend::shutdown() {
    if (!g_sig.active) return;
    if (screen_) {
        endwin();
        leave_terminal();
        delscreen(screen_);
        screen_ = nullptr;
    }
    leave_terminal();
    // A terminal that grew when asked gets its own size back.
    if (asked_rows_ > 0 && term_rows_ == asked_rows_ && term_cols_ == asked_cols_ &&
        (start_rows_ != term_rows_ || start_cols_ != term_cols_)) {
        std::string back =
            "\x1b[8;" + std::to_string(start_rows_) + ";" + std::to_string(start_cols_) + "t";
        write_all(STDOUT_FILENO, back.data(), back.size());
    }
    for (int s : kFatalSignals) install(s, SIG_DFL);
    install(SIGWINCH, SIG_DFL);
    install(SIGTSTP, SIG_DFL);
    install(SIGCONT, SIG_DFL);
    g_sig.active = 0;
    if (g_sig.wake_r >= 0) ::close(g_sig.wake_r);
    if (g_sig.wake_w >= 0) ::close(g_sig.wake_w);
    g_sig.wake_r = g_sig.wake_w = -1;
}

int TerminalFrontend::finish(Pc& pc, int code) {
    if (!finished_) {
        finished_ = true;
        (void)pc;
        shutdown();
    }
    return code;
}

void TerminalFrontend::attach(Pc& pc) {
    PacedFrontend::attach(pc);
    check_size(pc);
}

// Asks for the text area in pixels and the device attributes; the attributes go last, as a
// sentinel: every terminal answers them, and after their reply no other is coming.
void TerminalFrontend::query_terminal(Pc& pc) {
    if (under_tmux_) return; // tmux swallows sixel images; the character drawing is used
    const char q[] = "\x1b[14t\x1b[c";
    write_all(STDOUT_FILENO, q, sizeof q - 1);
    uint64_t until = mono_ns() + kDaTimeoutNs;
    while (!dec_.replies().attrs) {
        uint64_t now = mono_ns();
        if (now >= until) break;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        int ms = static_cast<int>((until - now) / kMs) + 1;
        if (poll(&p, 1, ms) <= 0) continue;
        uint8_t buf[256];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            dec_.feed(buf[i]);
            take_decoded(pc);
        }
    }
    sixel_ = dec_.replies().sixel;
    if (px_w_ == 0 && dec_.replies().text_w > 0)
        px_w_ = dec_.replies().text_w, px_h_ = dec_.replies().text_h;
}

void TerminalFrontend::update_size() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        if (ws.ws_row != term_rows_ || ws.ws_col != term_cols_ || LINES != ws.ws_row ||
            COLS != ws.ws_col)
            resizeterm(ws.ws_row, ws.ws_col);
        term_rows_ = ws.ws_row, term_cols_ = ws.ws_col;
        if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) px_w_ = ws.ws_xpixel, px_h_ = ws.ws_ypixel;
    } else {
        term_rows_ = LINES, term_cols_ = COLS;
    }
    gfx_layout_valid_ = false;
}

// ---------------------------------------------------------------- input

void TerminalFrontend::read_input(Pc& pc) {
    uint8_t buf[512];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) throw RunEnd{1}; // the terminal is gone
    last_byte_ns_ = mono_ns();
    for (ssize_t i = 0; i < n; ++i) {
        dec_.feed(buf[i]);
        take_decoded(pc); // after each byte: the decoder's own queue is short
    }
}

void TerminalFrontend::take_decoded(Pc&) {
    uint16_t k;
    while (dec_.next(k)) {
        if (crash_key_ && k == static_cast<uint8_t>(crash_key_)) {
            // Test-only: a real invalid access, to show that a crash gives the terminal back.
            void (*volatile nowhere)() = nullptr;
            nowhere();
        }
        if (notice_) continue; // the player cannot see what keys would do now
        key(k);
    }
}

void TerminalFrontend::wait(Pc& pc, uint64_t deadline_ns) {
    if (deadline_ns == kForever) return pump(pc, -1);
    uint64_t now = mono_ns();
    pump(pc, deadline_ns > now ? static_cast<int64_t>(deadline_ns - now) : 0);
}

void TerminalFrontend::pump(Pc& pc, int64_t timeout_ns) {
    uint64_t now = mono_ns();
    if (dec_.pending()) {
        int64_t left =
            static_cast<int64_t>(last_byte_ns_ + kEscDelayNs) - static_cast<int64_t>(now);
        left = std::max<int64_t>(left, 0);
        timeout_ns = timeout_ns < 0 ? left : std::min(timeout_ns, left);
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_sig.wake_r, POLLIN, 0}};
    timespec ts{};
    if (timeout_ns >= 0) {
        ts.tv_sec = static_cast<time_t>(timeout_ns / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(timeout_ns % 1'000'000'000);
    }
    int r = ppoll(fds, 2, timeout_ns < 0 ? nullptr : &ts, nullptr);
    if (r > 0) {
        if (fds[1].revents) {
            char drain[64];
            while (::read(g_sig.wake_r, drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_input(pc);
    }
    if (dec_.pending() && mono_ns() - last_byte_ns_ >= kEscDelayNs) {
        dec_.expire();
        take_decoded(pc);
    }
    handle_signals(pc);
}

void TerminalFrontend::handle_signals(Pc& pc) {
    if (g_sig.resumed) {
        g_sig.resumed = 0;
        update_size();
        redraw_all();
        rebase(); // a suspension is not time the program should make up
    }
    if (g_sig.winch) {
        g_sig.winch = 0;
        update_size();
        redraw_all();
        check_size(pc);
    }
}

void TerminalFrontend::run_program(Pc& pc, const std::string& path,
                                   const std::vector<std::string>& args) {
    present(pc);
    std::fflush(stdout);
    leave_terminal();
    Frontend::run_program(pc, path, args);
    enter_terminal();
    update_size();
    redraw_all();
    rebase();
    present(pc);
}

// ---------------------------------------------------------------- size

void TerminalFrontend::check_size(Pc& pc) {
    int need_rows = pc.graphics ? 1 : pc.rows, need_cols = pc.graphics ? 1 : kCols;
    auto room = [&] { return room_for(pc.graphics, pc.rows, term_cols_, term_rows_); };
    if (room() == Room::Whole) return;
    int want_rows = std::max(need_rows, term_rows_), want_cols = std::max(need_cols, term_cols_);
    std::string req = "\x1b[8;" + std::to_string(want_rows) + ";" + std::to_string(want_cols) + "t";
    if (asked_size_ != req) {
        // Ask once per size; a terminal that allows it grows at once. Where the screen can be
        // shown meanwhile (all but a blank last row), nothing waits for it.
        asked_size_ = req;
        asked_rows_ = want_rows, asked_cols_ = want_cols;
        write_all(STDOUT_FILENO, req.data(), req.size());
        uint64_t until = mono_ns() + kResizeWaitNs;
        while (room() == Room::TooSmall) {
            uint64_t now = mono_ns();
            if (now >= until) break;
            pollfd p{g_sig.wake_r, POLLIN, 0};
            poll(&p, 1, static_cast<int>((until - now) / kMs) + 1);
            char drain[64];
            while (::read(g_sig.wake_r, drain, sizeof drain) > 0) {
            }
            g_sig.winch = 0;
            update_size();
        }
    }
    if (room() != Room::TooSmall) return; // the drawing tells whether the last row matters
    // Too small: the clock stops and a notice says what is needed, until it fits.
    while (room() == Room::TooSmall) {
        if (!notice_ || notice_rows_ != term_rows_ || notice_cols_ != term_cols_ || g_sig.resumed) {
            g_sig.resumed = 0;
            draw_notice(need_cols, need_rows);
        }
        pump(pc, -1);
        update_size();
    }
    notice_ = false;
    werase(stdscr); // the notice's cells outside the PC's screen would stay otherwise
    redraw_all();
    rebase();
}

// The too-small notice over the whole terminal; keys are not read while it shows.
void TerminalFrontend::draw_notice(int need_cols, int need_rows) {
    notice_ = true;
    notice_rows_ = term_rows_, notice_cols_ = term_cols_;
    clearok(curscr, TRUE);
    werase(stdscr);
    shadow_.fill(0); // the screen's cells are no longer on the terminal
    auto lines = size_notice(need_cols, need_rows, term_cols_, term_rows_,
                             size_hint(kind_, need_cols, need_rows));
    int y0 = (term_rows_ - static_cast<int>(lines.size())) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int x = (term_cols_ - static_cast<int>(lines[i].size())) / 2;
        for (char c : lines[i])
            put_cell(y0 + static_cast<int>(i), x++,
                     utf8_ ? kCp437[static_cast<uint8_t>(c)]
                           : kAsciiFallback[static_cast<uint8_t>(c)],
                     15, 0);
    }
    curs_set(0);
    wnoutrefresh(stdscr);
    doupdate();
}

// ---------------------------------------------------------------- drawing

short TerminalFrontend::pair_for(int fg, int bg) {
    if (colours_ == 0) return 0;
    TermColour f = pc_colour(fg, colours_), b = pc_colour(bg, colours_);
    if (colours_ < 16) fg = f.colour, bg = b.colour; // pairs by what the terminal can show
    // Every pair is set explicitly: the terminal's own default colours may be anything.
    short& p = pairs_[static_cast<std::size_t>(fg & 15)][static_cast<std::size_t>(bg & 15)];
    if (p == 0 && next_pair_ < COLOR_PAIRS) {
        if (init_pair(next_pair_, f.colour, b.colour) == OK) p = next_pair_++;
    }
    return p;
}

void TerminalFrontend::put_cell(int y, int x, char32_t glyph, int fg, int bg) {
    if (y < 0 || x < 0 || y >= term_rows_ || x >= term_cols_) return;
    attr_t a = A_NORMAL;
    if (colours_ == 0) {
        if (bg != 0) a |= A_REVERSE;
    } else {
        TermColour f = pc_colour(fg, colours_);
        if (f.emph == TermColour::Emph::Bold) a |= A_BOLD;
        if (f.emph == TermColour::Emph::Dim) a |= A_DIM;
    }
    wchar_t wc[2] = {static_cast<wchar_t>(glyph), 0};
    cchar_t cc;
    setcchar(&cc, wc, a, pair_for(fg, bg), nullptr);
    mvwadd_wch(stdscr, y, x, &cc);
}

void TerminalFrontend::redraw_all() {
    clearok(curscr, TRUE);
    shadow_.fill(0);
    notice_rows_ = notice_cols_ = -1;
    std::fill(cell_shadow_.begin(), cell_shadow_.end(), ~0u);
    std::fill(sent_.px.begin(), sent_.px.end(), 0xFF);
    src_copy_.clear();
    gfx_layout_valid_ = false;
    shown_version_ = UINT64_MAX;
    shown_gfx_ = UINT64_MAX;
    shown_status_ = UINT64_MAX;
    redraw(); // the pacing loop presents everything again
}

void TerminalFrontend::present(Pc& pc) {
    if (pc.rows != shown_rows_ || pc.graphics != shown_graphics_) {
        check_size(pc);
        redraw_all();
        werase(stdscr);
        if (pc.graphics && !shown_graphics_) {
            // The text screen goes before the picture comes.
            curs_set(0);
            wnoutrefresh(stdscr);
            doupdate();
        }
        shown_rows_ = pc.rows;
        shown_graphics_ = pc.graphics;
    }
    if (pc.graphics)
        present_graphics(pc);
    else
        present_text(pc);
    shown_version_ = pc.screen_version;
    shown_gfx_ = pc.gfx_version;
}

void TerminalFrontend::present_text(Pc& pc) {
    // On a terminal a row short, a screen that writes its last row shows the notice until
    // that row is blank again (or the terminal grows); the program runs on meanwhile.
    if (!shows_whole_picture(pc, term_cols_, term_rows_)) {
        if (!notice_ || notice_rows_ != term_rows_ || notice_cols_ != term_cols_)
            draw_notice(kCols, pc.rows);
        return;
    }
    if (notice_) {
        notice_ = false;
        werase(stdscr);
        redraw_all();
    }
    bool on = blink_on();
    for (int y = 0; y < pc.rows; ++y) {
        for (int x = 0; x < kCols; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * kCols + x;
            const Cell& c = pc.cells[i];
            bool blink = c.attr & 0x80;
            uint8_t ch = blink && !on ? ' ' : c.ch; // the off half of a blink shows the background
            int fg = c.attr & 15, bg = (c.attr >> 4) & 7;
            uint32_t key =
                ch | static_cast<uint32_t>(fg) << 8 | static_cast<uint32_t>(bg) << 12 | 1u << 16;
            if (shadow_[i] == key) continue;
            shadow_[i] = key;
            put_cell(y, x, utf8_ ? kCp437[ch] : static_cast<char32_t>(ascii_stand_in(ch, fg)), fg,
                     bg);
        }
    }
    // The program's status line, on the row below the PC's screen where the terminal has one.
    if (pc.status_version != shown_status_ && term_rows_ > pc.rows) {
        shown_status_ = pc.status_version;
        for (int x = 0; x < kCols; ++x) {
            auto ch = x < static_cast<int>(pc.status.size())
                          ? static_cast<uint8_t>(pc.status[static_cast<std::size_t>(x)])
                          : uint8_t{' '};
            put_cell(pc.rows, x, utf8_ ? kCp437[ch] : static_cast<char32_t>(ascii_stand_in(ch, 0)),
                     0, 7);
        }
    }
    if (pc.cursor_visible && pc.cy >= 1 && pc.cy <= std::min(pc.rows, term_rows_) && pc.cx >= 1 &&
        pc.cx <= kCols) {
        curs_set(1);
        wmove(stdscr, pc.cy - 1, pc.cx - 1);
    } else {
        curs_set(0);
    }
    wnoutrefresh(stdscr);
    doupdate();
}

void TerminalFrontend::present_graphics(Pc& pc) {
    if (sixel_ && px_w_ > 0 && px_h_ > 0 && term_rows_ >= 2) {
        present_sixel(pc);
        return;
    }
    present_cells(pc);
}

namespace {
// Rescales the target rows whose source rows changed since the last copy; true if any did.
bool rescale(const Pc& pc, std::vector<uint8_t>& copy, Picture& pic) {
    bool all = copy.size() != pc.pixels.size();
    std::array<bool, kGfxH> changed{};
    bool any = all;
    for (int y = 0; y < kGfxH; ++y) {
        changed[y] =
            all || std::memcmp(&copy[static_cast<std::size_t>(y) * kGfxW],
                               &pc.pixels[static_cast<std::size_t>(y) * kGfxW], kGfxW) != 0;
        any = any || changed[y];
    }
    if (!any) return false;
    for (int ty = 0; ty < pic.h; ++ty) {
        int y0 = static_cast<int>(static_cast<long>(ty) * kGfxH / pic.h);
        int y1 = std::max(y0 + 1, static_cast<int>(static_cast<long>(ty + 1) * kGfxH / pic.h));
        bool d = false;
        for (int y = y0; y < y1 && !d; ++y) d = changed[y];
        if (d) scale_rows(pc.pixels.data(), kGfxW, kGfxH, pic, ty, ty + 1);
    }
    copy.assign(pc.pixels.begin(), pc.pixels.end());
    return true;
}
} // namespace

void TerminalFrontend::present_cells(Pc& pc) {
    GfxKind kind = !utf8_           ? GfxKind::Blocks
                   : colours_ >= 16 ? GfxKind::HalfBlock
                                    : GfxKind::Braille;
    int sx = kind == GfxKind::Braille ? 2 : 1;
    int sy = kind == GfxKind::Braille ? 4 : kind == GfxKind::HalfBlock ? 2 : 1;
    if (!gfx_layout_valid_ || kind != gfx_kind_) {
        gfx_kind_ = kind;
        bool px = px_w_ > 0 && px_h_ > 0;
        int cw = px ? std::max(1, px_w_ / term_cols_) : 1,
            ch = px ? std::max(1, px_h_ / term_rows_) : 2;
        Fit f = fit_4_3(term_cols_, term_rows_, cw, ch, sx, sy);
        scaled_.resize(f.w, f.h);
        gfx_cols_ = (f.w + sx - 1) / sx;
        gfx_rows_ = (f.h + sy - 1) / sy;
        gfx_ox_ = (term_cols_ - gfx_cols_) / 2;
        gfx_oy_ = (term_rows_ - gfx_rows_) / 2;
        cell_shadow_.assign(static_cast<std::size_t>(gfx_cols_) * gfx_rows_, ~0u);
        src_copy_.clear();
        werase(stdscr);
        gfx_layout_valid_ = true;
    }
    if (!rescale(pc, src_copy_, scaled_) &&
        std::none_of(cell_shadow_.begin(), cell_shadow_.end(), [](uint32_t v) { return v == ~0u; }))
        return;
    auto px = [&](int x, int y) -> int {
        return x < scaled_.w && y < scaled_.h ? scaled_.at(x, y) : 0;
    };
    for (int cy = 0; cy < gfx_rows_; ++cy) {
        for (int cx = 0; cx < gfx_cols_; ++cx) {
            uint32_t key;
            char32_t glyph;
            int fg, bg;
            if (kind == GfxKind::HalfBlock) {
                fg = px(cx, 2 * cy), bg = px(cx, 2 * cy + 1);
                glyph = fg == bg ? U' ' : U'\u2580';
                if (fg == bg) fg = 7;
            } else if (kind == GfxKind::Braille) {
                unsigned dots = 0;
                std::array<int, 16> n{};
                for (int k = 0; k < 8; ++k) {
                    int v = px(2 * cx + k / 4, 4 * cy + k % 4);
                    if (v) dots |= 1u << k, ++n[v];
                }
                fg = static_cast<int>(std::max_element(n.begin(), n.end()) - n.begin());
                bg = 0;
                glyph = dots ? braille(dots) : U' ';
                if (!dots) fg = 7;
            } else {
                bg = px(cx, cy);
                fg = 7;
                glyph = U' ';
            }
            key = static_cast<uint32_t>(glyph) ^ static_cast<uint32_t>(fg) << 24 ^
                  static_cast<uint32_t>(bg) << 28;
            uint32_t& s = cell_shadow_[static_cast<std::size_t>(cy) * gfx_cols_ + cx];
            if (s == key) continue;
            s = key;
            put_cell(gfx_oy_ + cy, gfx_ox_ + cx, glyph, fg, bg);
        }
    }
    curs_set(0);
    wnoutrefresh(stdscr);
    doupdate();
}

void TerminalFrontend::present_sixel(Pc& pc) {
    if (!gfx_layout_valid_) {
        cell_w_ = std::max(1, px_w_ / term_cols_);
        cell_h_ = std::max(1, px_h_ / term_rows_);
        // The last row stays free, so an image never makes the terminal scroll.
        int area_w = term_cols_ * cell_w_, area_h = (term_rows_ - 1) * cell_h_;
        int w = std::min({kGfxW, area_w, area_h * 4 / 3});
        int h = w * 3 / 4;
        scaled_.resize(w, h);
        sent_.resize(w, h);
        std::fill(sent_.px.begin(), sent_.px.end(), 0xFF);
        src_copy_.clear();
        // A clean screen for the picture (removes an earlier one of another size).
        clearok(curscr, TRUE);
        werase(stdscr);
        curs_set(0);
        wnoutrefresh(stdscr);
        doupdate();
        gfx_layout_valid_ = true;
        const char scrolling[] = "\x1b[?80l"; // images start at the cursor
        write_all(STDOUT_FILENO, scrolling, sizeof scrolling - 1);
    }
    rescale(pc, src_copy_, scaled_);
    std::string out;
    int strips = (scaled_.h + cell_h_ - 1) / cell_h_;
    for (int r = 0; r < strips; ++r) {
        int y0 = r * cell_h_, y1 = std::min(scaled_.h, y0 + cell_h_);
        int xmin = scaled_.w, xmax = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < scaled_.w; ++x)
                if (scaled_.at(x, y) != sent_.at(x, y))
                    xmin = std::min(xmin, x), xmax = std::max(xmax, x);
        if (xmax < 0) continue;
        int c0 = xmin / cell_w_, c1 = xmax / cell_w_;
        int x0 = c0 * cell_w_, x1 = std::min(scaled_.w, (c1 + 1) * cell_w_);
        out += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c0 + 1) + "H";
        append_sixel(out, scaled_, x0, y0, x1 - x0, y1 - y0);
        for (int y = y0; y < y1; ++y)
            std::memcpy(&sent_.px[static_cast<std::size_t>(y) * sent_.w + x0],
                        &scaled_.px[static_cast<std::size_t>(y) * scaled_.w + x0],
                        static_cast<std::size_t>(x1 - x0));
    }
    if (out.empty()) return;
    std::fflush(stdout);
    write_all(STDOUT_FILENO, out.data(), out.size());
    // ncurses no longer knows where the cursor is.
    clearok(curscr, FALSE);
}

void restore_at_exit() {
    leave_terminal();
}

} // namespace

std::unique_ptr<Frontend> make_terminal(const Options& o, const ProgramInfo& info, Pc& pc,
                                        int& exit_code) {
    auto fe = std::make_unique<TerminalFrontend>();
    std::string error;
    bool no_terminal = false;
    if (!fe->start(o, info, pc, error, no_terminal)) {
        fe->discard_record(); // no session, no record of one
        if (no_terminal)
            std::fprintf(stderr, "%s: %s; to run without a terminal, use --headless (see --help)\n",
                         info.name, error.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        exit_code = 2;
        return nullptr;
    }
    static bool registered = false;
    if (!registered) registered = std::atexit(restore_at_exit) == 0;
    pc.fe = fe.get();
    fe->attach(pc);
    return fe;
}

} // namespace plat
