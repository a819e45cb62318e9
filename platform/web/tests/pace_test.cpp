// The page's pace on a fake page whose clock moves only when the program waits or draws: on
// the pixel screen each display frame gets one picture.
#include "platform/web/pace.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace plat {
namespace {

constexpr uint64_t kMs = 1'000'000;
constexpr uint64_t kStart = 1000 * kMs;

// The page: a wait it ends on the display's frames ends at the first moment a quarter into a
// frame at or after the time frame_wait_ns gives, any other at its deadline; each by a timer,
// which comes up to timer_late_ns late. A picture costs draw_ns.
struct FakePage : PacedFrontend {
    FakePage(PaceConfig c, uint64_t frame) : PacedFrontend(c), frame_ns(frame) {}
    uint64_t frame_ns;
    uint64_t draw_ns = 2 * kMs;
    uint64_t timer_late_ns = 1'100'000;
    uint64_t now = kStart;
    std::vector<uint64_t> shown;
    int spins = 0;
    uint64_t timers = 0;

    uint64_t real_ns() override { return now; }
    void wait(Pc& pc, uint64_t deadline) override {
        if (deadline == kForever) throw RunEnd{0};
        if (deadline <= now) {
            ++spins;
            return;
        }
        uint64_t end = deadline;
        if (uint64_t at = web::frame_wait_ns(pc, config(), now, deadline)) {
            const uint64_t aim = frame_ns / 4;
            end = (at - aim + frame_ns - 1) / frame_ns * frame_ns + aim;
        }
        // Late by a varying part of timer_late_ns, the same for any clock.
        now = end + timer_late_ns * (++timers % 7) / 6;
    }
    void present(Pc&, const Damage&) override {
        shown.push_back(now);
        now += draw_ns;
    }
};

struct Display {
    uint64_t frame_ns;
    double least, most; // pictures a second
};

// The screensaver's squares: a change at every step of the program, which polls between.
// At 50 and 60 Hz every frame has its picture, even when a picture costs a third of a frame;
// at 120 Hz every other frame has one. Never two pictures in one frame.
TEST(PagePace, PixelScreenShowsOnePictureEachDisplayFrame) {
    const PaceConfig cfg = web::page_pace();
    for (const Display& disp : {Display{16'666'667, 59.5, 60.5}, Display{20 * kMs, 49.5, 50.5},
                                Display{8'333'333, 59.5, 60.5}}) {
        for (uint64_t draw : {uint64_t{300'000}, 2 * kMs, 5 * kMs}) {
            FakePage page(cfg, disp.frame_ns);
            page.draw_ns = draw;
            Pc pc;
            pc.fe = &page;
            page.attach(pc);
            try {
                pc.INITGRAPH();
                for (int step = 0; pc.now_ns < 3000 * kMs; ++step) {
                    pc.KEYPRESSED();
                    for (int y = 0; y < 250; ++y) pc.PUTPIXEL(step % 640, y, 1 + step % 15);
                }
            } catch (const RunEnd&) {
            }
            SCOPED_TRACE(testing::Message()
                         << "frame " << disp.frame_ns << " ns, picture " << draw << " ns");
            ASSERT_GT(page.shown.size(), 20u);
            EXPECT_EQ(page.spins, 0);
            // From the second second on, once the animation's rhythm is learnt.
            std::vector<uint64_t> frames; // the display frame of each picture
            for (uint64_t t : page.shown)
                if (t >= kStart + 1000 * kMs) frames.push_back(t / disp.frame_ns);
            ASSERT_GT(frames.size(), 1u);
            const double seconds = static_cast<double>(frames.back() - frames.front()) *
                                   static_cast<double>(disp.frame_ns) / 1e9;
            const double per_second = static_cast<double>(frames.size() - 1) / seconds;
            EXPECT_GE(per_second, disp.least);
            EXPECT_LE(per_second, disp.most);
            int doubled = 0;
            for (std::size_t i = 1; i < frames.size(); ++i) doubled += frames[i] == frames[i - 1];
            EXPECT_EQ(doubled, 0);
        }
    }
}

} // namespace
} // namespace plat
