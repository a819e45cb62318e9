#include "platform/web/web.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <emscripten.h>
#include <sys/stat.h>

#include "platform/cp437.hpp"
#include "platform/escape.hpp"
#include "platform/headless/keyscript.hpp"
#include "platform/realtime/pacer.hpp"
#include "platform/realtime/session.hpp"
#include "platform/render/builtin_fonts.hpp"
#include "platform/render/render.hpp"
#include "platform/web/keymap.hpp"
#include "platform/web/pace.hpp"

// ---------------------------------------------------------------- the page's side
// The page (page/page.js) provides Module.qb: the canvas and the stop request.

// The bodies are JavaScript, which clang-format would break.
// clang-format off
// Gives the browser its turn for up to ms milliseconds (forever when ms < 0), or until
// qb_wake(). A wait of 0 yields through a message, which browsers do not delay. A wait that
// ends on a tick of the page's blink (tick_ms, its clock; 0: none) is ended by that tick's
// own task, so that the blink and the program wake the page once; a timer backs it up unless
// the page's repeating blink timer is sure to come (q.ticks), and the page sets one should it
// stop. A wait on the pixel screen (frame) ends at the first moment a quarter into a display
// frame at or after its time, so that each frame gets one picture; a timer that ends at the
// time itself drifts across the frames. The program resumes in the task that ends the wait,
// with no promise between: each wake costs the page a few of them otherwise (an import of its
// own, listed in ASYNCIFY_IMPORTS).
EM_JS(void, qb_wait, (double ms, double tick_ms, int frame), {
    Asyncify.handleSleep(function(wakeUp) {
        var q = Module.qb;
        var done = function() {
            // Once only: a message or a timer of this wait may still come after a key ended
            // it and the next wait began.
            if (q.wake !== done) return;
            if (q.timer !== null) clearTimeout(q.timer);
            q.timer = null;
            q.wake = null;
            q.tick = 0;
            wakeUp();
        };
        q.wake = done;
        q.timer = null;
        q.tick = ms > 0 ? tick_ms : 0;
        if (q.stop) {
            done();
        } else if (ms === 0) {
            var ch = new MessageChannel();
            ch.port1.onmessage = done;
            ch.port2.postMessage(0);
        } else if (frame && ms > 0) {
            // The display's frames, from two in a row now and then: a frame of the page costs
            // it about a millisecond, as much as a picture, so the pictures are not drawn in
            // frames of their own but by a timer at a steady moment of each. The time between
            // two frames is up to a tenth of a millisecond off the period, which would drift the
            // timer across the frames in a second: the period is counted from the first pair,
            // more finely at each, so they come after 1, 2 and then every 4 seconds.
            var now = performance.now(), f = q.frames;
            if (!f) f = q.frames = { first: 0, start: 0, period: 0, asked: -1e9, every: 0, asking: false };
            // A hidden page has no frames: none is asked for, nor piled up, until it shows.
            if (!f.asking && !document.hidden && now - f.asked >= f.every) {
                f.asked = now;
                f.every = Math.min(Math.max(2 * f.every, 1000), 4000);
                f.asking = true;
                requestAnimationFrame(function(t0) {
                    requestAnimationFrame(function(t1) {
                        f.asking = false;
                        var p = t1 - t0, n = f.period ? Math.round((t1 - f.first) / f.period) : 0;
                        if (n > 0 && Math.abs((t1 - f.first) / n - p) < 1) {
                            p = (t1 - f.first) / n;
                        } else {
                            f.first = t0; // the first pair, or the display changed
                            f.every = 1000;
                        }
                        f.period = p >= 4 && p <= 50 ? p : 0;
                        f.start = f.period ? t1 : 0;
                    });
                });
            }
            var at = now + ms, aim = f.period / 4; // far from both ends of a frame
            if (f.start) at = f.start + aim + Math.ceil((at - f.start - aim) / f.period) * f.period;
            q.timer = setTimeout(done, Math.max(0, Math.ceil(at - now)));
        } else if (ms > 0 && !(q.tick && q.ticks && q.ticks(q.tick))) {
            q.timer = setTimeout(done, Math.ceil(ms) + (q.tick ? 4 : 0)); // never before the time
        }
    });
});

// From the program's own code (a key the page passed in): the wait ends once that call has
// returned, since the program cannot resume inside it.
EM_JS(void, qb_wake, (), {
    var w = Module.qb.wake;
    if (w) queueMicrotask(function() { w(); });
});

EM_JS(int, qb_stop_requested, (), { return Module.qb.stop ? 1 : 0; });

// Shows n rectangles of a w x h picture of RGBA pixels, rects holding x0, y0, x1, y1 of each
// (columns x0 .. x1 - 1 of rows y0 .. y1 - 1): all in one call, so the page copies the
// picture to what it shows once for them all.
EM_JS(void, qb_show, (const uint8_t* rgba, int w, int h, const int* rects, int n), {
    Module.qb.show(new Uint8ClampedArray(HEAPU8.buffer, rgba, w * h * 4), w, h,
                   new Int32Array(HEAP32.buffer, rects, 4 * n));
});

// The cursor over the canvas: w x h picture pixels from (x, y) in colour rgb (0xRRGGBB), or
// none when w is 0. The page blinks it, half_ms on then half_ms off from origin_ms (its
// clock), so a blink neither wakes the program nor sends a picture.
EM_JS(void, qb_cursor_box, (int x, int y, int w, int h, int rgb, double origin_ms, double half_ms),
      { Module.qb.cursor(x, y, w, h, rgb, origin_ms, half_ms); });

// Blinking text: the canvas holds its on phase, and the page blinks the cells that change, n
// runs of them, runs holding x, y, w, h (picture pixels) and the background's colour (0xRRGGBB)
// of each: their off phase, half_ms on then half_ms off from origin_ms (its clock).
EM_JS(void, qb_blink, (const int* runs, int n, double origin_ms, double half_ms),
      { Module.qb.blink(new Int32Array(HEAP32.buffer, runs, 5 * n), origin_ms, half_ms); });

// The program's status line, title and details (UTF-8), for a panel of the page.
EM_JS(void, qb_status, (const char* line, const char* title, const char* details), {
    if (Module.qb.status) Module.qb.status(UTF8ToString(line), UTF8ToString(title), UTF8ToString(details));
});
// clang-format on

namespace plat {

namespace {

constexpr std::size_t kMaxRecordBytes = 8 << 20; // the largest key script the reader takes

class WebFrontend final : public PacedFrontend {
  public:
    WebFrontend() : PacedFrontend(web::page_pace()) {}
    bool start(const Options& o, const ProgramInfo& info, Pc& pc, std::string& error);

    void run_program(Pc& pc, const std::string&, const std::vector<std::string>&) override {
        present(pc); // there are no other programs in the browser
    }
    int finish(Pc& pc, int code) override;

    // From the page, while the program is suspended in a wait.
    void page_key(uint16_t k);
    const std::string& record() const { return record_; }
    std::string screen_text() const;
    int cursor() const { return pc_ ? pc_->cx * 1000 + pc_->cy : 0; }
    int attr(int x, int y) const {
        return pc_ && x >= 1 && x <= kCols && y >= 1 && y <= pc_->rows ? pc_->cell(x, y).attr : -1;
    }

  private:
    // The pacing loop's host.
    uint64_t real_ns() override { return static_cast<uint64_t>(emscripten_get_now() * 1e6); }
    void wait(Pc& pc, uint64_t deadline_ns) override;
    void present(Pc& pc, const Damage&) override { present(pc); }
    void delivered(uint64_t ms, uint16_t key) override { record_key(ms, key); }
    uint64_t idle_wake_ns(uint64_t now_ns, uint64_t deadline_ns) override;

    void present(Pc& pc);
    bool same_picture(const Pc& pc, Look look) const;
    void draw(Pc& pc, Look look);
    bool draw_changed_pixels(Pc& pc);
    void show_cursor(const Pc& pc);
    void show_blink(const Pc& pc);
    // The canvas holds neither the cursor nor the blinking text's off phase: the page blinks
    // both over it, so the picture never changes with time.
    static Look canvas_look() { return {true, false}; }
    void record_key(uint64_t ms, uint16_t key);

    Pc* pc_ = nullptr;
    Fonts fonts_;

    // What the canvas shows.
    uint64_t shown_version_ = UINT64_MAX, shown_gfx_ = UINT64_MAX;
    uint64_t shown_status_ = 0; // the status the page's panel holds (none at first)
    bool shown_graphics_ = false;
    Look shown_look_;
    IndexedImage image_, shown_image_;
    // What the picture on the canvas was drawn from.
    bool shown_valid_ = false;
    int shown_rows_ = 0;
    CursorBox shown_box_; // the page's cursor; not shown when it would change no pixel
    std::vector<int> blink_runs_, shown_runs_; // the page's blinking cells, as qb_blink has them
    std::array<Cell, kCols * kMaxRows> shown_cells_{};
    std::vector<uint32_t> rgba_;
    std::array<uint32_t, 16> palette_{};

    uint64_t tick_wait_ns_ = 0; // the idle wake put on a tick of the page's blink

    std::string record_;
    uint64_t record_ms_ = 0;
    bool finished_ = false;
};

WebFrontend* g_web = nullptr;
// What the page can still read once the program has ended.
std::string g_last_record, g_last_text;

bool WebFrontend::start(const Options& o, const ProgramInfo& info, Pc& pc, std::string& error) {
    auto fonts = builtin_fonts(error);
    if (!fonts) return false;
    fonts_ = std::move(*fonts);
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        const Rgb& c = kVgaPalette[i];
        palette_[i] =
            c.r | static_cast<uint32_t>(c.g) << 8 | static_cast<uint32_t>(c.b) << 16 | 0xFF000000u;
    }
    start_session(o, pc);
    record_ = std::string("# keys of a ") + info.name +
              " session; replay with --headless --keys\nseed:" + std::to_string(pc.session_seed) +
              "\nspeed:" + std::to_string(pc.speed_percent) + "\n";
    // This C library starts with a umask of 0777, which would leave every file the program
    // writes unreadable, to itself too.
    ::umask(022);
    pc_ = &pc;
    return true;
}

int WebFrontend::finish(Pc& pc, int code) {
    if (!finished_) {
        finished_ = true;
        present(pc);
        g_last_record = record_;
        g_last_text = screen_text();
    }
    if (g_web == this) g_web = nullptr;
    return code;
}

// ---------------------------------------------------------------- keys

void WebFrontend::page_key(uint16_t k) {
    if (finished_ || !pc_) return;
    if (key(k)) qb_wake();
}

void WebFrontend::record_key(uint64_t ms, uint16_t key) {
    std::string line;
    if (ms > record_ms_) {
        line = "wait:" + std::to_string(ms - record_ms_) + " ";
        record_ms_ = ms;
    }
    line += key_token(key) + "\n";
    // Past the reader's limit the record stops; the session goes on.
    if (record_.size() + line.size() <= kMaxRecordBytes) record_ += line;
}

// While the page blinks the cursor or text, its timer wakes the page at each phase anyway: an
// idle wake of the polling loop comes at the last of those before its deadline, in the same
// task: a wake of its own costs the page about as much again as the program's work in it.
uint64_t WebFrontend::idle_wake_ns(uint64_t now_ns, uint64_t deadline_ns) {
    tick_wait_ns_ = 0;
    const uint64_t half = shown_box_.shown       ? kCursorHalfNs // the text's phases are its too
                          : !shown_runs_.empty() ? kBlinkHalfNs
                                                 : 0;
    if (!half || deadline_ns < origin_ns()) return deadline_ns;
    uint64_t tick = deadline_ns - (deadline_ns - origin_ns()) % half;
    if (tick <= now_ns) return deadline_ns;
    tick_wait_ns_ = tick;
    return tick;
}

void WebFrontend::wait(Pc& pc, uint64_t deadline_ns) {
    uint64_t now = real_ns();
    const bool on_tick = tick_wait_ns_ != 0 && deadline_ns == tick_wait_ns_;
    tick_wait_ns_ = 0;
    const uint64_t frame = web::frame_wait_ns(pc, config(), now, deadline_ns);
    const uint64_t until = frame ? frame : deadline_ns;
    qb_wait(until == kForever ? -1.0
            : until > now     ? static_cast<double>(until - now) / 1e6
                              : 0.0,
            on_tick ? static_cast<double>(deadline_ns) / 1e6 : 0.0, frame ? 1 : 0);
    if (qb_stop_requested()) throw RunEnd{0};
}

// ---------------------------------------------------------------- drawing

// Whether the picture of pc at look is the one on the canvas. The programs redraw cells with
// what they already hold (the figure, every tick), which bumps the screen's version without
// changing a pixel.
bool WebFrontend::same_picture(const Pc& pc, Look look) const {
    if (!shown_valid_ || pc.graphics != shown_graphics_) return false;
    if (pc.graphics) return pc.gfx_damage.empty(); // every picture drawn takes the changes
    if (pc.rows != shown_rows_ ||
        !std::equal(pc.cells.begin(), pc.cells.begin() + pc.rows * kCols, shown_cells_.begin()))
        return false;
    return look.blink_on == shown_look_.blink_on || !screen_blinks(pc);
}

void WebFrontend::present(Pc& pc) {
    Look look = canvas_look();
    if (!same_picture(pc, look)) draw(pc, look);
    show_cursor(pc);
    show_blink(pc);
    if (pc.status_version != shown_status_) {
        shown_status_ = pc.status_version;
        // The details' lines keep their line ends, which the glyph table would turn into glyphs.
        std::string details;
        for (std::string_view d = pc.details; !d.empty();) {
            auto end = d.find('\n');
            details += cp437_to_utf8(d.substr(0, end)) + "\n";
            d.remove_prefix(end == std::string_view::npos ? d.size() : end + 1);
        }
        qb_status(cp437_to_utf8(pc.status).c_str(), cp437_to_utf8(pc.title).c_str(),
                  details.c_str());
    }
    shown_version_ = pc.screen_version;
    shown_gfx_ = pc.gfx_version;
    shown_graphics_ = pc.graphics;
    shown_look_ = look;
}

void WebFrontend::draw(Pc& pc, Look look) {
    if (draw_changed_pixels(pc)) return;
    pc.gfx_damage.clear(); // the whole picture is drawn
    render(pc, fonts_, look, image_);
    const int w = image_.width, h = image_.height;
    // Only the rows that changed go to the canvas.
    int y0 = 0, y1 = h;
    if (shown_image_.width == w && shown_image_.height == h) {
        auto row_same = [&](int y) {
            std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
            return std::equal(image_.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                              image_.pixels.begin() + static_cast<std::ptrdiff_t>(at + w),
                              shown_image_.pixels.begin() + static_cast<std::ptrdiff_t>(at));
        };
        while (y0 < h && row_same(y0)) ++y0;
        while (y1 > y0 && row_same(y1 - 1)) --y1;
    }
    if (y0 < y1) {
        std::swap(image_, shown_image_);
        rgba_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::size_t i = static_cast<std::size_t>(y0) * w; i < static_cast<std::size_t>(y1) * w;
             ++i)
            rgba_[i] = palette_[shown_image_.pixels[i] & 15];
        const int band[4] = {0, y0, w, y1};
        qb_show(reinterpret_cast<const uint8_t*>(rgba_.data()), w, h, band, 1);
    }
    shown_valid_ = true;
    if (!pc.graphics) {
        shown_rows_ = pc.rows;
        shown_cells_ = pc.cells;
    }
}

// The pixel screen on the canvas already, drawn again only in the rectangles where its pixels
// changed (the screensaver's squares move by their edges); false when it must be drawn whole.
bool WebFrontend::draw_changed_pixels(Pc& pc) {
    if (!pc.graphics || !shown_graphics_ || !shown_valid_ || shown_image_.width != kGfxW ||
        shown_image_.height != kGfxH || rgba_.size() != shown_image_.pixels.size())
        return false;
    const GfxDamage damage = pc.take_gfx_damage();
    std::array<int, 4 * GfxDamage::kMax> rects{};
    for (int i = 0; i < damage.count; ++i) {
        const GfxRect& r = damage.rects[static_cast<std::size_t>(i)];
        render_rect(pc, r, shown_image_);
        for (int y = r.y0; y < r.y1; ++y)
            for (std::size_t at = static_cast<std::size_t>(y) * kGfxW, x = at + r.x0, e = at + r.x1;
                 x < e; ++x)
                rgba_[x] = palette_[shown_image_.pixels[x] & 15];
        auto q = static_cast<std::size_t>(4 * i);
        rects[q] = r.x0, rects[q + 1] = r.y0, rects[q + 2] = r.x1, rects[q + 3] = r.y1;
    }
    if (damage.count > 0)
        qb_show(reinterpret_cast<const uint8_t*>(rgba_.data()), kGfxW, kGfxH, rects.data(),
                damage.count);
    return true;
}

// The page's cursor follows the PC's: moved, recoloured or hidden only when that changes. A
// cursor whose lines already have its colour on the canvas changes no pixel, and is not shown.
void WebFrontend::show_cursor(const Pc& pc) {
    CursorBox box = cursor_box(pc, fonts_);
    if (box.shown && shown_image_.width == kCols * box.w && box.y + box.h <= shown_image_.height) {
        bool moot = true;
        for (int y = box.y; y < box.y + box.h && moot; ++y)
            for (int x = box.x; x < box.x + box.w; ++x)
                if ((shown_image_.pixels[static_cast<std::size_t>(y) * shown_image_.width + x] &
                     15) != box.colour) {
                    moot = false;
                    break;
                }
        if (moot) box = {};
    } else {
        box = {};
    }
    if (box == shown_box_) return;
    shown_box_ = box;
    const Rgb& c = kVgaPalette[box.colour & 15];
    qb_cursor_box(box.x, box.y, box.shown ? box.w : 0, box.h, c.r << 16 | c.g << 8 | c.b,
                  static_cast<double>(origin_ns()) / 1e6, static_cast<double>(kCursorHalfNs) / 1e6);
}

// The runs of blinking cells whose off phase changes a pixel (a blinking blank, or a glyph in
// its background's colour, looks the same in both), sent to the page when they change. A run
// is of one background and takes in the blanks between its cells, which look the same under
// it, and one blank beyond each end, so that its edges fall where the picture is background
// on both sides. No more: each phase costs the browser a copy of the whole layer, and the
// title's line would otherwise take the row's forty blanks after it.
void WebFrontend::show_blink(const Pc& pc) {
    blink_runs_.clear();
    const int rows = std::clamp(pc.rows, 1, kMaxRows);
    if (!pc.graphics) {
        const Font& font = rows > 25 ? fonts_.text50 : fonts_.text25; // as the renderer has it
        const int cw = font.width, ch = font.height;
        auto blank = [](const Cell& c) { return c.ch == 0 || c.ch == ' ' || c.ch == 255; };
        auto blinks = [&](const Cell& c) {
            return (c.attr & 0x80) && !blank(c) && (c.attr & 15) != ((c.attr >> 4) & 7);
        };
        auto bg = [](const Cell& c) { return (c.attr >> 4) & 7; };
        for (int y = 1; y <= rows; ++y)
            for (int x = 1; x <= kCols;) {
                const Cell& first = pc.cell(x, y);
                int x0 = x, end = x, lo = 0, hi = 0; // the first and last blinking cells
                while (end <= kCols && bg(pc.cell(end, y)) == bg(first) &&
                       (blank(pc.cell(end, y)) || blinks(pc.cell(end, y)))) {
                    if (blinks(pc.cell(end, y))) {
                        if (!lo) lo = end;
                        hi = end;
                    }
                    ++end;
                }
                x = std::max(end, x + 1);
                if (!lo) continue;
                x0 = std::max(x0, lo - 1);
                end = std::min(end, hi + 2);
                const Rgb& c = kVgaPalette[bg(first)];
                blink_runs_.insert(blink_runs_.end(), {(x0 - 1) * cw, (y - 1) * ch, (end - x0) * cw,
                                                       ch, c.r << 16 | c.g << 8 | c.b});
            }
    }
    if (blink_runs_ == shown_runs_) return;
    shown_runs_ = blink_runs_;
    qb_blink(shown_runs_.data(), static_cast<int>(shown_runs_.size() / 5),
             static_cast<double>(origin_ns()) / 1e6, static_cast<double>(kBlinkHalfNs) / 1e6);
}

std::string WebFrontend::screen_text() const {
    std::string s;
    if (!pc_) return s;
    for (int y = 1; y <= pc_->rows; ++y) {
        for (int x = 1; x <= kCols; ++x) {
            char32_t c = kCp437[pc_->cell(x, y).ch];
            if (c == 0) c = U' ';
            // UTF-8 of the glyph.
            if (c < 0x80) {
                s += static_cast<char>(c);
            } else if (c < 0x800) {
                s += static_cast<char>(0xC0 | (c >> 6));
                s += static_cast<char>(0x80 | (c & 0x3F));
            } else {
                s += static_cast<char>(0xE0 | (c >> 12));
                s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                s += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        s += '\n';
    }
    return s;
}

} // namespace

std::unique_ptr<Frontend> make_web(const Options& o, const ProgramInfo& info, Pc& pc,
                                   int& exit_code) {
    auto fe = std::make_unique<WebFrontend>();
    std::string error;
    if (!fe->start(o, info, pc, error)) {
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        exit_code = 2;
        return nullptr;
    }
    pc.fe = fe.get();
    g_web = fe.get();
    fe->attach(pc);
    return fe;
}

} // namespace plat

// ---------------------------------------------------------------- called by the page

extern "C" {

// A keydown event; 1 when it is a PC key (the page then keeps the browser from acting on it).
EMSCRIPTEN_KEEPALIVE int qb_key_event(const char* code, const char* key, int mods) {
    if (!code || !key) return 0;
    plat::web::EventMods m{(mods & 1) != 0, (mods & 2) != 0, (mods & 4) != 0, (mods & 8) != 0};
    int k = plat::web::pc_key(code, key, m);
    if (k < 0) return 0;
    if (plat::g_web) plat::g_web->page_key(static_cast<uint16_t>(k));
    return 1;
}

// A key of the on-screen keypad, as a PC key code.
EMSCRIPTEN_KEEPALIVE void qb_key_code(int k) {
    if (k >= 0 && k <= (plat::kExtended | 0xFF) && plat::g_web)
        plat::g_web->page_key(static_cast<uint16_t>(k));
}

// The session's keys as a key script (the last session's once the program has ended).
EMSCRIPTEN_KEEPALIVE const char* qb_record() {
    static std::string copy;
    copy = plat::g_web ? plat::g_web->record() : plat::g_last_record;
    return copy.c_str();
}

// The cursor's place, column * 1000 + row (0 when no program runs).
EMSCRIPTEN_KEEPALIVE int qb_cursor() {
    return plat::g_web ? plat::g_web->cursor() : 0;
}

// The colour attribute of the text screen's cell at column x, row y (-1 outside the screen).
EMSCRIPTEN_KEEPALIVE int qb_attr(int x, int y) {
    return plat::g_web ? plat::g_web->attr(x, y) : -1;
}

// A name from outside (n bytes at s) as the programs' messages show it.
EMSCRIPTEN_KEEPALIVE const char* qb_escaped_name(const char* s, int n) {
    static std::string copy;
    copy = s && n > 0 ? plat::escaped_name({s, static_cast<std::size_t>(n)}) : std::string();
    return copy.c_str();
}

// The text screen's rows as UTF-8 lines, for tools that read the page.
EMSCRIPTEN_KEEPALIVE const char* qb_screen_text() {
    static std::string copy;
    copy = plat::g_web ? plat::g_web->screen_text() : plat::g_last_text;
    return copy.c_str();
}
}
