#include "platform/window/window.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

#include <SDL.h>

#include "platform/realtime/recording.hpp"
#include "platform/realtime/session.hpp"
#include "platform/render/font_file.hpp"
#include "platform/render/render.hpp"
#include "platform/window/cells.hpp"
#include "platform/window/display.hpp"
#include "platform/window/icon.hpp"
#include "platform/window/keys.hpp"
#include "platform/window/ppm.hpp"
#include "platform/window/scale.hpp"
#include "platform/window/strip.hpp"
#include "platform/window/xblink.hpp"
#include "platform/window/xlink.hpp"

namespace plat {

bool window_display_named() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

namespace {

constexpr uint64_t kMs = 1'000'000;

// The window draws both the blinking text and the cursor's blink.
PaceConfig window_pace() {
    PaceConfig c;
    c.blink = true;
    c.cursor = true;
    return c;
}

class WindowFrontend final : public RecordingFrontend {
  public:
    WindowFrontend() : RecordingFrontend(window_pace()) {}
    ~WindowFrontend() override { shutdown(); }

    bool start(const Options& o, const ProgramInfo& info, Pc& pc, std::string& error);

    void run_program(Pc& pc, const std::string& path,
                     const std::vector<std::string>& args) override;
    int finish(Pc& pc, int code) override;

  private:
    // The pacing loop's host.
    void wait(Pc& pc, uint64_t deadline_ns) override;
    void present(Pc& pc, const Damage& d) override { present(pc, d.all || d.row1 > d.row0); }

    void shutdown();
    void pump(Pc& pc, int64_t timeout_ns);
    void handle(const SDL_Event& e);
    void take_keys();
    bool dirty(const Pc& pc);
    bool same_as_shown(const Pc& pc) const;
    Look window_look();
    // cells_changed: the text may differ from the last frame's (else only a phase or the
    // cursor did).
    void present(Pc& pc, bool cells_changed = true);
    void draw(Pc& pc, bool cells_changed);
    bool direct_surface() const;
    bool present_changed_pixels(Pc& pc, Look look);
    bool present_changed_cells(Pc& pc, Look look);
    SDL_Surface* scaled_surface();
    void drop_scaled_surface();
    bool blit_part(SDL_Surface* from, int x0, int x1, int y0, int y1, SDL_Rect& to);
    void send(const SDL_Rect* rects, int n);
    void frame_shown(Pc& pc, Look look);
    bool layout(int src_w, int src_h);
    void dump_frame(int w, int h);
    void toggle_fullscreen();
    // The server's own blinking (xblink.hpp).
    void server_blink(Pc& pc);
    void stop_server_blink(Pc& pc);
    void paint_phases(const Pc& pc, int r0, int r1);
    void update_phases(const Pc& pc);
    std::vector<win::PictureRect> phase_rects(const Pc& pc) const;

    std::string program_;
    Fonts fonts_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr; // the window's pixels; SDL renews it when the size changes
    bool sdl_ = false;
    win::XLink x_; // the X connection, where the window is on X
    win::ServerBlink sb_;
    bool sb_current_ = false;  // the server's four pictures show the screen as it is
    bool host_phases_ = false; // the server, not the loop, shows the phases
    std::array<IndexedImage, 4> phase_img_;
    std::array<std::vector<uint32_t>, 4> phase_argb_;
    std::vector<uint32_t> phase_scaled_;
    // The screen as the four pictures hold it.
    std::array<Cell, kCols * kMaxRows> phase_cells_{};
    int phase_rows_ = 0, phase_cx_ = 0, phase_cy_ = 0;
    bool phase_cursor_ = false;
    std::vector<win::PictureRect> sb_rects_; // the cells the phases change, as last queued
    uint64_t sb_half_ = 0;                   // and how often

    // Keys read but not yet in the PC's buffer.
    win::KeyMapper mapper_;
    bool close_asked_ = false;

    // What the window shows.
    uint64_t shown_version_ = UINT64_MAX, shown_gfx_ = UINT64_MAX;
    bool shown_graphics_ = false;
    int shown_rows_ = 0;
    bool shown_cursor_ = false;
    int shown_cx_ = 0, shown_cy_ = 0;
    std::array<Cell, kCols * kMaxRows> shown_cells_{};
    bool blink_matters_ = false, cursor_matters_ = false;
    Look shown_look_{};
    bool repaint_ = true; // the window needs drawing again (exposed, resized)
    IndexedImage img_, prev_;
    std::vector<uint32_t> argb_;
    std::array<uint32_t, 16> lut_{};

    // The picture enlarged to its place in the window.
    win::Placement place_{};
    win::Axis cols_, rows_;
    int axes_src_w_ = 0, axes_src_h_ = 0;
    std::vector<uint32_t> scaled_;
    SDL_Surface* scaled_surface_ = nullptr; // scaled_ as SDL sees it, made when first blitted
    bool layout_valid_ = false;

    // Test hook (QUIMBARO_WINDOW_FRAMES): the newest frames, before their enlargement.
    std::string frames_dir_;

    win::StatusStrip strip_; // the program's status line below the picture, its title above

    bool finished_ = false;
};

// ---------------------------------------------------------------- start and end

bool WindowFrontend::start(const Options& o, const ProgramInfo& info, Pc& pc, std::string& error) {
    program_ = info.name;
    if (!window_display_named()) {
        error = "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return false;
    }
    auto fonts = load_fonts(error);
    if (!fonts) {
        error = "cannot read the screen's font: " + error;
        return false;
    }
    fonts_ = std::move(*fonts);
    for (std::size_t i = 0; i < lut_.size(); ++i)
        lut_[i] = 0xFF000000u | static_cast<uint32_t>(kVgaPalette[i].r) << 16 |
                  static_cast<uint32_t>(kVgaPalette[i].g) << 8 | kVgaPalette[i].b;

    start_session(o, pc);
    if (!open_record(o, info.name, pc, rec_, error)) return false;
    if (const char* d = std::getenv("QUIMBARO_WINDOW_FRAMES"); d && *d) frames_dir_ = d;

    // The window's own pixels, sent to the display by changed rows: a rendering context would
    // redraw and send the whole window at every blink of the cursor.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!win::open_video(error)) return false;
    sdl_ = true;
    // Nothing but keys and the window's own events wakes the program.
    for (Uint32 t : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP, SDL_MOUSEWHEEL,
                     SDL_FINGERMOTION, SDL_KEYMAPCHANGED, SDL_TEXTEDITING})
        SDL_EventState(t, SDL_IGNORE);

    // The largest whole-number size of 640 x 480 that fits the desktop's work area.
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::max(1, std::min(usable.w / kGfxW, usable.h / kGfxH));
    std::string title = info.name;
    if (!title.empty() && title[0] >= 'a' && title[0] <= 'z')
        title[0] = static_cast<char>(title[0] - 32);
    if (!o.title_detail.empty()) title += " - " + o.title_detail;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kGfxW * scale, kGfxH * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kGfxW / 4, kGfxH / 4);
    win::watch_window(window_);
    x_.attach(window_);
    // Test hook (QUIMBARO_WINDOW_UNQUEUED): the program draws every phase itself, as it does
    // on a server that cannot queue them.
    if (const char* u = std::getenv("QUIMBARO_WINDOW_UNQUEUED"); !u || !*u) sb_.open(x_);
    strip_.set_name(title);
    set_window_icon(window_, program_);
    SDL_StartTextInput();
    return true;
}

void WindowFrontend::shutdown() {
    surface_ = nullptr; // the window's own
    drop_scaled_surface();
    sb_.close();
    x_.detach();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdl_) SDL_Quit();
    sdl_ = false;
}

int WindowFrontend::finish(Pc&, int code) {
    if (!finished_) {
        finished_ = true;
        shutdown();
    }
    return code;
}

// ---------------------------------------------------------------- input

void WindowFrontend::wait(Pc& pc, uint64_t deadline_ns) {
    if (deadline_ns == kForever) return pump(pc, -1);
    uint64_t now = mono_ns();
    pump(pc, deadline_ns > now ? static_cast<int64_t>(deadline_ns - now) : 0);
}

void WindowFrontend::pump(Pc& pc, int64_t timeout_ns) {
    // A close asked for during a save ends the program at its first wait after it, which may
    // be one for a key that nothing else would end.
    if (close_asked_ && pc.open_writes == 0) throw RunEnd{0};
    SDL_Event e;
    auto take_all = [&] {
        bool any = false;
        while (SDL_PollEvent(&e)) {
            handle(e);
            take_keys();
            any = true;
        }
        return any;
    };
    if (x_.active()) {
        // Awake anyway: the server's queue of phases is topped up if it is getting short.
        if (sb_.soon_ns() <= mono_ns()) sb_.schedule(mono_ns(), origin_ns(), sb_half_, sb_rects_);
        // A wake with nothing on the connection costs one poll, nothing of SDL's.
        uint64_t end = timeout_ns < 0 ? kForever : mono_ns() + static_cast<uint64_t>(timeout_ns);
        for (;;) {
            uint64_t now = mono_ns();
            // The server's queue of phases is topped up on the way, without waking the loop.
            if (sb_.due_ns() <= now) {
                sb_.schedule(now, origin_ns(), sb_half_, sb_rects_);
                continue;
            }
            const uint64_t until = std::min(end, sb_.due_ns());
            int ms = until == kForever ? -1
                     : until > now     ? static_cast<int>((until - now + kMs - 1) / kMs)
                                       : 0;
            if (!x_.wait(ms)) {
                if (until < end) continue;
                break;
            }
            bool signal = x_.signalled();
            if (signal) close_asked_ = true; // as SDL takes them: as closing the window
            // Nothing that wakes the program (a mouse's motion): the wait goes on.
            if (take_all() || signal || ms == 0) break;
        }
    } else {
        int ms = timeout_ns < 0
                     ? -1
                     : static_cast<int>((static_cast<uint64_t>(timeout_ns) + kMs - 1) / kMs);
        if (ms == 0 ? SDL_PollEvent(&e) : SDL_WaitEventTimeout(&e, ms)) {
            handle(e);
            take_keys();
            take_all();
        }
    }
    // Closing the window ends the program as its own way out would, and so does its end by
    // another client; but never while a file is being written: the save finishes first.
    if (win::window_gone()) close_asked_ = true;
    if (close_asked_ && pc.open_writes == 0) throw RunEnd{0};
}

void WindowFrontend::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: close_asked_ = true; break;
    case SDL_KEYDOWN:
        if (mapper_.key_down(e.key.keysym).kind == win::KeyMeaning::Kind::Fullscreen &&
            !e.key.repeat)
            toggle_fullscreen();
        break;
    case SDL_TEXTINPUT: mapper_.text(e.text.text); break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            surface_ = nullptr; // asked for again before drawing
            repaint_ = true;
            redraw();
            break;
        case SDL_WINDOWEVENT_CLOSE: close_asked_ = true; break;
        default: break;
        }
        break;
    default:
        if (win::window_gone(e)) close_asked_ = true;
        break;
    }
}

void WindowFrontend::take_keys() {
    uint16_t k;
    while (mapper_.next(k)) key(k);
}

void WindowFrontend::toggle_fullscreen() {
    bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    surface_ = nullptr;
    repaint_ = true;
    redraw();
}

void WindowFrontend::run_program(Pc& pc, const std::string& path,
                                 const std::vector<std::string>& args) {
    if (dirty(pc)) present(pc);
    Frontend::run_program(pc, path, args);
    repaint_ = true;
    redraw();
    rebase(); // the wait is not time the program should make up
}

// ---------------------------------------------------------------- drawing

Look WindowFrontend::window_look() {
    Look phase = look_now();
    return {blink_matters_ ? phase.blink_on : true, cursor_matters_ ? phase.cursor_on : false};
}

bool WindowFrontend::same_as_shown(const Pc& pc) const {
    if (pc.graphics != shown_graphics_) return false;
    if (pc.graphics) return pc.gfx_damage.empty(); // every frame takes the pixels' changes
    if (pc.rows != shown_rows_ || pc.cursor_visible != shown_cursor_ || pc.cx != shown_cx_ ||
        pc.cy != shown_cy_)
        return false;
    auto n = static_cast<std::ptrdiff_t>(kCols) * std::clamp(pc.rows, 1, kMaxRows);
    return std::equal(pc.cells.begin(), pc.cells.begin() + n, shown_cells_.begin());
}

// Whether the window should show a new frame. Most platform calls change the versions
// without changing the picture (the figure drawn again where it was): those are no frame.
bool WindowFrontend::dirty(const Pc& pc) {
    if (repaint_ || strip_.outdated(pc)) return true;
    if (pc.screen_version != shown_version_ || pc.gfx_version != shown_gfx_) {
        if (!same_as_shown(pc)) return true;
        shown_version_ = pc.screen_version;
        shown_gfx_ = pc.gfx_version;
    }
    Look l = window_look();
    return l.blink_on != shown_look_.blink_on || l.cursor_on != shown_look_.cursor_on;
}

// The picture's place in the window and the enlargement to it; false when there is nothing
// to draw on.
bool WindowFrontend::layout(int src_w, int src_h) {
    if (!surface_) {
        surface_ = SDL_GetWindowSurface(window_);
        layout_valid_ = false;
        if (!surface_) return false;
    }
    if (layout_valid_ && src_w == axes_src_w_ && src_h == axes_src_h_) return true;
    place_ = strip_.place(surface_->w, surface_->h);
    cols_ = win::make_axis(src_w, place_.w);
    rows_ = win::make_axis(src_h, place_.h);
    axes_src_w_ = src_w, axes_src_h_ = src_h;
    drop_scaled_surface();
    scaled_.assign(static_cast<std::size_t>(place_.w) * static_cast<std::size_t>(place_.h), 0);
    layout_valid_ = true;
    return place_.w > 0 && place_.h > 0;
}

void WindowFrontend::present(Pc& pc, bool cells_changed) {
    update_phases(pc); // first, so that a phase shown meanwhile shows the change too
    draw(pc, cells_changed);
    server_blink(pc);
}

// A frame: the renderer's picture of the PC, enlarged into the window where it changed, and
// only those rows sent to the display.
void WindowFrontend::draw(Pc& pc, bool cells_changed) {
    if (cells_changed || repaint_) blink_matters_ = screen_blinks(pc);
    cursor_matters_ = cursor_shows(pc);
    Look look = window_look();
    if (strip_.room_changed(pc, window_)) repaint_ = true, layout_valid_ = false;
    if (present_changed_pixels(pc, look) || present_changed_cells(pc, look)) return;
    // A text screen of the same size is drawn again only in its rows that changed, blink or
    // hold the cursor: a ball's step or the cursor's blink is one row.
    bool rows_only =
        !repaint_ && !pc.graphics && !shown_graphics_ && pc.rows == shown_rows_ && prev_.width > 0;
    bool blink_changed = look.blink_on != shown_look_.blink_on;
    if (rows_only) {
        img_ = prev_;
        std::array<bool, kMaxRows + 2> redraw{};
        for (int r = 1; r <= pc.rows; ++r) {
            auto at = static_cast<std::ptrdiff_t>(r - 1) * kCols;
            auto row = pc.cells.begin() + at;
            redraw[static_cast<std::size_t>(r)] =
                !std::equal(row, row + kCols, shown_cells_.begin() + at) ||
                (blink_changed &&
                 std::any_of(row, row + kCols, [](const Cell& c) { return c.attr & 0x80; }));
        }
        if (pc.cx != shown_cx_ || pc.cy != shown_cy_ || pc.cursor_visible != shown_cursor_ ||
            look.cursor_on != shown_look_.cursor_on) {
            for (int r : {shown_cy_, pc.cy})
                if (r >= 1 && r <= pc.rows) redraw[static_cast<std::size_t>(r)] = true;
        }
        for (int r = 1; r <= pc.rows;) {
            if (!redraw[static_cast<std::size_t>(r)]) {
                ++r;
                continue;
            }
            int end = r;
            while (end <= pc.rows && redraw[static_cast<std::size_t>(end)]) ++end;
            render_rows(pc, fonts_, look, img_, r, end);
            r = end;
        }
    } else {
        render(pc, fonts_, look, img_);
    }
    const int w = img_.width, h = img_.height;
    bool was_valid = layout_valid_ && surface_;
    if (!layout(w, h)) {
        repaint_ = false; // nothing to draw on; the next window event asks again
        return;
    }
    bool full = repaint_ || !was_valid || !layout_valid_ || prev_.width != w || prev_.height != h ||
                argb_.size() != static_cast<std::size_t>(w) * h;
    if (full) strip_.stale();
    int y0 = 0, y1 = h;
    if (!full) {
        auto row = [&](const IndexedImage& im, int y) { return im.pixels.begin() + y * w; };
        while (y0 < h && std::equal(row(img_, y0), row(img_, y0 + 1), row(prev_, y0))) ++y0;
        while (y1 > y0 && std::equal(row(img_, y1 - 1), row(img_, y1), row(prev_, y1 - 1))) --y1;
    }
    argb_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::size_t i = static_cast<std::size_t>(y0) * w, e = static_cast<std::size_t>(y1) * w;
         i < e; ++i)
        argb_[i] = lut_[img_.pixels[i] & 15];
    int oy0 = 0, oy1 = place_.h;
    if (!full) win::rows_reached(rows_, y0, y1, oy0, oy1);
    if (oy1 > oy0) {
        win::scale_rows(argb_.data(), w, cols_, rows_, scaled_.data(), place_.w, oy0, oy1);
        SDL_Surface* band = SDL_CreateRGBSurfaceWithFormatFrom(
            scaled_.data() + static_cast<std::size_t>(oy0) * place_.w, place_.w, oy1 - oy0, 32,
            place_.w * 4, SDL_PIXELFORMAT_ARGB8888);
        SDL_Rect to{place_.x, place_.y + oy0, place_.w, oy1 - oy0};
        if (full) SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
        if (band) {
            SDL_BlitSurface(band, nullptr, surface_, &to);
            SDL_FreeSurface(band);
        }
        if (full) {
            SDL_UpdateWindowSurface(window_);
            // The server's child window over the picture is drawn through by this link only.
            if (sb_.matches(to.x, to.y, to.w, to.h)) send(&to, 1);
        } else {
            send(&to, 1);
        }
    }

    std::swap(prev_, img_);
    frame_shown(pc, look);
}

// Whether the window's pixels are 32-bit xRGB that the enlargement can write itself.
bool WindowFrontend::direct_surface() const {
    if (!surface_ || SDL_MUSTLOCK(surface_) || surface_->pitch % 4 != 0 ||
        place_.x + place_.w > surface_->w || place_.y + place_.h > surface_->h)
        return false;
    const Uint32 f = surface_->format->format;
    return f == SDL_PIXELFORMAT_ARGB8888 || f == SDL_PIXELFORMAT_RGB888;
}

SDL_Surface* WindowFrontend::scaled_surface() {
    if (!scaled_surface_) {
        scaled_surface_ = SDL_CreateRGBSurfaceWithFormatFrom(
            scaled_.data(), place_.w, place_.h, 32, place_.w * 4, SDL_PIXELFORMAT_ARGB8888);
        // Every pixel is opaque: copied, not blended.
        if (scaled_surface_) SDL_SetSurfaceBlendMode(scaled_surface_, SDL_BLENDMODE_NONE);
    }
    return scaled_surface_;
}

void WindowFrontend::drop_scaled_surface() {
    if (scaled_surface_) SDL_FreeSurface(scaled_surface_);
    scaled_surface_ = nullptr;
}

// Rectangles of the window's pixels to the display (through the server's child window over
// the picture, where it has one).
void WindowFrontend::send(const SDL_Rect* rects, int n) {
    if (sb_.engaged() && x_.send(surface_, rects, n, true)) return;
    if (!x_.send(surface_, rects, n)) SDL_UpdateWindowSurfaceRects(window_, rects, n);
}

// ---------------------------------------------------------------- the server's blinking

// Once the screen shows a blink or the cursor, the server is given its four pictures and the
// phases queued; the loop no longer wakes for them.
void WindowFrontend::server_blink(Pc& pc) {
    // Nothing blinks: any queued phases go at once, rather than the pictures follow every
    // change for seconds (a cannonball's steps, four times over).
    // (blink_matters_: any blinking cell at all, known already; the scan only where one is.)
    const bool blinks = !pc.graphics && blink_matters_ && blink_visible(pc);
    if (!sb_.usable() || pc.graphics || (!blinks && !cursor_matters_) || !layout_valid_ ||
        !surface_ || !direct_surface() || prev_.width != axes_src_w_ ||
        prev_.height != axes_src_h_) {
        stop_server_blink(pc);
        return;
    }
    if (!sb_.matches(place_.x, place_.y, place_.w, place_.h)) {
        if (!sb_.engage(place_.x, place_.y, place_.w, place_.h)) {
            stop_server_blink(pc);
            return;
        }
        sb_current_ = false;
    }
    if (!sb_current_) {
        phase_rows_ = 0; // all of it
        paint_phases(pc, 1, std::clamp(pc.rows, 1, kMaxRows) + 1);
        sb_current_ = true;
    } else {
        update_phases(pc); // what the first look could not draw (the picture changed size)
    }
    sb_rects_ = phase_rects(pc);
    sb_half_ = cursor_matters_ ? kCursorHalfNs : kBlinkHalfNs;
    sb_.schedule(mono_ns(), origin_ns(), sb_half_, sb_rects_);
    if (!host_phases_) host_shows_phases(pc, host_phases_ = true);
}

void WindowFrontend::stop_server_blink(Pc& pc) {
    if (sb_.engaged()) sb_.disengage(); // the window below shows (it is asked to draw again)
    sb_current_ = false;
    sb_rects_.clear();
    sb_half_ = 0;
    if (host_phases_) host_shows_phases(pc, host_phases_ = false);
}

// The picture's cells that look different in some phase: the cursor's and the blinking ones,
// in the child window's pixels.
std::vector<win::PictureRect> WindowFrontend::phase_rects(const Pc& pc) const {
    const int rows = std::clamp(pc.rows, 1, kMaxRows);
    const Font& font = rows > 25 ? fonts_.text50 : fonts_.text25;
    const win::TextFrame on{pc.cells.data(), rows, true, pc.cursor_visible, pc.cx, pc.cy};
    const win::TextFrame off{pc.cells.data(), rows, false, false, pc.cx, pc.cy};
    const win::RowSpans spans = win::changed_cells(on, off);
    std::vector<win::PictureRect> out;
    for (const win::CellBlock& b : win::blocks(spans, rows)) {
        int x0, x1, y0, y1;
        win::rows_reached(cols_, b.c0 * font.width, b.c1 * font.width, x0, x1);
        win::rows_reached(rows_, (b.r0 - 1) * font.height, (b.r1 - 1) * font.height, y0, y1);
        if (x1 > x0 && y1 > y0) out.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return out;
}

// Text rows [r0, r1) of the server's four pictures drawn again, each in its phases.
void WindowFrontend::paint_phases(const Pc& pc, int r0, int r1) {
    const int rows = std::clamp(pc.rows, 1, kMaxRows);
    const Font& font = rows > 25 ? fonts_.text50 : fonts_.text25;
    const int w = kCols * font.width, h = rows * font.height;
    if (pc.graphics || axes_src_w_ != w || axes_src_h_ != h || place_.w <= 0 || place_.h <= 0)
        return;
    const auto n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    phase_scaled_.resize(static_cast<std::size_t>(place_.w) * static_cast<std::size_t>(place_.h));
    bool whole = phase_rows_ != rows;
    for (int k = 0; k < 4; ++k)
        whole = whole || phase_img_[static_cast<std::size_t>(k)].width != w ||
                phase_img_[static_cast<std::size_t>(k)].height != h ||
                phase_argb_[static_cast<std::size_t>(k)].size() != n;
    if (whole) r0 = 1, r1 = rows + 1;
    for (int k = 0; k < 4; ++k) {
        const Look look{(k & 2) != 0, (k & 1) != 0};
        IndexedImage& im = phase_img_[static_cast<std::size_t>(k)];
        std::vector<uint32_t>& argb = phase_argb_[static_cast<std::size_t>(k)];
        if (whole)
            render(pc, fonts_, look, im);
        else
            render_rows(pc, fonts_, look, im, r0, r1);
        argb.resize(n);
        const int y0 = whole ? 0 : (r0 - 1) * font.height, y1 = whole ? h : (r1 - 1) * font.height;
        for (std::size_t i = static_cast<std::size_t>(y0) * w, e = static_cast<std::size_t>(y1) * w;
             i < e; ++i)
            argb[i] = lut_[im.pixels[i] & 15];
        int oy0, oy1;
        win::rows_reached(rows_, y0, y1, oy0, oy1);
        win::scale_rows(argb.data(), w, cols_, rows_, phase_scaled_.data(), place_.w, oy0, oy1);
        sb_.paint(k, phase_scaled_.data(), place_.w, oy0, oy1);
        if (!frames_dir_.empty()) {
            char name[64];
            std::snprintf(name, sizeof name, "/%dx%d-b%d-c%d.ppm", w, h, look.blink_on ? 1 : 0,
                          look.cursor_on ? 1 : 0);
            win::write_ppm(frames_dir_ + name, w, h, argb);
        }
    }
    const auto at = static_cast<std::ptrdiff_t>(r0 - 1) * kCols;
    std::copy(pc.cells.begin() + at, pc.cells.begin() + (r1 - 1) * kCols,
              phase_cells_.begin() + at);
    phase_rows_ = rows;
    phase_cursor_ = pc.cursor_visible, phase_cx_ = pc.cx, phase_cy_ = pc.cy;
}

// The rows whose cells or cursor changed in any phase, drawn again in the server's pictures:
// what the window draws is only what changed in the phase it shows.
void WindowFrontend::update_phases(const Pc& pc) {
    if (!sb_.engaged() || !sb_current_ || pc.graphics) return;
    const int rows = std::clamp(pc.rows, 1, kMaxRows);
    if (rows != phase_rows_) return paint_phases(pc, 1, rows + 1);
    int r0 = rows + 1, r1 = 0;
    for (int r = 1; r <= rows; ++r) {
        const auto at = static_cast<std::ptrdiff_t>(r - 1) * kCols;
        if (!std::equal(pc.cells.begin() + at, pc.cells.begin() + at + kCols,
                        phase_cells_.begin() + at))
            r0 = std::min(r0, r), r1 = r + 1;
    }
    if (pc.cursor_visible != phase_cursor_ || pc.cx != phase_cx_ || pc.cy != phase_cy_)
        for (int r : {phase_cy_, pc.cy})
            if (r >= 1 && r <= rows) r0 = std::min(r0, r), r1 = std::max(r1, r + 1);
    if (r1 > r0) paint_phases(pc, r0, r1);
}

// One rectangle of the rendered picture (source pixels x0..x1, y0..y1 of prev_) coloured,
// enlarged and blitted to the window's surface; to is where it went. False when it covers no
// pixel of the window.
bool WindowFrontend::blit_part(SDL_Surface* from, int x0, int x1, int y0, int y1, SDL_Rect& to) {
    const auto w = static_cast<std::size_t>(prev_.width);
    for (int y = y0; y < y1; ++y)
        for (std::size_t at = static_cast<std::size_t>(y) * w,
                         x = at + static_cast<std::size_t>(x0),
                         e = at + static_cast<std::size_t>(x1);
             x < e; ++x)
            argb_[x] = lut_[prev_.pixels[x] & 15];
    int ox0, ox1, oy0, oy1;
    win::rows_reached(cols_, x0, x1, ox0, ox1);
    win::rows_reached(rows_, y0, y1, oy0, oy1);
    if (ox1 <= ox0 || oy1 <= oy0) return false;
    SDL_Rect part{ox0, oy0, ox1 - ox0, oy1 - oy0};
    to = {place_.x + ox0, place_.y + oy0, part.w, part.h};
    if (direct_surface()) {
        // Enlarged straight into the window's pixels, which hold them as the picture does.
        auto* px = static_cast<uint32_t*>(surface_->pixels) +
                   static_cast<std::ptrdiff_t>(place_.y) * (surface_->pitch / 4) + place_.x;
        win::scale_rect(argb_.data(), prev_.width, cols_, rows_, px, surface_->pitch / 4, ox0, ox1,
                        oy0, oy1);
        return true;
    }
    win::scale_rect(argb_.data(), prev_.width, cols_, rows_, scaled_.data(), place_.w, ox0, ox1,
                    oy0, oy1);
    SDL_BlitSurface(from, &part, surface_, &to);
    return true;
}

// The pixel screen shown already, drawn again only in the rectangles where its pixels changed
// (the screensaver's squares move by their edges) and only those sent to the display; false
// when the frame must be drawn whole.
bool WindowFrontend::present_changed_pixels(Pc& pc, Look look) {
    if (repaint_ || !pc.graphics || !shown_graphics_ || !surface_ || !layout_valid_ ||
        prev_.width != kGfxW || prev_.height != kGfxH || argb_.size() != prev_.pixels.size() ||
        axes_src_w_ != kGfxW || axes_src_h_ != kGfxH)
        return false;
    const GfxDamage damage = pc.take_gfx_damage();
    std::array<SDL_Rect, GfxDamage::kMax> sent{};
    int n = 0;
    SDL_Surface* from = scaled_surface();
    if (!from) return false;
    for (int i = 0; i < damage.count; ++i) {
        const GfxRect& r = damage.rects[static_cast<std::size_t>(i)];
        render_rect(pc, r, prev_);
        if (blit_part(from, r.x0, r.x1, r.y0, r.y1, sent[static_cast<std::size_t>(n)])) ++n;
    }
    if (n > 0) send(sent.data(), n);
    frame_shown(pc, look);
    return true;
}

// The text screen shown already, drawn again only in the cells that look different (a
// cursor's blink is one cell, a text blink its blinking cells) and only those sent to the
// display; false when the frame must be drawn by rows or whole.
bool WindowFrontend::present_changed_cells(Pc& pc, Look look) {
    int rows = std::clamp(pc.rows, 1, kMaxRows);
    const Font& font = rows > 25 ? fonts_.text50 : fonts_.text25;
    if (repaint_ || pc.graphics || shown_graphics_ || pc.rows != shown_rows_ || !surface_ ||
        !layout_valid_ || prev_.width != kCols * font.width || prev_.height != rows * font.height ||
        axes_src_w_ != prev_.width || axes_src_h_ != prev_.height ||
        argb_.size() != prev_.pixels.size())
        return false;
    const win::TextFrame was{
        shown_cells_.data(), rows,     shown_look_.blink_on, shown_cursor_ && shown_look_.cursor_on,
        shown_cx_,           shown_cy_};
    const win::TextFrame now{
        pc.cells.data(), rows, look.blink_on, pc.cursor_visible && look.cursor_on, pc.cx, pc.cy};
    win::RowSpans spans = win::changed_cells(was, now);
    if (host_phases_) {
        // The server shows the phases, a display frame after their moment or so, which the
        // window's own picture may not hold: what differs from the screen in any phase is
        // drawn (the cursor where it was, above all).
        for (int k = 0; k < 4; ++k) {
            win::TextFrame seen = was;
            seen.blink_on = (k & 2) != 0;
            seen.cursor = shown_cursor_ && (k & 1) != 0;
            const win::RowSpans more = win::changed_cells(seen, now);
            for (std::size_t r = 1; r < spans.size(); ++r) spans[r] = win::widen(spans[r], more[r]);
        }
    }
    SDL_Surface* from = scaled_surface();
    if (!from) return false;
    std::array<SDL_Rect, kMaxRows> sent{};
    int n = 0;
    for (const win::CellBlock& b : win::blocks(spans, rows)) {
        render_rows(pc, fonts_, look, prev_, b.r0, b.r1, b.c0 + 1, b.c1 + 1);
        if (blit_part(from, b.c0 * font.width, b.c1 * font.width, (b.r0 - 1) * font.height,
                      (b.r1 - 1) * font.height, sent[static_cast<std::size_t>(n)]))
            ++n;
    }
    if (n > 0) send(sent.data(), n);
    frame_shown(pc, look);
    return true;
}

// What the window shows now, for the next frame to compare with.
void WindowFrontend::frame_shown(Pc& pc, Look look) {
    pc.gfx_damage.clear(); // the frame holds every pixel drawn so far
    shown_version_ = pc.screen_version;
    shown_gfx_ = pc.gfx_version;
    shown_graphics_ = pc.graphics;
    shown_rows_ = pc.rows;
    shown_cursor_ = pc.cursor_visible;
    shown_cx_ = pc.cx, shown_cy_ = pc.cy;
    if (!pc.graphics) shown_cells_ = pc.cells;
    shown_look_ = look;
    repaint_ = false;
    if (!frames_dir_.empty()) dump_frame(prev_.width, prev_.height);
    strip_.show(pc, fonts_, window_, surface_, place_, lut_, frames_dir_);
}

// Test hook: the newest frame of each size and pair of blink phases, as the window holds it
// before the enlargement: a PPM picture named WxH-bB-cC.ppm (B and C the text blink and the
// cursor phase drawn), replaced whole by rename.
void WindowFrontend::dump_frame(int w, int h) {
    char name[64];
    std::snprintf(name, sizeof name, "/%dx%d-b%d-c%d.ppm", w, h, shown_look_.blink_on ? 1 : 0,
                  shown_look_.cursor_on ? 1 : 0);
    win::write_ppm(frames_dir_ + name, w, h, argb_);
}

} // namespace

std::unique_ptr<Frontend> make_window(const Options& o, const ProgramInfo& info, Pc& pc,
                                      int& exit_code) {
    auto fe = std::make_unique<WindowFrontend>();
    std::string error;
    if (!fe->start(o, info, pc, error)) {
        fe->discard_record(); // no session, no record of one
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        exit_code = 1;
        return nullptr;
    }
    pc.fe = fe.get();
    fe->attach(pc);
    return fe;
}

} // namespace plat
