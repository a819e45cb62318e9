/*
 * Emulates the machine a program runs on: text and pixel screens, keyboard, random numbers, files
 * and started programs. Calls charge emulated time from one cost table, scaled by the speed
 * setting, so timing follows from the calls made. Keyboard and delay calls then hand control to
 * the front-end through on_wait and need_key, and keys reach the program through a small ring
 * buffer. Drawing raises version counters, and pixel changes are also gathered as damage
 * rectangles. A front-end must be attached before the program waits for keys, delays or starts
 * another program.
 */
#include "platform/pc.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace plat {

namespace {
constexpr uint64_t us(uint64_t v) {
    return v * 1000;
}
constexpr uint64_t ms(uint64_t v) {
    return v * 1000000;
}
} // namespace

// One table for the pace of the whole machine. A tick of the game without a key (a poll, a
// cursor move, a colour and one character) comes to 50 us, so cannonballs standing still
// move about ten cells a second; a pause's million polls take ten seconds.
const std::array<uint64_t, static_cast<int>(Call::Count)> kCallCostNs = [] {
    // The table starts at zero, so a call without an entry below takes no time.
    std::array<uint64_t, static_cast<int>(Call::Count)> c{};
    auto set = [&](Call k, uint64_t v) { c[static_cast<int>(k)] = v; };
    set(Call::KeyPressed, us(10));
    set(Call::ReadKey, us(10));
    set(Call::GotoXY, us(10));
    set(Call::WhereXY, us(1));
    set(Call::TextColor, us(5));
    set(Call::TextBackground, us(5));
    set(Call::ClrScr, us(500));
    set(Call::Window, us(5));
    set(Call::WriteChar, us(25));
    set(Call::LineEnd, us(25));
    set(Call::TextMode, ms(10));
    set(Call::FileOp, us(100));
    set(Call::FileChar, us(2));
    set(Call::InitGraph, ms(50));
    set(Call::CloseGraph, ms(50));
    set(Call::SetColor, us(2));
    set(Call::PutPixel, us(8));
    set(Call::Line, us(40));
    set(Call::Circle, us(100));
    set(Call::Exec, 0);
    return c;
}();

// A temp_name still set means close() never finished the file, so the partial copy is deleted and
// the file under the real name stays as it was.
TextFile::~TextFile() {
    if (f) std::fclose(f);
    if (!temp_name.empty()) std::remove(temp_name.c_str());
}

void Frontend::run_program(Pc&, const std::string& path, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string p = path;
    argv.push_back(p.data());
    // argv needs writable strings, so the arguments are copied. Pointers are taken only once the
    // copy is complete, and the copy must live until the program has been spawned.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, p.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return;
    int status;
    // A signal can interrupt the wait; it is repeated so that the program's end is not missed.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

Pc::Pc() {
    set_speed(100);
    // With room for 255 characters set aside, READLN allocates nothing for lines up to that
    // length.
    line.reserve(255);
    cells.fill(Cell{});
}

void Pc::set_speed(int percent) {
    // The lower bound prevents a division by zero. At the upper bound the smallest non-zero cost,
    // 1000 ns, still comes to 1000 * 100 / 100000 = 1 ns, so no call that takes time becomes free.
    speed_percent = std::clamp(percent, 1, 100000);
    for (std::size_t i = 0; i < cost_ns.size(); ++i)
        cost_ns[i] = kCallCostNs[i] * 100 / static_cast<uint64_t>(speed_percent);
}

// ---------------------------------------------------------------- text screen

void Pc::TEXTMODE(int mode) {
    charge(Call::TextMode);
    rows = (mode & kFont8x8) ? 50 : 25;
    // The window must follow the new row count; an old one could reach below a 25-row screen.
    wx1 = 1, wy1 = 1, wx2 = kCols, wy2 = rows;
    attr = 0x07;
    cells.fill(Cell{});
    cx = 1, cy = 1;
    ++screen_version;
}

void Pc::CLRSCR() {
    charge(Call::ClrScr);
    // Only the window is cleared, and its blanks take the current attribute, so the background
    // colour fills it.
    for (int y = wy1; y <= wy2; ++y)
        for (int x = wx1; x <= wx2; ++x) cell(x, y) = Cell{' ', attr};
    cx = wx1, cy = wy1;
    ++screen_version;
}

void Pc::GOTOXY(int x, int y) {
    charge(Call::GotoXY);
    // x and y count from 1 inside the window: with wx1 = 10, x = 1 means screen column 10.
    int sx = wx1 + x - 1, sy = wy1 + y - 1;
    if (x < 1 || y < 1 || sx > wx2 || sy > wy2) return; // outside the window: ignored
    cx = sx, cy = sy;
    ++screen_version;
}

int Pc::WHEREX() {
    charge(Call::WhereXY);
    return cx - wx1 + 1;
}

int Pc::WHEREY() {
    charge(Call::WhereXY);
    return cy - wy1 + 1;
}

void Pc::WINDOW(int x1, int y1, int x2, int y2) {
    charge(Call::Window);
    // A window that does not fit the screen or has its corners swapped is ignored whole: the old
    // window and cursor stay, though the time is still charged.
    if (x1 < 1 || y1 < 1 || x2 > kCols || y2 > rows || x1 > x2 || y1 > y2) return;
    wx1 = x1, wy1 = y1, wx2 = x2, wy2 = y2;
    cx = wx1, cy = wy1;
    ++screen_version;
}

void Pc::TEXTCOLOR(int c) {
    charge(Call::TextColor);
    // The low four bits are the text colour, the next three the background and the top bit
    // blinking. The background is kept, and any bit of c above the low four turns blinking on:
    // attribute 0x17 with c = 0x8E becomes 0x9E.
    attr = static_cast<uint8_t>((attr & 0x70) | (c & 0x0F) | ((c & 0xF0) ? 0x80 : 0));
}

void Pc::TEXTBACKGROUND(int c) {
    charge(Call::TextBackground);
    // Text colour and blinking are kept and only three bits of c count: c = 9 turns 0x07 into
    // 0x17.
    attr = static_cast<uint8_t>((attr & 0x8F) | ((c & 7) << 4));
}

namespace {
void scroll_up(Pc& pc) {
    // Rows are copied from the top down, so each is read before it is overwritten. In a window one
    // row high nothing is copied and the row is just blanked.
    for (int y = pc.wy1; y < pc.wy2; ++y)
        for (int x = pc.wx1; x <= pc.wx2; ++x) pc.cell(x, y) = pc.cell(x, y + 1);
    for (int x = pc.wx1; x <= pc.wx2; ++x) pc.cell(x, pc.wy2) = Cell{' ', pc.attr};
}

// The column stays as it is; callers that want a new line set cx first.
void line_feed(Pc& pc) {
    if (pc.cy < pc.wy2)
        ++pc.cy;
    else
        scroll_up(pc);
}

// Puts a byte on the screen as the console does; echo never scrolls past the last cell.
void put(Pc& pc, uint8_t ch, bool echo) {
    // These codes move the cursor or do nothing and never fill a cell. Backspace stops at the
    // window's left edge and erases nothing.
    switch (ch) {
    case 7: return;
    case 8:
        if (pc.cx > pc.wx1) --pc.cx;
        return;
    case 10: line_feed(pc); return;
    case 13: pc.cx = pc.wx1; return;
    default: break;
    }
    pc.cell(pc.cx, pc.cy) = Cell{ch, pc.attr};
    if (pc.cx < pc.wx2) {
        // After the last column the cursor wraps at once, scrolling if on the last row. Echoed
        // typing in the window's last cell leaves the cursor there instead, so further keys
        // overwrite that cell.
        ++pc.cx;
    } else if (!(echo && pc.cy == pc.wy2)) {
        pc.cx = pc.wx1;
        line_feed(pc);
    }
}
} // namespace

void Pc::WRITE(uint8_t ch) {
    charge(Call::WriteChar);
    put(*this, ch, false);
    ++screen_version;
}

void Pc::WRITE(std::string_view s) {
    for (char c : s) WRITE(static_cast<uint8_t>(c));
}

void Pc::WRITELN() {
    charge(Call::LineEnd);
    cx = wx1;
    line_feed(*this);
    ++screen_version;
}

void Pc::WRITE_NUM(long v) {
    char buf[24];
    int n = std::snprintf(buf, sizeof buf, "%ld", v);
    WRITE(std::string_view(buf, static_cast<std::size_t>(n)));
}

// Edits a line until Enter and returns a reference to the Pc's own buffer, so the next READLN
// overwrites the result; copy it to keep it. Enter itself is not stored, and keys beyond max are
// dropped without an echo.
const std::string& Pc::READLN(std::size_t max) {
    std::string& s = line;
    s.clear();
    if (max > s.capacity()) s.reserve(max);
    for (;;) {
        charge(Call::ReadKey);
        fe->on_wait(*this, Wait::LineInput);
        // Should need_key return without a key, READKEY_RAW gives 0 and the loop simply waits
        // again.
        if (!key_waiting()) fe->need_key(*this);
        uint8_t c = READKEY_RAW();
        if (c == 0) { // an extended key delivers nothing to the line
            // An extended key arrives as 0 with its second byte pending. That byte must be dropped
            // here, or the next turn would take it for a typed character.
            if (pending_scan >= 0) pending_scan = -1;
            continue;
        }
        if (c == 13) {
            cx = wx1;
            line_feed(*this);
            ++screen_version;
            return s;
        }
        if (c == 8) {
            // Backspace on an empty line does nothing, so text written before the input, such as a
            // prompt, cannot be erased.
            if (!s.empty()) {
                s.pop_back();
                if (cx > wx1) --cx;
                cell(cx, cy) = Cell{' ', attr};
                ++screen_version;
            }
            continue;
        }
        if (s.size() < max) {
            s.push_back(static_cast<char>(c));
            put(*this, c, true);
            ++screen_version;
        }
    }
}

// ---------------------------------------------------------------- keyboard

bool Pc::push_key(uint16_t key) {
    // A full buffer refuses the key instead of overwriting an older one, so the caller has to keep
    // it and offer it again.
    if (key_count >= kKeyBuffer) return false;
    keys[(key_head + key_count) % kKeyBuffer] = key;
    ++key_count;
    return true;
}

uint8_t Pc::READKEY_RAW() {
    // An extended key takes two reads: the first gives 0 and leaves the low byte in pending_scan,
    // the second gives that byte. It must come before the next buffered key, or the pair would be
    // split. -1 means nothing is pending.
    if (pending_scan >= 0) {
        auto c = static_cast<uint8_t>(pending_scan);
        pending_scan = -1;
        return c;
    }
    // An empty buffer also reads as 0, so callers that need a real key must check key_waiting
    // first.
    if (key_count == 0) return 0;
    uint16_t k = keys[key_head];
    key_head = (key_head + 1) % kKeyBuffer;
    --key_count;
    if (k & kExtended) {
        pending_scan = k & 0xFF;
        return 0;
    }
    return static_cast<uint8_t>(k);
}

bool Pc::KEYPRESSED() {
    // The time is charged before the front-end gets its turn, so a key falling due during the poll
    // can be seen by that same poll.
    charge(Call::KeyPressed);
    fe->on_wait(*this, Wait::KeyPoll);
    return key_waiting();
}

uint8_t Pc::READKEY() {
    charge(Call::ReadKey);
    fe->on_wait(*this, Wait::ReadKey);
    while (!key_waiting()) fe->need_key(*this);
    return READKEY_RAW();
}

void Pc::DELAY(unsigned milliseconds) {
    // The clock moves to the end of the delay first, so the front-end sees the whole wait as
    // passed. A delay of 0 still gives it a turn.
    advance(ms(milliseconds));
    fe->on_wait(*this, Wait::Delay);
}

// ---------------------------------------------------------------- pixel screen

GfxRect united(const GfxRect& a, const GfxRect& b) {
    // An empty rectangle adds nothing; without these checks its coordinates would still stretch
    // the result.
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

void GfxDamage::add(const GfxRect& r) {
    if (r.empty()) return;
    // The area a union covers beyond the two sizes added up, negative when they overlap enough.
    // Two 10x10 squares one column apart give 110 - 200 = -90, so they are joined.
    auto waste = [](const GfxRect& a, const GfxRect& b) {
        return united(a, b).area() - a.area() - b.area();
    };
    // Held already, or overlapping one so much that their union is no larger than the two.
    for (int i = 0; i < count; ++i) {
        GfxRect& a = rects[static_cast<std::size_t>(i)];
        if (a.contains(r)) return;
        if (waste(a, r) <= 0) {
            a = united(a, r);
            return;
        }
    }
    // The list holds at most kMax rectangles. Together they cover every change, but after joins
    // they may also cover unchanged pixels and overlap each other.
    if (count < kMax) {
        rects[static_cast<std::size_t>(count++)] = r;
        return;
    }
    // One too many: join the two (of the kept ones and r) whose union adds the least area.
    int bi = 0, bj = kMax; // kMax stands for r
    // Start from the pair that bi and bj already name, rects[0] and r, so the indexes are right
    // even if no other pair is better.
    long best = waste(rects[0], r);
    for (int i = 0; i < kMax; ++i)
        for (int j = i + 1; j <= kMax; ++j) {
            long w = waste(rects[static_cast<std::size_t>(i)],
                           j == kMax ? r : rects[static_cast<std::size_t>(j)]);
            if (w < best) best = w, bi = i, bj = j;
        }
    auto& a = rects[static_cast<std::size_t>(bi)];
    if (bj == kMax) {
        a = united(a, r);
    } else {
        a = united(a, rects[static_cast<std::size_t>(bj)]);
        // Joining two kept rectangles frees the second one's slot for r, so the count stays at
        // kMax.
        rects[static_cast<std::size_t>(bj)] = r;
    }
}

void Pc::INITGRAPH() {
    charge(Call::InitGraph);
    graphics = true;
    pixels.fill(0);
    gcolor = 15;
    ++gfx_version;
    // Older damage is dropped because the whole screen, just blanked, is added next.
    gfx_damage.clear();
    gfx_damage.add({0, 0, kGfxW, kGfxH});
    ++screen_version;
}

void Pc::CLOSEGRAPH() {
    charge(Call::CloseGraph);
    graphics = false;
    // The text screen comes back blank with a full window. The row count is kept, so 50-row mode
    // survives a spell in graphics, and so is the current attribute.
    cells.fill(Cell{});
    wx1 = 1, wy1 = 1, wx2 = kCols, wy2 = rows;
    cx = 1, cy = 1;
    ++screen_version;
}

void Pc::SETCOLOR(int c) {
    charge(Call::SetColor);
    gcolor = static_cast<uint8_t>(c & 15);
}

namespace {
// Sets a pixel on the screen; true when its colour changed.
inline bool set_pixel(Pc& pc, long x, long y, uint8_t c) {
    // Shapes may run off the screen; each dot is clipped here, before the index into pixels is
    // computed.
    if (x < 0 || x >= kGfxW || y < 0 || y >= kGfxH) return false;
    uint8_t& p = pc.pixels[static_cast<std::size_t>(y * kGfxW + x)];
    // An unchanged pixel reports false, so drawing the same thing again adds no damage and raises
    // no version.
    if (p == c) return false;
    p = c;
    return true;
}

// The box of the pixels a shape changed, grown dot by dot.
struct Changed {
    // The box starts inside out, so the first changed dot sets all four sides: (5, 7) gives {5, 7,
    // 6, 8}, with x1 and y1 one past the last pixel. If no dot changes, it stays empty.
    GfxRect box{kGfxW, kGfxH, 0, 0};
    void plot(Pc& pc, long x, long y, uint8_t c) {
        if (!set_pixel(pc, x, y, c)) return;
        auto xi = static_cast<int>(x), yi = static_cast<int>(y);
        box.x0 = std::min(box.x0, xi), box.x1 = std::max(box.x1, xi + 1);
        box.y0 = std::min(box.y0, yi), box.y1 = std::max(box.y1, yi + 1);
    }
    void done(Pc& pc) const {
        if (box.empty()) return;
        pc.gfx_damage.add(box);
        // A shape counts as one change however many dots it has, so the version rises once per
        // shape.
        ++pc.gfx_version;
    }
};
} // namespace

void Pc::PUTPIXEL(int x, int y, int c) {
    charge(Call::PutPixel);
    if (!set_pixel(*this, x, y, static_cast<uint8_t>(c & 15))) return;
    gfx_damage.add_pixel(x, y);
    ++gfx_version;
}

void Pc::LINE(int x1, int y1, int x2, int y2) {
    charge(Call::Line);
    long x = x1, y = y1;
    // Bresenham's line: err tracks the distance from the true line, with dy kept negative. From
    // (0,0) to (4,2), err starts at 2 and the dots are (0,0), (1,1), (2,1), (3,2), (4,2).
    long dx = std::labs(static_cast<long>(x2) - x1), dy = -std::labs(static_cast<long>(y2) - y1);
    long sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    long err = dx + dy;
    Changed changed;
    for (;;) {
        changed.plot(*this, x, y, gcolor);
        // The test comes after plotting, so both ends are drawn and a line of zero length gives
        // one dot.
        if (x == x2 && y == y2) break;
        long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    changed.done(*this);
}

void Pc::CIRCLE(int xc, int yc, int r) {
    charge(Call::Circle);
    if (r < 0) return;
    long x = r, y = 0, err = 1 - x;
    Changed changed;
    while (x >= y) {
        // One eighth of the circle is computed and mirrored into the other seven. Radius 3 walks
        // (3,0), (3,1), (2,2) and stops once x < y; radius 0 gives just the centre.
        const long pts[8][2] = {{x, y},   {y, x},   {-y, x}, {-x, y},
                                {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
        for (auto& p : pts) changed.plot(*this, xc + p[0], yc + p[1], gcolor);
        ++y;
        // A negative err means the dot lies inside the circle, so only y grows; otherwise x also
        // steps inward.
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
    changed.done(*this);
}

// ---------------------------------------------------------------- random numbers

namespace {
// Scrambles all 64 bits, so that inputs differing by little, such as nearby clock times, give
// unrelated seeds.
uint64_t splitmix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void Pc::RANDOMIZE() {
    // Reseeds that find the clock where the last one did get a fresh seed all the same, so a
    // loop that reseeds until the draw suits it always ends.
    if (now_ns == last_reseed_ns)
        ++reseeds_at_same_time;
    else
        reseeds_at_same_time = 0;
    last_reseed_ns = now_ns;
    // The seed depends only on the session seed, the clock and the repeat count, so a run with the
    // same seed and timing draws the same numbers.
    uint64_t s = splitmix(session_seed ^ splitmix(now_ns + 0x100000000ull * reseeds_at_same_time));
    rand_state = static_cast<uint32_t>(s ^ (s >> 32));
}

int Pc::RANDOM(int n) {
    // A range below 1 gives 0 and leaves the state alone, so later draws do not shift.
    if (n < 1) return 0;
    rand_state = rand_state * 134775813u + 1u;
    // The state is scaled to 0..n-1 by taking the upper half of the product: state 0x80000000 with
    // n = 6 gives 3.
    return static_cast<int>((static_cast<uint64_t>(rand_state) * static_cast<uint64_t>(n)) >> 32);
}

// ---------------------------------------------------------------- files

bool Pc::exists(const std::string& name) {
    charge(Call::FileOp);
    // Files in the overlay come before those on disk, and names must match exactly.
    if (overlay)
        for (auto& [n, data] : *overlay)
            if (n == name) return true;
    struct stat st;
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

bool Pc::reset(TextFile& t, const std::string& name) {
    charge(Call::FileOp);
    if (t.f) close(t);
    t.name = name;
    t.writing = false;
    t.failed = false;
    if (overlay)
        for (auto& [n, data] : *overlay)
            if (n == name) {
                // fmemopen may refuse a size of zero, so an empty file is opened over one spare
                // byte, which is read away below to leave the stream at its end.
                static char empty[1];
                void* buf = data.empty() ? empty : const_cast<char*>(data.data());
                // The stream reads the overlay's bytes in place, so they must stay put while the
                // file is open. Read mode keeps it from writing through the const_cast.
                t.f = fmemopen(buf, data.empty() ? 1 : data.size(), "rb");
                if (t.f && data.empty()) std::fgetc(t.f); // an empty built-in file
                return t.f != nullptr;
            }
    if (name.empty()) return false;
    // Opened without blocking, so a named pipe or a device in place of a file cannot hang the
    // program; only a plain file is read.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    t.f = ::fdopen(fd, "rb");
    // On success the stream owns the descriptor and fclose closes it; only after a failure must it
    // be closed here.
    if (!t.f) ::close(fd);
    return t.f != nullptr;
}

// Opens a file for writing. A plain write empties the old file at once, while an atomic one fills
// a temporary file that close() renames over the old one, so the old content stays until the new
// is complete.
bool Pc::rewrite(TextFile& t, const std::string& name, bool atomic) {
    charge(Call::FileOp);
    if (t.f) close(t);
    t.name = name;
    t.writing = true;
    t.failed = false;
    t.atomic = atomic;
    if (name.empty()) return false;
    if (atomic) {
        // A short name of its own in the same folder, so that any name that can be written
        // can also be written atomically, and the rename stays within one file system.
        auto slash = name.rfind('/');
        std::string temp =
            (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + ".saving-XXXXXX";
        int fd = ::mkstemp(temp.data());
        if (fd >= 0) {
            // The file gets the permissions a plain new file would get, not mkstemp's 0600.
            mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
            // temp_name is recorded only once the stream exists; from then on close() or the
            // destructor deals with the temporary file.
            t.f = ::fdopen(fd, "wb");
            if (t.f)
                t.temp_name = temp;
            else
                ::close(fd), std::remove(temp.c_str());
        }
    } else {
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
        struct stat st;
        // Setting fd to -1 makes a device or pipe take the same path as a failed open.
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) ::close(fd), fd = -1;
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            t.f = ::fdopen(fd, "wb");
            if (!t.f) ::close(fd);
        }
    }
    // Only successful opens are counted, matching close(), which counts down only when a stream is
    // open.
    if (t.f) ++open_writes;
    return t.f != nullptr;
}

// Looks one character ahead and puts it back, so asking does not move the position. Character 26
// ends the text as the real end does, and since it stays unread, later calls stop there too. A
// file that is closed or open for writing counts as ended.
bool Pc::eof(TextFile& t) {
    charge(Call::FileChar);
    if (!t.f || t.writing) return true;
    int c = std::getc(t.f);
    if (c == EOF) {
        if (std::ferror(t.f)) t.failed = true; // a read error ends the file like its end
        std::clearerr(t.f);
        return true;
    }
    std::ungetc(c, t.f);
    return c == 26;
}

int Pc::read_char(TextFile& t) {
    if (eof(t)) return -1;
    return std::getc(t.f);
}

// A line ends at LF, CR or CR LF. Characters beyond max are read and dropped, so the next call
// starts on the next line: with max 3, "abcdef" gives "abc" and the rest is gone.
std::string Pc::read_line(TextFile& t, std::size_t max) {
    std::string s;
    for (;;) {
        if (eof(t)) return s;
        int c = std::getc(t.f);
        if (c == '\n') return s;
        if (c == '\r') {
            if (!eof(t)) {
                int d = std::getc(t.f);
                // After a lone CR the next character belongs to the following line, so it is put
                // back.
                if (d != '\n') std::ungetc(d, t.f);
            }
            return s;
        }
        if (s.size() < max) s.push_back(static_cast<char>(c));
    }
}

void Pc::skip_line(TextFile& t) {
    read_line(t, 0);
}

double Pc::read_number(TextFile& t) {
    // Blanks and line ends before the number are skipped; the number ends at a blank.
    while (!eof(t)) {
        int c = std::getc(t.f);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            std::ungetc(c, t.f);
            break;
        }
    }
    std::string word;
    // A word is cut at 64 characters, and what remains is left for the next read. At the end of
    // the file the word is empty and the result is 0.
    while (!eof(t) && word.size() < 64) {
        int c = std::getc(t.f);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            std::ungetc(c, t.f);
            break;
        }
        word.push_back(static_cast<char>(c));
    }
    return parse_number(word);
}

bool Pc::write(TextFile& t, std::string_view s) {
    charge(Call::FileChar);
    if (!t.f || !t.writing) return false;
    if (std::fwrite(s.data(), 1, s.size(), t.f) != s.size()) {
        // The mark stays until the file is opened again, so a caller may ignore single results and
        // learn of a failure from close().
        t.failed = true;
        return false;
    }
    return true;
}

bool Pc::write_line_end(TextFile& t) {
    return write(t, "\r\n");
}

bool Pc::close(TextFile& t) {
    charge(Call::FileOp);
    if (!t.f) return false;
    if (t.writing) --open_writes;
    bool ok = true;
    // Buffered bytes may fail only when they reach the disk, so the results of flushing and
    // closing both count before anything is renamed.
    if (t.writing && std::fflush(t.f) != 0) ok = false;
    if (std::fclose(t.f) != 0) ok = false;
    // fclose releases the stream even when it reports an error, so the pointer must not be used
    // again.
    t.f = nullptr;
    ok = ok && !t.failed;
    if (t.writing && t.atomic && !t.temp_name.empty()) {
        // The rename comes last, after every earlier step has succeeded. On a failure the
        // temporary file is deleted and the old file remains.
        if (ok && std::rename(t.temp_name.c_str(), t.name.c_str()) != 0) ok = false;
        if (!ok) std::remove(t.temp_name.c_str());
        t.temp_name.clear();
    }
    t.writing = false;
    return ok;
}

// ---------------------------------------------------------------- external programs

void Pc::EXEC(const std::string& program, const std::string& command_line) {
    charge(Call::Exec);
    if (!exec_allowed) return;
    // Only a program in the current folder is started; the command line is split on blanks.
    if (program.empty() || program.find('/') != std::string::npos) return;
    std::string path = "./" + program;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return;
    std::vector<std::string> args;
    std::string cur;
    for (char c : command_line) {
        // Runs of blanks count as one, so no empty arguments arise, and quotes have no special
        // meaning: "a  b" gives a and b.
        if (c == ' ' || c == '\t') {
            if (!cur.empty()) args.push_back(cur), cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) args.push_back(cur);
    fe->run_program(*this, path, args);
}

// ---------------------------------------------------------------- helpers

std::string row_text(const Pc& pc, int y) {
    // Gives all the row's columns as raw character codes, not UTF-8, whatever the window is.
    std::string s;
    for (int x = 1; x <= kCols; ++x) s.push_back(static_cast<char>(pc.cell(x, y).ch));
    return s;
}

// Reads the first word as a number, giving 0 unless the whole word is a plain decimal. " +3.5 x"
// gives 3.5 and ".5" gives 0.5, while "12abc", "5." and "1e" give 0. A result of 0 therefore does
// not tell a bad word from a real zero.
double parse_number(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '\n') ++i;
    std::string_view w = s.substr(start, i - start); // no copy: a password tick allocates nothing
    std::size_t k = 0;
    if (k < w.size() && (w[k] == '+' || w[k] == '-')) ++k;
    std::size_t digits = 0;
    while (k < w.size() && std::isdigit(static_cast<unsigned char>(w[k]))) ++k, ++digits;
    if (k < w.size() && w[k] == '.') {
        ++k;
        std::size_t frac = 0;
        while (k < w.size() && std::isdigit(static_cast<unsigned char>(w[k]))) ++k, ++frac;
        if (frac == 0) return 0;
        digits += frac;
    }
    if (digits == 0) return 0;
    if (k < w.size() && (w[k] == 'e' || w[k] == 'E')) {
        ++k;
        if (k < w.size() && (w[k] == '+' || w[k] == '-')) ++k;
        std::size_t exp = 0;
        while (k < w.size() && std::isdigit(static_cast<unsigned char>(w[k]))) ++k, ++exp;
        if (exp == 0) return 0;
    }
    if (k != w.size()) return 0;
    // from_chars does not accept a leading plus, so it is skipped; a minus is passed on. The digit
    // check above ensures that w is not empty here.
    const char* from = w.data() + (w[0] == '+' ? 1 : 0);
    double v = 0;
#if defined(__cpp_lib_to_chars)
    auto [end, ec] = std::from_chars(from, w.data() + w.size(), v);
    // A well-formed number too large for a double, such as 1e999, is reported as out of range and
    // reads as 0.
    if (ec != std::errc() || end != w.data() + w.size()) return 0;
#else
    // This standard library (the browser build's) has no from_chars for doubles: strtod on a
    // copy, in the C locale, the only one that build has. Longer words than any real number
    // read as 0.
    char buf[512];
    auto n = static_cast<std::size_t>(w.data() + w.size() - from);
    if (n >= sizeof buf) return 0;
    std::memcpy(buf, from, n);
    buf[n] = 0;
    char* end = nullptr;
    v = std::strtod(buf, &end);
    if (end != buf + n) return 0;
#endif
    // strtod returns infinity for a number that is too large, so both branches end with 0 in that
    // case.
    return std::isfinite(v) ? v : 0;
}

} // namespace plat
