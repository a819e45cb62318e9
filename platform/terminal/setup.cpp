// The terminal set up for the program and given back, and what is asked of it: its kind,
// its size in cells and pixels, sixel pictures.
#include "platform/terminal/frontend.hpp"

namespace plat::term {

namespace {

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

} // namespace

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
    // Until its screen has been left and taken again once, ncurses flushes its output at
    // every cursor move: three writes a picture. Done first, before anything is set up or
    // drawn (leaving turns the keypad off), each picture goes to the terminal in one write.
    endwin();
    doupdate();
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
    // The loop reads the keyboard itself: an update is never cut short by a key waiting, and
    // does not look at the input for one (two system calls at every picture).
    typeahead(-1);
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
    take_text_caps();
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

void TerminalFrontend::take_text_caps() {
    cup_ = cap("cup");
    ansi_cup_ = cup_ && std::strcmp(cup_, "\x1b[%i%p1%d;%p2%dH") == 0;
    setaf_ = cap("setaf");
    setab_ = cap("setab");
    const char* sgr0 = cap("sgr0");
    auto str = [](const char* name) {
        const char* s = cap(name);
        return std::string(s ? s : "");
    };
    sgr0_ = str("sgr0"), bold_ = str("bold"), dim_ = str("dim"), rev_ = str("rev");
    ncv_ = std::max(0, tigetnum("ncv"));
    // Written by us where each glyph simply takes its cell: the library alone knows how to
    // fill the last cell of a terminal that scrolls when it is written, and to mind the cells
    // that attributes take up on some old terminals.
    bool scrolls_at_last_cell = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
    own_text_ = cup_ && sgr0 && !scrolls_at_last_cell && tigetnum("xmc") <= 0 &&
                (colours_ == 0 || (setaf_ && setab_));
    rest_ = sgr0_;
    if (own_text_ && colours_ > 0) {
        // The library's own pair 0, the look it expects after each of its pictures.
        if (const char* a = tiparm(setaf_, COLOR_WHITE)) rest_ += a;
        if (const char* a = tiparm(setab_, COLOR_BLACK)) rest_ += a;
    }
    for (std::size_t b = 0; b < 256; ++b) {
        glyphs_[b].clear();
        append_utf8(glyphs_[b], kCp437[b]);
    }
}

void TerminalFrontend::append_look(std::string& out, uint8_t look) {
    if (!have_look_[look]) {
        std::string s = sgr0_;
        int fg = look & 15, bg = look >> 4;
        if (colours_ == 0) {
            if (bg != 0) s += rev_;
        } else {
            TermColour f = pc_colour(fg, colours_), b = pc_colour(bg, colours_);
            // What the terminal cannot show together with colours is left out, as the
            // library does (no_color_video: 16 dim, 32 bold).
            if (f.emph == TermColour::Emph::Bold && !(ncv_ & 32)) s += bold_;
            if (f.emph == TermColour::Emph::Dim && !(ncv_ & 16)) s += dim_;
            if (const char* a = tiparm(setaf_, f.colour)) s += a;
            if (const char* a = tiparm(setab_, b.colour)) s += a;
        }
        looks_[look] = std::move(s);
        have_look_[look] = true;
    }
    out += looks_[look];
}

void TerminalFrontend::append_move(std::string& out, int y, int x) {
    if (!ansi_cup_) {
        if (const char* s = tiparm(cup_, y, x)) out += s;
        return;
    }
    auto number = [&out](int v) {
        char digits[12];
        int n = 0;
        do digits[n++] = static_cast<char>('0' + v % 10);
        while ((v /= 10) > 0);
        while (n > 0) out += digits[--n];
    };
    out += "\x1b[";
    number(y + 1);
    out += ';';
    number(x + 1);
    out += 'H';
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
    out_.set_cols(term_cols_);
    gfx_layout_valid_ = false;
}

} // namespace plat::term
