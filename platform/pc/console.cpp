// The text screen: the cursor, the window, colours, writing and line input.
#include "platform/pc.hpp"

#include <cstdio>

namespace plat {

void Pc::TEXTMODE(int mode) {
    charge(Call::TextMode);
    // Only the kFont8x8 bit affects the layout: mode 3 gives 25 rows, 3 + 256 gives 50.
    rows = (mode & kFont8x8) ? 50 : 25;
    wx1 = 1, wy1 = 1, wx2 = kCols, wy2 = rows;
    attr = 0x07;
    cells.fill(Cell{});
    cx = 1, cy = 1;
    ++screen_version;
}

void Pc::CLRSCR() {
    charge(Call::ClrScr);
    for (int y = wy1; y <= wy2; ++y)
        for (int x = wx1; x <= wx2; ++x) cell(x, y) = Cell{' ', attr};
    cx = wx1, cy = wy1;
    ++screen_version;
}

int Pc::WHEREX() {
    charge(Call::WhereXY);
    // Window-relative and 1-based: with wx1 = 11, screen column 15 reads as 5.
    return cx - wx1 + 1;
}

int Pc::WHEREY() {
    charge(Call::WhereXY);
    return cy - wy1 + 1;
}

void Pc::WINDOW(int x1, int y1, int x2, int y2) {
    charge(Call::Window);
    // A rectangle that is off the screen or inverted leaves both window and cursor as they were.
    if (x1 < 1 || y1 < 1 || x2 > kCols || y2 > rows || x1 > x2 || y1 > y2) return;
    wx1 = x1, wy1 = y1, wx2 = x2, wy2 = y2;
    cx = wx1, cy = wy1;
    ++screen_version;
}

void Pc::TEXTBACKGROUND(int c) {
    charge(Call::TextBackground);
    // The mask 0x8F keeps the foreground and bit 7; only three bits of c count, so attr 0x07 with
    // c = 9 becomes 0x17.
    attr = static_cast<uint8_t>((attr & 0x8F) | ((c & 7) << 4));
}

namespace {
void scroll_up(Pc& pc) {
    // Top to bottom, so each row is read before it is overwritten.
    for (int y = pc.wy1; y < pc.wy2; ++y)
        for (int x = pc.wx1; x <= pc.wx2; ++x) pc.cell(x, y) = pc.cell(x, y + 1);
    for (int x = pc.wx1; x <= pc.wx2; ++x) pc.cell(x, pc.wy2) = Cell{' ', pc.attr};
}

void line_feed(Pc& pc) {
    if (pc.cy < pc.wy2)
        ++pc.cy;
    else
        scroll_up(pc);
}
} // namespace

// Neither charges time nor bumps screen_version; WRITE and READLN do both around it.
void Pc::put(uint8_t ch, bool echo) {
    switch (ch) {
    case 7: return;
    case 8:
        if (cx > wx1) --cx;
        return;
    case 10: line_feed(*this); return;
    case 13: cx = wx1; return;
    default: break;
    }
    cell(cx, cy) = Cell{ch, attr};
    if (cx < wx2) {
        // Normal output in the last column wraps at once, scrolling on the bottom row. Echo in the
        // window's last cell leaves the cursor there, so the next character overwrites it.
        ++cx;
    } else if (!(echo && cy == wy2)) {
        cx = wx1;
        line_feed(*this);
    }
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
    // A 64-bit long needs at most 20 characters and the terminating zero.
    char buf[24];
    int n = std::snprintf(buf, sizeof buf, "%ld", v);
    WRITE(std::string_view(buf, static_cast<std::size_t>(n)));
}

const std::string& Pc::READLN(std::size_t max) {
    std::string& s = line;
    s.clear();
    // clear() keeps the capacity, so only a max above it allocates.
    if (max > s.capacity()) s.reserve(max);
    for (;;) {
        charge(Call::ReadKey);
        fe->on_wait(*this, Wait::LineInput);
        if (!key_waiting()) fe->need_key(*this);
        uint8_t c = READKEY_RAW();
        if (c == 0) { // an extended key delivers nothing to the line
            // Drops the key's second half, which would otherwise be read as a typed character.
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
            if (!s.empty()) {
                s.pop_back();
                if (cx > wx1) --cx;
                cell(cx, cy) = Cell{' ', attr};
                ++screen_version;
            }
            continue;
        }
        // Once the line is full, further characters are neither stored nor echoed, while Enter and
        // backspace still work.
        if (s.size() < max) {
            s.push_back(static_cast<char>(c));
            put(c, true);
            ++screen_version;
        }
    }
}

// y is a 1-based screen row; the window is ignored and the result always has 80 bytes.
std::string row_text(const Pc& pc, int y) {
    std::string s;
    for (int x = 1; x <= kCols; ++x) s.push_back(static_cast<char>(pc.cell(x, y).ch));
    return s;
}

} // namespace plat
