#include "platform/web/web.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <emscripten.h>
#include <sys/stat.h>

#include "platform/cp437.hpp"
#include "platform/escape.hpp"
#include "platform/headless/held.hpp"
#include "platform/headless/keyscript.hpp"
#include "platform/render/builtin_fonts.hpp"
#include "platform/render/render.hpp"
#include "platform/web/keymap.hpp"

// ---------------------------------------------------------------- the page's side
// The page (page/page.js) provides Module.qb: the canvas and the stop request.

// The bodies are JavaScript, which clang-format would break.
// clang-format off
// Gives the browser its turn for up to ms milliseconds (forever when ms < 0), or until
// qb_wake(). A wait of 0 yields through a message, which browsers do not delay.
EM_ASYNC_JS(void, qb_wait, (double ms), {
    await new Promise(function(resolve) {
        var q = Module.qb;
        var done = function() {
            if (q.timer !== null) clearTimeout(q.timer);
            q.timer = null;
            q.wake = null;
            resolve();
        };
        q.wake = done;
        q.timer = null;
        if (q.stop) {
            done();
        } else if (ms === 0) {
            var ch = new MessageChannel();
            ch.port1.onmessage = done;
            ch.port2.postMessage(0);
        } else if (ms > 0) {
            q.timer = setTimeout(done, Math.ceil(ms)); // never wake before the time
        }
    });
});

EM_JS(void, qb_wake, (), {
    if (Module.qb.wake) Module.qb.wake();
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
// clang-format on

namespace plat {

namespace {

constexpr uint64_t kMs = 1'000'000;
// Emulated time between checks of the real clock. Each check that sleeps costs the page a
// wake (a timer, the program's stack unwound and rewound: about half a millisecond of the
// renderer's time), so in text mode, where nothing moves faster than a cannonball's cell in
// 100 ms, the browser checks ten times less often than the terminal; the pixel screen's
// animations check at the frame rate. Keys wake the page at once either way.
constexpr uint64_t kSyncNs = 100 * kMs;
constexpr uint64_t kGfxSyncNs = 20 * kMs;
constexpr uint64_t kMaxLagNs = 150 * kMs;        // behind by more than this: a stall, rebase
constexpr uint64_t kKeyFreshNs = 50 * kMs;       // a key's effect shows at once for this long
constexpr uint64_t kFrameNs = 16'666'667;        // at most 60 frames a second
constexpr std::size_t kMaxRecordBytes = 8 << 20; // the largest key script the reader takes

uint64_t mono_ns() {
    return static_cast<uint64_t>(emscripten_get_now() * 1e6);
}

class WebFrontend final : public Frontend {
  public:
    bool start(const Options& o, const ProgramInfo& info, Pc& pc, std::string& error);

    void attach(Pc& pc) override;
    void on_time(Pc& pc) override;
    void on_wait(Pc& pc, Wait w) override;
    void need_key(Pc& pc) override;
    void run_program(Pc& pc, const std::string&, const std::vector<std::string>&) override {
        present(pc); // there are no other programs in the browser
    }
    int finish(Pc& pc, int code) override;

    // From the page, while the program is suspended in a wait.
    void key(uint16_t k);
    const std::string& record() const { return record_; }
    std::string screen_text() const;
    int cursor() const { return pc_ ? pc_->cx * 1000 + pc_->cy : 0; }
    int attr(int x, int y) const {
        return pc_ && x >= 1 && x <= kCols && y >= 1 && y <= pc_->rows ? pc_->cell(x, y).attr : -1;
    }

  private:
    void pump(Pc& pc, int64_t timeout_ns);
    void deliver(Pc& pc);
    void present(Pc& pc);
    bool same_picture(const Pc& pc, Look look) const;
    void draw(Pc& pc, Look look);
    bool draw_changed_pixels(Pc& pc);
    void show_cursor(const Pc& pc);
    void rebase(const Pc& pc) {
        base_real_ = mono_ns();
        base_emul_ = pc.now_ns;
    }
    uint64_t since_on() const { return mono_ns() - origin_; }
    // The canvas never holds the cursor (the page blinks it over the canvas), so only
    // blinking text changes the picture with time.
    static Look canvas_look(uint64_t ns) { return {look_at(ns).blink_on, false}; }
    uint64_t next_blink(uint64_t ns) const { return kBlinkHalfNs - ns % kBlinkHalfNs; }
    bool dirty(const Pc& pc) const {
        if (pc.screen_version != shown_version_ || pc.gfx_version != shown_gfx_ ||
            pc.graphics != shown_graphics_)
            return true;
        return shown_animated_ && canvas_look(since_on()).blink_on != shown_look_.blink_on;
    }
    void record_key(uint64_t ms, uint16_t key);
    static uint64_t slice(const Pc& pc) { return pc.graphics ? kGfxSyncNs : kSyncNs; }

    Pc* pc_ = nullptr;
    Fonts fonts_;
    uint64_t origin_ = 0; // when the screen was switched on, for the blink phases

    // Clock.
    uint64_t base_real_ = 0, base_emul_ = 0;
    uint64_t next_frame_ns_ = 0;
    uint64_t last_yield_ = 0;
    bool frame_due_ = false;
    // Until this emulated time, what a key changed shows at the program's next poll: a slice
    // of the clock is long here, and the key may be read a few polls after it arrived.
    uint64_t key_fresh_until_ = 0;

    // Keys from the page not yet in the PC's buffer.
    HeldKeys held_;

    // What the canvas shows.
    uint64_t shown_version_ = UINT64_MAX, shown_gfx_ = UINT64_MAX;
    bool shown_graphics_ = false;
    bool shown_animated_ = false;
    Look shown_look_;
    IndexedImage image_, shown_image_;
    // What the picture on the canvas was drawn from.
    bool shown_valid_ = false;
    int shown_rows_ = 0;
    CursorBox shown_box_; // the page's cursor; not shown when it would change no pixel
    std::array<Cell, kCols * kMaxRows> shown_cells_{};
    std::vector<uint32_t> rgba_;
    std::array<uint32_t, 16> palette_{};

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
    if (o.seed) {
        pc.session_seed = *o.seed;
    } else {
        std::random_device rd;
        pc.session_seed = static_cast<uint64_t>(rd()) << 32 | rd();
    }
    if (o.speed) pc.set_speed(*o.speed);
    record_ = std::string("# keys of a ") + info.name +
              " session; replay with --headless --keys\nseed:" + std::to_string(pc.session_seed) +
              "\nspeed:" + std::to_string(pc.speed_percent) + "\n";
    // This C library starts with a umask of 0777, which would leave every file the program
    // writes unreadable, to itself too.
    ::umask(022);
    pc_ = &pc;
    origin_ = mono_ns();
    rebase(pc);
    return true;
}

void WebFrontend::attach(Pc& pc) {
    rebase(pc);
    pc.next_sync_ns = pc.now_ns + slice(pc);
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

void WebFrontend::key(uint16_t k) {
    if (finished_ || !pc_) return;
    // The key's time: the emulated moment matching now.
    uint64_t real = mono_ns();
    if (!held_.add(k, base_emul_ + (real > base_real_ ? real - base_real_ : 0), pc_->now_ns))
        return;
    qb_wake();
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

void WebFrontend::deliver(Pc& pc) {
    held_.deliver(pc, [&](uint64_t ms, uint16_t key) {
        record_key(ms, key);
        key_fresh_until_ = pc.now_ns + kKeyFreshNs;
    });
}

void WebFrontend::pump(Pc& pc, int64_t timeout_ns) {
    qb_wait(timeout_ns < 0 ? -1.0 : static_cast<double>(timeout_ns) / 1e6);
    last_yield_ = mono_ns();
    if (qb_stop_requested()) throw RunEnd{0};
    (void)pc;
}

// ---------------------------------------------------------------- clock and waits

void WebFrontend::on_time(Pc& pc) {
    uint64_t real = mono_ns();
    for (bool slept = false;; slept = true) {
        uint64_t target = base_real_ + (pc.now_ns - base_emul_);
        if (real > target + kMaxLagNs) {
            rebase(pc); // a stall (a hidden tab, a slow machine): go on from here
            break;
        }
        if (real >= target) {
            // Behind time: the page still gets its turn now and then.
            if (!slept && real - last_yield_ >= kFrameNs) pump(pc, 0);
            break;
        }
        // Emulated time is ahead: sleep. Only a long wait (a DELAY) shows the screen first;
        // short ones leave it to the program's next wait, so no tick is shown half drawn.
        if (target - real > kFrameNs && dirty(pc) && real >= next_frame_ns_) present(pc);
        // Less than a millisecond ahead is in step: the page's timers count whole ones.
        if (target - real < kMs) break;
        int64_t sleep = static_cast<int64_t>(target - real);
        if (shown_animated_)
            sleep = std::min<int64_t>(sleep, static_cast<int64_t>(next_blink(since_on())));
        int held = held_.size();
        pump(pc, sleep);
        real = mono_ns();
        // A key between waits goes to the program at once; the little time it is ahead is
        // slept at the next check. Inside a long wait (a DELAY) the key waits for its end.
        if (held_.size() > held && target - real <= 2 * slice(pc)) break;
        if (shown_animated_ && dirty(pc) && real >= next_frame_ns_ &&
            pc.screen_version == shown_version_)
            present(pc); // a blink phase changed during the wait
    }
    frame_due_ = real >= next_frame_ns_ && dirty(pc);
    // The next check comes a slice ahead of real time, not a slice ahead of where the
    // program is: after a key cut a sleep short, the program never runs further ahead.
    uint64_t target = base_real_ + (pc.now_ns - base_emul_);
    uint64_t lead = target > real ? target - real : 0;
    pc.next_sync_ns = pc.now_ns + (lead + kMs >= slice(pc) ? kMs : slice(pc) - lead);
}

void WebFrontend::on_wait(Pc& pc, Wait w) {
    if (held_.first_due_by(pc.now_ns)) deliver(pc);
    if (w == Wait::KeyPoll) {
        if (frame_due_) present(pc);
        // What a key changes shows as soon as the program, having taken it, is back at its
        // polling (the pictures that do not change are not drawn).
        else if (pc.now_ns < key_fresh_until_ && !pc.key_waiting() &&
                 pc.screen_version != shown_version_)
            present(pc);
        return;
    }
    // READKEY, line input and DELAY: the program waits, so what it drew should show.
    if (dirty(pc)) {
        if (mono_ns() >= next_frame_ns_)
            present(pc);
        else
            frame_due_ = true;
    }
}

void WebFrontend::need_key(Pc& pc) {
    present(pc);
    for (;;) {
        if (!held_.empty()) {
            // Waiting costs no emulated work: the clock moves on to the key's time.
            pc.now_ns = std::max(pc.now_ns, held_.first_due_ns());
            deliver(pc);
            if (pc.key_waiting()) break;
        }
        int64_t timeout = shown_animated_ ? static_cast<int64_t>(next_blink(since_on())) : -1;
        pump(pc, timeout);
        if (dirty(pc)) present(pc);
    }
    pc.next_sync_ns = pc.now_ns + slice(pc);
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
    Look look = canvas_look(since_on());
    if (!same_picture(pc, look)) {
        draw(pc, look);
        next_frame_ns_ = mono_ns() + kFrameNs; // only a picture drawn counts as a frame
    }
    show_cursor(pc);
    shown_version_ = pc.screen_version;
    shown_gfx_ = pc.gfx_version;
    shown_graphics_ = pc.graphics;
    shown_animated_ = !pc.graphics && screen_blinks(pc);
    shown_look_ = look;
    frame_due_ = false;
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
                  static_cast<double>(origin_) / 1e6, static_cast<double>(kCursorHalfNs) / 1e6);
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
    if (plat::g_web) plat::g_web->key(static_cast<uint16_t>(k));
    return 1;
}

// A key of the on-screen keypad, as a PC key code.
EMSCRIPTEN_KEEPALIVE void qb_key_code(int k) {
    if (k >= 0 && k <= (plat::kExtended | 0xFF) && plat::g_web)
        plat::g_web->key(static_cast<uint16_t>(k));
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
