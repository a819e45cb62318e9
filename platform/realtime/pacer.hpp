// The one loop that keeps the emulated clock in step with real time, shared by the front-ends
// a player sees (terminal, window, page). A front-end derives from PacedFrontend and supplies
// only a small host: the real time, a wait until a deadline or until input arrives, and the
// presentation of what changed.
//
// The loop wakes only when something can happen: a key, the end of a DELAY, the next blink
// or cursor phase the screen actually shows, an event of the host. While the program polls
// and the screen stays the same, it sleeps longer and longer, the program falling behind real
// time, and then lets the program run the elapsed emulated time at native speed; a change
// or a key brings back the short sleep. Keys are stamped with the emulated moment of their
// arrival, which the program (behind or in step) has not yet passed.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc.hpp"
#include "platform/realtime/held.hpp"
#include "platform/render/render.hpp"

namespace plat {

inline constexpr uint64_t kForever = UINT64_MAX;

struct PaceConfig {
    uint64_t slice_ns = 10'000'000; // the sleep of a polling loop while its screen changes
    uint64_t max_sleep_ns =
        250'000'000; // the longest sleep of a polling loop that shows nothing new
    // The longest sleep of a loop that only polls up to a known moment (Pc::poll_turns), which
    // nothing but a key, waking the loop anyway, can change before that moment; at least
    // max_sleep_ns.
    uint64_t quiet_sleep_ns = 250'000'000;
    uint64_t check_ns = 1'000'000;    // emulated time between looks at the screen
    uint64_t frame_ns = 16'666'667;   // at most 60 pictures a second; a key's effect at once
    uint64_t max_lag_ns = 60'000'000; // behind by more than this beyond a sleep: a stall
    bool blink = true;                // the front-end draws the blinking text's phases itself
    bool cursor = false;              // the front-end draws the cursor's blink itself

    // The least time between pictures of the pixel screen's animation (the screensaver); a
    // key's effect still shows at once.
    uint64_t pixel_frame_ns = 16'666'667;
};

// What changed on the PC's screen since the last presentation. Rows are half-open ranges.
struct Damage {
    bool all = false;       // another mode or size, or the first picture: everything
    int row0 = 0, row1 = 0; // text rows (1-based) whose cells changed
    int y0 = 0, y1 = 0;     // pixel rows that changed
    bool cursor = false;    // the cursor moved, appeared or went
    bool look = false;      // a blink or cursor phase changed
    bool status = false;    // the text beside the screen changed (Pc::set_status)
    bool any() const { return all || row1 > row0 || y1 > y0 || cursor || look || status; }
};

// Whether a blinking cell would look different in its off phase (a blinking blank does not),
// and whether the text cursor's blink would (it is on the screen, on a cell it shows on).
bool blink_visible(const Pc& pc);
bool cursor_shows(const Pc& pc);

class PacedFrontend : public Frontend {
  public:
    explicit PacedFrontend(const PaceConfig& c)
        : cfg_(c), can_blink_(c.blink), can_cursor_(c.cursor) {}

    void attach(Pc& pc) override;
    void on_time(Pc& pc) override;
    void on_wait(Pc& pc, Wait w) override;
    void need_key(Pc& pc) override;

  protected:
    // ---- the host ----
    // Monotonic real time.
    virtual uint64_t real_ns() = 0;
    // Returns when real time reaches deadline_ns (kForever: none) or earlier when input or an
    // event of the host arrived, which it takes (keys through key()). A deadline already
    // passed only takes what has arrived. May throw RunEnd.
    virtual void wait(Pc& pc, uint64_t deadline_ns) = 0;
    // Shows the PC's screen as it is; d says what changed since the last time.
    virtual void present(Pc& pc, const Damage& d) = 0;
    // A key went into the PC's buffer at emulated millisecond ms (for a record).
    virtual void delivered(uint64_t /*ms*/, uint16_t /*key*/) {}
    // The polling loop is about to sleep from now_ns until deadline_ns with nothing due in
    // between: a host that wakes anyway on a timer of its own (the page's blink) may move
    // the wake earlier, onto one of its own ticks after now_ns, so that both make one wake.
    // Never later: the loop takes no time past deadline_ns.
    virtual uint64_t idle_wake_ns(uint64_t /*now_ns*/, uint64_t deadline_ns) { return deadline_ns; }

    // ---- for the host ----
    // A key that arrived now; false when far more keys wait than a player types.
    bool key(uint16_t k);
    // The real time spent since (a program run, a suspension) is not the program's to make up.
    void rebase();
    // The whole screen is presented again at the next chance (the host lost its picture).
    void redraw() { redraw_ = true; }
    // Presents what changed now, whatever the pace (before the program leaves the screen).
    void show_now(Pc& pc);
    // From now on the host shows the blinking text's and the cursor's phases by itself (true),
    // or the loop wakes for them again (false, as configured).
    void host_shows_phases(Pc& pc, bool host);
    // The blink and cursor phases now, counted from the moment the front-end started.
    Look look_now() { return look_at(real_ns() - origin_); }
    uint64_t origin_ns() const { return origin_; }
    const PaceConfig& config() const { return cfg_; }

  private:
    uint64_t to_real(uint64_t emul) const { return base_real_ + (emul - base_emul_); }
    // Reads the real clock into known_real_.
    uint64_t read_real();
    void deliver(Pc& pc);
    // Sets poll_due_ns: the next poll with something to do (a look, a key to take or due).
    void arm();
    void poll_check(Pc& pc);
    void sleep_until(Pc& pc, uint64_t target);
    uint64_t next_phase_ns(const Pc& pc);
    Damage damage(const Pc& pc, Look look);
    bool screen_changed(Pc& pc);
    bool refresh(Pc& pc, bool paced); // whether it showed a picture
    void do_present(Pc& pc, const Damage& d, Look look);

    PaceConfig cfg_;
    bool can_blink_ = true, can_cursor_ = false; // the configured blink and cursor
    Pc* pc_ = nullptr;
    uint64_t origin_ = 0;
    uint64_t base_real_ = 0, base_emul_ = 0;
    bool check_ = false;         // the next poll looks at the screen and the clock
    bool key_fresh_ = false;     // a key went in since the program was last in step
    bool key_unseen_ = false;    // a key went in at this very poll: the program has not acted yet
    bool redraw_ = true;         // the host lost its picture (and before the first)
    uint64_t idle_ns_ = 0;       // the next sleep of a polling loop that shows nothing new
    uint64_t granted_ns_ = 0;    // the length of the polling loop's last sleep
    uint64_t last_change_ = 0;   // emulated time of the last change found
    bool any_change_ = false;    // last_change_ holds one
    bool changed_round_ = false; // a change was found since the program was last in step
    uint64_t period_ = 0;        // between the last two changes, when they look regular
    uint64_t next_frame_ = 0;    // real time before which no picture follows another
    uint64_t last_wait_ = 0;     // real time of the last wait
    // A real time passed already, read at most kLooksPerReading looks ago: a program behind it
    // catches up without reading the clock at each look (a reading costs as much as a look).
    static constexpr int kLooksPerReading = 8;
    uint64_t known_real_ = 0;
    int known_looks_ = 0;
    HeldKeys held_;

    // What was presented last, to tell a real change from a rewrite with the same content.
    bool shown_valid_ = false;
    bool shown_graphics_ = false;
    int shown_rows_ = 0;
    bool shown_cursor_ = false;
    int shown_cx_ = 0, shown_cy_ = 0;
    Look shown_look_{};
    bool shown_blinks_ = false; // a blink shows on the screen presented
    std::array<Cell, kCols * kMaxRows> shown_cells_{};
    uint64_t same_version_ = UINT64_MAX; // the text screen's version found unchanged
    uint64_t shown_status_ = 0;          // Pc::status_version presented
};

} // namespace plat
