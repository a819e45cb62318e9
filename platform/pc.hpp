// The emulated PC that both programs run on: a CP437 text screen with VGA attributes, a
// keyboard queue of PC key codes, an emulated clock, a 640 x 480 16-colour pixel screen,
// text files in the current folder, program start and random numbers.
//
// Everything above platform/ talks to the machine only through Pc; a Frontend
// (platform/frontend.hpp) presents it (headless for tests, a terminal for players) and feeds
// it keys and real time. The machine's parts are defined in platform/pc/, a file for each:
// console (text screen and line input), keyboard, graphics, files, program (external
// programs), random, number (parsing), clock (start and speed) and costs (the cost table).
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/frontend.hpp"
#include "platform/pc/costs.hpp"

namespace plat {

struct Cell {
    uint8_t ch = ' ';
    uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

inline constexpr int kCols = 80;
inline constexpr int kMaxRows = 50;
inline constexpr int kGfxW = 640;
inline constexpr int kGfxH = 480;
inline constexpr int kKeyBuffer = 16;
inline constexpr int kFont8x8 = 256;
inline constexpr int kStartMode = 3; // 80 x 25 colour text

// A rectangle of the pixel screen: columns x0 .. x1 - 1 of rows y0 .. y1 - 1.
struct GfxRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
    bool contains(const GfxRect& r) const {
        return r.x0 >= x0 && r.x1 <= x1 && r.y0 >= y0 && r.y1 <= y1;
    }
    bool operator==(const GfxRect&) const = default;
};
// The smallest rectangle holding both (either may be empty).
GfxRect united(const GfxRect& a, const GfxRect& b);

// Where the pixel screen changed: a few rectangles that together hold every pixel whose
// colour changed. Few, so that a presenter sends a handful of pictures; more than one, so
// that the screensaver's two squares far apart stay two small boxes instead of the screen
// between them. A rectangle beyond kMax joins the pair whose union wastes the least area.
struct GfxDamage {
    static constexpr int kMax = 4;
    std::array<GfxRect, kMax> rects{};
    int count = 0;
    bool empty() const { return count == 0; }
    void clear() { count = 0; }
    void add(const GfxRect& r); // r lies on the screen
    // One pixel: it grows a rectangle it touches, as a line drawn dot by dot does.
    void add_pixel(int x, int y) {
        for (int i = 0; i < count; ++i) {
            GfxRect& b = rects[static_cast<std::size_t>(i)];
            if (x >= b.x0 - 1 && x <= b.x1 && y >= b.y0 - 1 && y <= b.y1) {
                if (x < b.x0) b.x0 = x;
                if (x >= b.x1) b.x1 = x + 1;
                if (y < b.y0) b.y0 = y;
                if (y >= b.y1) b.y1 = y + 1;
                return;
            }
        }
        add({x, y, x + 1, y + 1});
    }
};

// Key codes in the keyboard buffer: 0..255 a plain character; kExtended | scan an extended key.
inline constexpr uint16_t kExtended = 0x100;

// A text file in the current folder, with the semantics the programs rely on: bytes come
// through as they are (CR and LF included), end of file is the physical end or a byte 26,
// and a failed operation leaves no state behind except its own result.
struct TextFile {
    std::string name;
    std::FILE* f = nullptr;
    bool writing = false;
    bool failed = false;   // a write failed since the file was opened
    bool atomic = false;   // write to a temporary file and rename it over the name on close
    std::string temp_name; // the temporary file while an atomic write is open
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();
};

struct Pc {
    Frontend* fe = nullptr;

    // ---- clock ----
    uint64_t now_ns = 0;
    uint64_t next_sync_ns = UINT64_MAX;
    std::array<uint64_t, static_cast<int>(Call::Count)> cost_ns{}; // scaled by speed
    int speed_percent = 100;
    void set_speed(int percent);
    void charge(Call c) {
        now_ns += cost_ns[static_cast<int>(c)];
        if (now_ns >= next_sync_ns) fe->on_time(*this);
    }
    void advance(uint64_t ns) {
        now_ns += ns;
        if (now_ns >= next_sync_ns) fe->on_time(*this);
    }

    // ---- text screen ----
    int rows = 25;
    int last_mode = kStartMode;
    std::array<Cell, kCols * kMaxRows> cells{};
    int cx = 1, cy = 1;                       // cursor, screen coordinates
    int wx1 = 1, wy1 = 1, wx2 = 80, wy2 = 25; // window, screen coordinates
    uint8_t attr = 0x07;                      // TextAttr
    uint64_t screen_version = 0;              // bumped on every change a front-end may show
    bool cursor_visible = true;

    Cell& cell(int x, int y) { return cells[(y - 1) * kCols + (x - 1)]; }
    const Cell& cell(int x, int y) const { return cells[(y - 1) * kCols + (x - 1)]; }

    void TEXTMODE(int mode);
    void CLRSCR();
    // The calls a game tick makes all the time are defined here, so that they inline.
    void GOTOXY(int x, int y) {
        charge(Call::GotoXY);
        int sx = wx1 + x - 1, sy = wy1 + y - 1;
        if (x < 1 || y < 1 || sx > wx2 || sy > wy2) return; // outside the window: ignored
        cx = sx, cy = sy;
        ++screen_version;
    }
    int WHEREX();
    int WHEREY();
    void WINDOW(int x1, int y1, int x2, int y2);
    void TEXTCOLOR(int c) {
        charge(Call::TextColor);
        attr = static_cast<uint8_t>((attr & 0x70) | (c & 0x0F) | ((c & 0xF0) ? 0x80 : 0));
    }
    void TEXTBACKGROUND(int c);
    void WRITE(uint8_t ch) {
        charge(Call::WriteChar);
        // A byte that is not a control (bell, backspace, line feed, return) and does not reach
        // the window's edge goes straight to its cell.
        constexpr uint32_t kControls = 1u << 7 | 1u << 8 | 1u << 10 | 1u << 13;
        if ((ch > 13 || !((kControls >> ch) & 1u)) && cx < wx2) {
            cell(cx, cy) = Cell{ch, attr};
            ++cx;
        } else {
            put(ch, false);
        }
        ++screen_version;
    }
    void WRITE(std::string_view s);
    void WRITELN();
    void WRITELN(std::string_view s) {
        WRITE(s);
        WRITELN();
    }
    void WRITE_NUM(long v); // natural width, no padding
    // Line input with echo, ended by Enter; at most max characters are kept. The line lives
    // in the machine's own buffer (valid until the next line input), so reading one never
    // allocates.
    const std::string& READLN(std::size_t max = 255);
    std::string line;
    // Puts a byte on the screen as the console does (controls, wrapping, scrolling); echo
    // never scrolls past the last cell.
    void put(uint8_t ch, bool echo);

    // ---- text beside the screen (pc/status.cpp) ----
    // A status line and a title that the program shows outside the PC's screen, where a
    // front-end has room for them (CP437, empty for none; the PC's own screen never shows
    // them). Setting them bumps status_version and screen_version when they change.
    // details: more lines about the status, for a front-end with room for a panel.
    std::string status, title, details;
    uint64_t status_version = 0;
    void set_status(std::string_view new_status, std::string_view new_title,
                    std::string_view new_details = {});

    // ---- keyboard ----
    std::array<uint16_t, kKeyBuffer> keys{};
    int key_head = 0, key_count = 0;
    int pending_scan = -1; // second character of an extended key already begun
    bool KEYPRESSED() {
        charge(Call::KeyPressed);
        if (now_ns >= fe->poll_due_ns) fe->on_wait(*this, Wait::KeyPoll);
        return key_waiting();
    }
    // KEYPRESSED up to n times, stopping at the first that finds a key; returns how many were
    // made. Emulated time and the front-end's calls are those of the calls one by one, but
    // the polls between two front-end calls (which cannot bring a key) cost one addition
    // together: a loop that only polls catches up on real time in microseconds.
    int poll_turns(int n);
    // KEYPRESSED until one finds a key, the polls made as poll_turns makes them.
    void poll_until_key() {
        do poll_turns(std::numeric_limits<int>::max());
        while (!key_waiting());
    }
    // While poll_turns runs, the emulated moment its last poll ends (0: none): before it
    // nothing but a key can change, so a front-end may sleep until then.
    uint64_t poll_end_ns = 0;
    uint8_t READKEY();
    bool push_key(uint16_t key); // false when the buffer is full
    uint8_t READKEY_RAW();       // takes a character without cost or wait (0 when none)
    bool key_waiting() const { return pending_scan >= 0 || key_count > 0; }
    void flush_keys() { key_count = 0, pending_scan = -1; } // half an extended key too
    void drop_last_key() {                                  // the one pushed last
        if (key_count > 0) --key_count;
    }

    // ---- delay ----
    void DELAY(unsigned ms);

    // ---- pixel screen ----
    bool graphics = false;
    std::array<uint8_t, kGfxW * kGfxH> pixels{};
    uint8_t gcolor = 15;
    uint64_t gfx_version = 0; // bumped when a pixel changes colour and by INITGRAPH
    // The pixels changed since the presenter last took them (INITGRAPH: the whole screen).
    // One presenter takes them, after which they count from its picture.
    GfxDamage gfx_damage;
    GfxDamage take_gfx_damage() {
        GfxDamage d = gfx_damage;
        gfx_damage.clear();
        return d;
    }
    void INITGRAPH();
    void CLOSEGRAPH();
    void SETCOLOR(int c);
    void PUTPIXEL(int x, int y, int c);
    void LINE(int x1, int y1, int x2, int y2);
    void CIRCLE(int x, int y, int r);

    // ---- random numbers ----
    uint64_t session_seed = 0;
    uint32_t rand_state = 0;
    uint64_t last_reseed_ns = UINT64_MAX;
    uint32_t reseeds_at_same_time = 0;
    void RANDOMIZE();  // reseed from the clock mixed with the session seed
    int RANDOM(int n); // uniform 0..n-1 (0 when n < 1)

    // ---- files (all in the current folder; names used as they are) ----
    // Files built into the program; while set, reading a name listed here reads these bytes.
    const std::vector<std::pair<std::string, std::string_view>>* overlay = nullptr;
    bool exists(const std::string& name);
    bool reset(TextFile& t, const std::string& name); // open for reading
    bool rewrite(TextFile& t, const std::string& name, bool atomic = false);
    bool eof(TextFile& t);                               // physical end, byte 26, or unreadable
    int read_char(TextFile& t);                          // -1 at end of file
    std::string read_line(TextFile& t, std::size_t max); // rest of the line skipped
    double read_number(TextFile& t);                     // 0 when it is not a number
    void skip_line(TextFile& t);
    bool write(TextFile& t, std::string_view s);
    bool write_line_end(TextFile& t);
    bool close(TextFile& t); // false when any write or the final rename failed
    int open_writes = 0;     // files open for writing: a front-end does not end the run then

    // ---- external programs ----
    // Off unless the user asked for it: a folder of stage files is data, and nothing in it runs
    // on its own. While off, EXEC has no effect.
    bool exec_allowed = false;
    void EXEC(const std::string& program, const std::string& command_line);

    Pc();
};

// Screen text of one row (CP437 bytes), for tests.
std::string row_text(const Pc& pc, int y);

// Parses a number as the file and keyboard readers do: leading blanks skipped, the first
// word converted (sign, digits, fraction, exponent); anything else reads as 0.
double parse_number(std::string_view s);

} // namespace plat
