#include "platform/realtime/pacer.hpp"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {
// A regular change is looked for this long after its expected moment: the screen is looked
// at once an emulated millisecond.
constexpr uint64_t kPredictMarginNs = 1'500'000;

// Whether n cells hold the same bytes: a rewritten screen is compared at every look. The
// desktop's C library compares many bytes at a time; the browser's byte by byte, so there
// they are compared eight at a time.
bool same_cells(const Cell* a, const Cell* b, std::size_t n) {
#ifndef __EMSCRIPTEN__
    return std::memcmp(a, b, n * sizeof(Cell)) == 0;
#else
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    const std::size_t bytes = n * sizeof(Cell);
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        if (x != y) return false;
    }
    for (; i < bytes; ++i)
        if (p[i] != q[i]) return false;
    return true;
#endif
}
} // namespace

bool blink_visible(const Pc& pc) {
    if (pc.graphics) return false;
    int n = kCols * std::clamp(pc.rows, 1, kMaxRows);
    for (int i = 0; i < n; ++i) {
        const Cell& c = pc.cells[static_cast<std::size_t>(i)];
        if (!(c.attr & 0x80)) continue;
        // The off phase shows the background: a blank, or a glyph in the background's own
        // colour, looks the same in both.
        bool blank = c.ch == 0 || c.ch == ' ' || c.ch == 255;
        if (!blank && (c.attr & 15) != ((c.attr >> 4) & 7)) return true;
    }
    return false;
}

bool cursor_shows(const Pc& pc) {
    if (pc.graphics || !pc.cursor_visible || pc.cx < 1 || pc.cx > kCols || pc.cy < 1 ||
        pc.cy > std::clamp(pc.rows, 1, kMaxRows))
        return false;
    // The cursor takes its cell's foreground colour: on a cell all in its background's colour
    // (a black blank on black) it changes no pixel.
    uint8_t attr = pc.cell(pc.cx, pc.cy).attr;
    return (attr & 15) != ((attr >> 4) & 7);
}

void PacedFrontend::attach(Pc& pc) {
    pc_ = &pc;
    origin_ = real_ns();
    last_wait_ = origin_;
    rebase();
    idle_ns_ = cfg_.slice_ns;
    pc.next_sync_ns = pc.now_ns + cfg_.check_ns;
}

uint64_t PacedFrontend::read_real() {
    known_real_ = real_ns();
    known_looks_ = 0;
    return known_real_;
}

void PacedFrontend::rebase() {
    base_real_ = read_real();
    base_emul_ = pc_ ? pc_->now_ns : 0;
}

bool PacedFrontend::key(uint16_t k) {
    uint64_t real = real_ns();
    // The key's time: the emulated moment matching its arrival. The program is behind real
    // time or in step with it, so it has not passed that moment yet.
    uint64_t emul = base_emul_ + (real > base_real_ ? real - base_real_ : 0);
    poll_due_ns = 0; // the next poll delivers it when due
    return held_.add(k, emul, pc_ ? pc_->now_ns : 0);
}

void PacedFrontend::arm() {
    poll_due_ns = check_ || key_unseen_ ? 0 : held_.empty() ? kForever : held_.first_due_ns();
}

void PacedFrontend::deliver(Pc& pc) {
    held_.deliver(pc, [&](uint64_t ms, uint16_t key) {
        delivered(ms, key);
        key_fresh_ = key_unseen_ = true;
    });
}

// ---------------------------------------------------------------- what changed

Damage PacedFrontend::damage(const Pc& pc, Look look) {
    Damage d;
    d.status = pc.status_version != shown_status_;
    if (!shown_valid_ || redraw_ || pc.graphics != shown_graphics_ ||
        (!pc.graphics && pc.rows != shown_rows_)) {
        d.all = true;
        return d;
    }
    if (pc.graphics) {
        // The pixel screen keeps the rectangles where it changed since the last picture, so
        // a look costs nothing like comparing its 300 KB.
        const GfxDamage& g = pc.gfx_damage;
        for (int i = 0; i < g.count; ++i) {
            const GfxRect& r = g.rects[static_cast<std::size_t>(i)];
            d.y0 = i == 0 ? r.y0 : std::min(d.y0, r.y0);
            d.y1 = i == 0 ? r.y1 : std::max(d.y1, r.y1);
        }
    } else {
        if (pc.screen_version != same_version_) {
            auto row = [&](int r) {
                std::size_t at = static_cast<std::size_t>(r - 1) * kCols;
                return same_cells(&pc.cells[at], &shown_cells_[at], kCols);
            };
            int r0 = 1, r1 = pc.rows + 1;
            // Most looks find the same cells (a tick rewrites its glyph): one comparison of
            // the whole screen tells, before the rows are looked at one by one.
            if (same_cells(pc.cells.data(), shown_cells_.data(),
                           static_cast<std::size_t>(pc.rows) * kCols))
                r0 = r1;
            while (r0 <= pc.rows && row(r0)) ++r0;
            while (r1 > r0 && row(r1 - 1)) --r1;
            d.row0 = r0, d.row1 = r1;
            d.cursor = pc.cursor_visible != shown_cursor_ ||
                       (pc.cursor_visible && (pc.cx != shown_cx_ || pc.cy != shown_cy_));
            if (r1 == r0 && !d.cursor) same_version_ = pc.screen_version;
        }
    }
    // Whether a blink shows is looked up again only when the cells changed: a scan of the
    // screen at every look would cost more than the rest of the loop.
    bool blinks = d.row1 > d.row0 ? cfg_.blink && blink_visible(pc) : shown_blinks_;
    Look want{blinks ? look.blink_on : true,
              cfg_.cursor && cursor_shows(pc) ? look.cursor_on : false};
    d.look = want.blink_on != shown_look_.blink_on || want.cursor_on != shown_look_.cursor_on;
    return d;
}

void PacedFrontend::do_present(Pc& pc, const Damage& d, Look look) {
    present(pc, d);
    pc.gfx_damage.clear(); // the picture holds every pixel drawn so far
    shown_valid_ = true;
    redraw_ = false;
    shown_graphics_ = pc.graphics;
    shown_rows_ = pc.rows;
    shown_cursor_ = pc.cursor_visible;
    shown_cx_ = pc.cx, shown_cy_ = pc.cy;
    // Only the rows that changed are copied; cells that did not change blink as they did:
    // a blink phase alone needs no copy and no scan.
    if (d.all) {
        shown_cells_ = pc.cells;
    } else if (d.row1 > d.row0) {
        std::size_t at = static_cast<std::size_t>(d.row0 - 1) * kCols;
        std::memcpy(&shown_cells_[at], &pc.cells[at],
                    static_cast<std::size_t>(d.row1 - d.row0) * kCols * sizeof(Cell));
    }
    if (d.all || d.row1 > d.row0) shown_blinks_ = cfg_.blink && blink_visible(pc);
    shown_look_ = {shown_blinks_ ? look.blink_on : true,
                   cfg_.cursor && cursor_shows(pc) ? look.cursor_on : false};
    same_version_ = pc.screen_version;
    shown_status_ = pc.status_version;
    next_frame_ = real_ns() + (pc.graphics ? cfg_.pixel_frame_ns : cfg_.frame_ns);
}

bool PacedFrontend::refresh(Pc& pc, bool paced) {
    Look look = look_now();
    Damage d = damage(pc, look);
    if (!d.any()) return false;
    // At most a picture a frame, except for a key's effect and a new mode.
    if (paced && !key_fresh_ && !d.all && real_ns() < next_frame_) return false;
    do_present(pc, d, look);
    return true;
}

void PacedFrontend::show_now(Pc& pc) {
    refresh(pc, false);
}

void PacedFrontend::host_shows_phases(Pc& pc, bool host) {
    cfg_.blink = can_blink_ && !host;
    cfg_.cursor = can_cursor_ && !host;
    // What is taken as shown follows, so that the next phase is looked for (or not) from now.
    shown_blinks_ = cfg_.blink && blink_visible(pc);
    Look look = look_now();
    shown_look_ = {shown_blinks_ ? look.blink_on : true,
                   cfg_.cursor && cursor_shows(pc) ? look.cursor_on : false};
}

// The next moment a blink or cursor phase changes what is shown; kForever when none does.
uint64_t PacedFrontend::next_phase_ns(const Pc& pc) {
    bool blink = shown_blinks_;
    bool cursor = cfg_.cursor && cursor_shows(pc);
    if (!blink && !cursor) return kForever;
    uint64_t real = real_ns();
    uint64_t half =
        cursor ? kCursorHalfNs : kBlinkHalfNs; // the blink's phases are the cursor's too
    uint64_t t = real - origin_;
    return real + (half - t % half);
}

// ---------------------------------------------------------------- the clock

void PacedFrontend::on_time(Pc& pc) {
    check_ = true;
    poll_due_ns = 0;
    pc.next_sync_ns = pc.now_ns + cfg_.check_ns;
    uint64_t target = to_real(pc.now_ns);
    // Catching up and still behind the real time read last, the program cannot be ahead: the
    // clock is read again once it gets there, or after a few looks.
    if (target + cfg_.check_ns < known_real_ && ++known_looks_ < kLooksPerReading) return;
    uint64_t real = read_real();
    if (target > real + cfg_.check_ns) {
        // Ahead of real time: a DELAY or a slow call. A long wait shows the screen first; a
        // short one only at the frame rate, so that a tick seldom shows half drawn.
        granted_ns_ = 0;
        // What it shows is a change the polls after it do not see: they start short again
        // (the screensaver's first picture, after the pause's long quiet sleeps).
        if (refresh(pc, target - real <= cfg_.frame_ns)) idle_ns_ = cfg_.slice_ns;
        sleep_until(pc, target);
    } else {
        if (real > target + std::max(cfg_.max_sleep_ns, granted_ns_) + cfg_.max_lag_ns)
            rebase(); // a stall (a slow machine, a stopped process): go on from here
        // Behind and not polling: a program slower than real time (a loaded machine) would
        // never reach a wait, so its frames are shown and its keys read at the frame rate.
        if (real - last_wait_ >= cfg_.frame_ns) {
            wait(pc, real);
            last_wait_ = real_ns();
            refresh(pc, true);
        }
    }
}

void PacedFrontend::sleep_until(Pc& pc, uint64_t target) {
    // The program cannot take a key before its wait ends: keys wait for it, held.
    for (;;) {
        if (real_ns() >= target) break;
        wait(pc, std::min(target, next_phase_ns(pc)));
        last_wait_ = real_ns();
        refresh(pc, true); // a blink phase, or the host lost its picture
    }
}

void PacedFrontend::on_wait(Pc& pc, Wait w) {
    if (held_.first_due_by(pc.now_ns)) deliver(pc);
    switch (w) {
    case Wait::KeyPoll:
        if (key_unseen_) {
            // The program takes the key first; the poll after it shows what it did.
            key_unseen_ = false;
            check_ = true;
        } else if (check_) {
            poll_check(pc);
        }
        break;
    case Wait::Delay: break;     // on_time slept
    default: refresh(pc, false); // the program waits for a key: what it drew shows
    }
    arm();
}

// The program polls the keyboard: every emulated millisecond, a look at the screen; once
// in step with real time, the picture and a sleep until something can happen.
void PacedFrontend::poll_check(Pc& pc) {
    check_ = false;
    uint64_t target = to_real(pc.now_ns);
    // The time on_time read, while the program is still behind it.
    uint64_t real = target + cfg_.check_ns < known_real_ ? known_real_ : read_real();
    Look look = look_at(real - origin_);
    const bool behind = target + cfg_.check_ns < real;
    // Catching up after this round's change was found, the screen is not looked at again
    // before the picture is due: a changed screen is the costly one to look at.
    Damage d;
    if (!(behind && changed_round_)) d = damage(pc, look);
    if ((d.all || d.row1 > d.row0 || d.y1 > d.y0 || d.cursor) && shown_valid_ && !changed_round_) {
        // The emulated moment of a change: changes at a regular rhythm (the cannonballs'
        // steps) are waited for at their next moment.
        changed_round_ = true;
        if (any_change_) {
            // Each moment is found up to a look late, so a steady rhythm is averaged.
            uint64_t p = pc.now_ns - last_change_;
            bool steady =
                period_ && p + 2 * cfg_.check_ns >= period_ && p <= period_ + 2 * cfg_.check_ns;
            if (steady)
                period_ = (3 * period_ + p) / 4;
            else
                period_ = p >= 4 * cfg_.check_ns && p <= cfg_.max_sleep_ns ? p : 0;
        }
        last_change_ = pc.now_ns;
        any_change_ = true;
    }
    if (behind) {
        // Still catching up at native speed. One that lasts (a slow machine) still reads the
        // keyboard and shows its frames.
        if (real - last_wait_ >= cfg_.frame_ns) {
            wait(pc, real);
            last_wait_ = real_ns();
            refresh(pc, true);
        }
        return;
    }
    granted_ns_ = 0; // in step: a lag from here on is a stall again
    bool pending = d.any();
    if (pending && (key_fresh_ || d.all || real >= next_frame_)) {
        do_present(pc, d, look);
        pending = false;
    }

    // How long nothing can happen: a short sleep after a change or a key, doubling while
    // nothing changes; a regular change is waited for at its moment.
    if (period_ && !changed_round_ && pc.now_ns >= last_change_ + period_ + kPredictMarginNs)
        period_ = 0; // the rhythm broke
    if (key_fresh_ || changed_round_) idle_ns_ = cfg_.slice_ns;
    // A loop that only polls up to a known moment may sleep longer, never past that moment.
    const bool quiet = pc.poll_end_ns > pc.now_ns;
    uint64_t sleep = quiet ? idle_ns_ : std::min(idle_ns_, cfg_.max_sleep_ns);
    idle_ns_ = std::min(idle_ns_ * 2, quiet ? std::max(cfg_.max_sleep_ns, cfg_.quiet_sleep_ns)
                                            : cfg_.max_sleep_ns);
    if (period_) {
        uint64_t next = last_change_ + period_ + kPredictMarginNs;
        while (to_real(next) <= real) next += period_;
        // A change before the next frame waits for that frame anyway: a steady animation
        // (the screensaver) wakes once a frame, not at each of its steps.
        uint64_t until = std::max(to_real(next), next_frame_) - real;
        sleep = key_fresh_ ? std::min(sleep, until) : std::min(until, cfg_.max_sleep_ns);
    }
    uint64_t deadline = std::min(real + sleep, next_phase_ns(pc));
    if (quiet) deadline = std::min(deadline, to_real(pc.poll_end_ns));
    if (pending) deadline = std::min(deadline, next_frame_); // shown at the next frame
    key_fresh_ = false;
    changed_round_ = false;
    if (!held_.empty()) deadline = std::min(deadline, to_real(held_.first_due_ns()));
    // A key held for a moment real time has passed: the program runs on to it, no wait.
    if (deadline <= real) return;
    if (!pending && !period_ && held_.empty())
        deadline = std::clamp(idle_wake_ns(real, deadline), real + 1, deadline);
    granted_ns_ = deadline - real;
    wait(pc, deadline);
    last_wait_ = real_ns();
}

void PacedFrontend::need_key(Pc& pc) {
    refresh(pc, false);
    for (;;) {
        if (!held_.empty()) {
            // Waiting costs no emulated work: the clock moves on to the key's time.
            pc.now_ns = std::max(pc.now_ns, held_.first_due_ns());
            deliver(pc);
            if (pc.key_waiting()) break;
        }
        wait(pc, next_phase_ns(pc));
        last_wait_ = real_ns();
        refresh(pc, false);
    }
    check_ = true;
    poll_due_ns = 0;
    pc.next_sync_ns = pc.now_ns + cfg_.check_ns;
}

} // namespace plat
