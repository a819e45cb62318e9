// The terminal front-end's class, shared by the files that implement it by concept:
// terminal.cpp (its life), setup.cpp (the terminal set up and queried), signals.cpp, input.cpp,
// size.cpp (the notice while the terminal is too small), text.cpp and graphics.cpp (drawing;
// cells, of text or of a picture, go out through TextOut where the terminal allows; ncurses
// clears the screen and draws the rest).
#pragma once
// Before term.h, whose macros would break the PC's names.
#include "platform/cli.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <ncurses.h>
#include <term.h>

#include "platform/cp437.hpp"
#include "platform/realtime/recording.hpp"
#include "platform/realtime/session.hpp"
#include "platform/terminal/fit.hpp"
#include "platform/terminal/keys.hpp"
#include "platform/terminal/look.hpp"
#include "platform/terminal/notice.hpp"
#include "platform/terminal/picture.hpp"
#include "platform/terminal/signals.hpp"
#include "platform/terminal/text_out.hpp"

// term.h defines these as macros over the current terminal; they clash with names below.
#undef lines
#undef columns
#undef cursor_visible

namespace plat::term {

inline constexpr uint64_t kMs = 1'000'000;
inline constexpr uint64_t kEscDelayNs = 30 * kMs;    // a lone ESC is the Escape key after this
inline constexpr uint64_t kDaTimeoutNs = 250 * kMs;  // waiting for the device-attributes reply
inline constexpr uint64_t kResizeWaitNs = 400 * kMs; // waiting for the terminal to obey a resize

// The terminal blinks the cursor itself; blinking text is drawn here.
inline PaceConfig terminal_pace() {
    PaceConfig c;
    c.blink = true;
    c.cursor = false;
    return c;
}

class TerminalFrontend final : public RecordingFrontend {
  public:
    TerminalFrontend() : RecordingFrontend(terminal_pace()) {}
    ~TerminalFrontend() override { shutdown(); }

    // On failure, no_terminal tells whether the terminal is what cannot be used.
    bool start(const Options& o, const ProgramInfo& info, Pc& pc, std::string& error,
               bool& no_terminal);

    void attach(Pc& pc) override;
    void run_program(Pc& pc, const std::string& path,
                     const std::vector<std::string>& args) override;
    int finish(Pc& pc, int code) override;

  private:
    // The pacing loop's host.
    void wait(Pc& pc, uint64_t deadline_ns) override;
    void present(Pc& pc, const Damage& d) override { present(pc, &d); }

    enum class GfxKind : uint8_t { HalfBlock, Braille, Blocks }; // pictures as characters

    void shutdown();
    void pump(Pc& pc, int64_t timeout_ns);
    void read_input(Pc& pc);
    void take_decoded(Pc& pc);
    void handle_signals(Pc& pc);
    // d: what changed since the last picture, as the pacing loop tells; none: anything may have.
    void present(Pc& pc, const Damage* d = nullptr);
    void present_text(Pc& pc, const Damage* d);
    void hide_cursor();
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
    // A cell of the text screen, through TextOut where the terminal allows (own_text_).
    void draw_cell(int y, int x, uint8_t ch, int fg, int bg);
    void take_text_caps();
    void append_look(std::string& out, uint8_t look);
    void append_move(std::string& out, int y, int x);
    // Sends what TextOut holds, the cursor shown or not.
    void flush_text(bool cursor);
    // The library clears the terminal before TextOut draws on it.
    void clear_for_own_text();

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
    bool shadow_whole_ = false;                       // shadow_ holds every row of the screen shown
    std::array<bool, kMaxRows> row_blinks_{}; // the row holds a blinking cell, as last drawn
    // A blank cell as the library leaves the terminal when it clears it.
    static constexpr uint32_t kBlankKey = ' ' | 7u << 8 | 1u << 16;
    static constexpr int kRewriteGap = 4; // unchanged cells written again rather than a move

    // The text screen written by us: the terminal's strings for it, and each look's.
    bool own_text_ = false;
    const char* cup_ = nullptr;
    bool ansi_cup_ = false; // cup is the usual CSI row ; column H, written without the library
    const char* setaf_ = nullptr;
    const char* setab_ = nullptr;
    std::string sgr0_, bold_, dim_, rev_, rest_;
    int ncv_ = 0; // attributes the terminal cannot show with colours
    std::array<std::string, 256> looks_;
    std::array<bool, 256> have_look_{};
    std::array<std::string, 256> glyphs_{}; // each CP437 glyph in UTF-8
    TextOut out_{TextOut::Terminal{[this](std::string& o, int y, int x) { append_move(o, y, x); },
                                   [this](std::string& o, uint8_t look) { append_look(o, look); },
                                   [this](std::string& o) { o += rest_; }}};
    bool notice_ = false; // the too-small notice is up
    std::array<std::array<short, 16>, 16> pairs_{};
    short next_pair_ = 1;
    std::string asked_size_; // the resize request already sent
    int asked_rows_ = 0, asked_cols_ = 0, start_rows_ = 0, start_cols_ = 0;
    int notice_rows_ = -1, notice_cols_ = -1; // the size the notice was drawn for
    TerminalKind kind_;

    // Graphics.
    GfxKind gfx_kind_ = GfxKind::HalfBlock;
    bool scaled_valid_ = false; // scaled_ holds the pixels as last presented
    Picture scaled_, sent_;
    std::vector<uint32_t> cell_shadow_;
    int gfx_cols_ = 0, gfx_rows_ = 0, gfx_ox_ = 0, gfx_oy_ = 0, cell_w_ = 0, cell_h_ = 0;
    bool gfx_layout_valid_ = false;
    const GfxDamage* gfx_changed_ = nullptr; // the pixels changed since the last picture

    bool finished_ = false;
};

} // namespace plat::term
