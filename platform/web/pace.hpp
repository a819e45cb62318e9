// The page's pace: what the shared pacing loop keeps different in a browser. Plain C++, so
// that the desktop suite tests it with a fake page.
#pragma once
#include <algorithm>

#include "platform/realtime/pacer.hpp"

namespace plat::web {

inline PaceConfig page_pace() {
    constexpr uint64_t kMs = 1'000'000;
    PaceConfig c;
    // Each wake costs the page more than a process elsewhere (a timer, the program's stack
    // unwound and rewound: about half a millisecond of the renderer's time), so a polling loop
    // whose screen changes sleeps twice as long as in the terminal; keys wake the page at once.
    c.slice_ns = 20 * kMs;
    // The title, the pause before its screensaver and the quiet editor only poll up to a
    // known moment and could sleep longer, but in this browser sleeps of 2 s cost the renderer
    // more, not less: the program's code kept being compiled anew in the background (0.1 % of
    // a core) while the wakes saved 0.03 %. They keep the bound of other polling loops.
    // The screensaver shows a picture a display frame, as in the window: fewer would make its
    // squares jump (at 20 a second, some 23 pixels a picture), though each picture costs the
    // browser about 2 ms of the page's time and as much again in its compositor. On the pixel
    // screen the page ends the wait for the next picture a quarter into the display's next
    // frame, which paces the pictures: one a frame. (Drawn in an animation frame instead, each
    // picture costs the page a frame of its own: twice the renderer's time.) This least time
    // between two has to stay under a frame less the work of one (the timer's lateness,
    // catching up and drawing: 1-2 ms), or every other frame would lose its picture; just
    // above a frame at 120 Hz, it keeps such a display to 60 a second. A timer that ends at
    // 16.7 ms itself comes a millisecond or so late, and the pictures drift across the
    // frames: 56 a second where the display shows 60, a stutter four times a second.
    c.pixel_frame_ns = 9 * kMs;
    c.max_lag_ns = 150 * kMs; // a hidden tab's timers run late without being a stall
    // The page blinks the cursor and the blinking text itself, so neither wakes the program.
    c.blink = false;
    c.cursor = false;
    return c;
}

// Where the page ends the wait from now_ns to deadline_ns on the display's frames: at the
// first frame's moment at or after the time returned; 0 when it ends the wait by a timer at
// its deadline. On the pixel screen the wait for the next picture is one; so is one for the
// next change the loop expects of an animation (learnt from its wakes, so it falls just after
// the frame the picture is due in), which would cost that frame its picture: it ends at the
// next picture's time instead, at a frame where the animation has changed already.
inline uint64_t frame_wait_ns(const Pc& pc, const PaceConfig& c, uint64_t now_ns,
                              uint64_t deadline_ns) {
    if (!pc.graphics || deadline_ns <= now_ns ||
        deadline_ns - now_ns > c.pixel_frame_ns + c.frame_ns)
        return 0;
    return std::min(deadline_ns, now_ns + c.pixel_frame_ns);
}

} // namespace plat::web
