// The blinking text's and the cursor's phases shown by the X server on its own clock, so that
// a still screen with a blinking cursor does not wake the program a dozen times a second.
//
// The picture is held by the server four times, once for each pair of phases, and the phases'
// pictures are queued ahead to the display's frames (the Present extension) for a few
// seconds; the program queues more when it is awake anyway, or wakes every few seconds. Each
// queued picture copies only the cells a phase changes, from a picture kept up to date with every
// change of the screen, so that whatever was queued before a change shows the screen as it is now.
// The queued pictures go to a child window over the picture: destroying it takes back all of them
// at once, when the pictures no longer fit (another size, the pixel screen).
#pragma once
#include <cstdint>
#include <vector>

#include "platform/window/xlink.hpp"

namespace plat::win {

// A rectangle of the picture, in its own pixels.
struct PictureRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PictureRect&) const = default;
};

class ServerBlink {
  public:
    ServerBlink() = default;
    ServerBlink(const ServerBlink&) = delete;
    ServerBlink& operator=(const ServerBlink&) = delete;
    ~ServerBlink() { close(); }

    // Whether the server under x can queue pictures (with shared memory to fill them); the
    // display's clock is measured when first needed.
    bool open(XLink& x);
    void close();
    bool usable() const { return x_ != nullptr && !failed_; }

    // The child window and the four pictures for a picture of w x h at (x, y) of the window,
    // made again when it moved or changed size (which takes back what was queued). False when
    // the server cannot (then nothing is made and usable() is false from then on).
    bool engage(int x, int y, int w, int h);
    // Takes back everything queued, with the child window (the window below shows again).
    void disengage();
    bool engaged() const { return child_ != 0; }
    bool matches(int x, int y, int w, int h) const {
        return engaged() && x == x_at_ && y == y_at_ && w == w_ && h == h_;
    }

    // Rows [y0, y1) of the picture of phases k (blink_on * 2 + cursor_on), from pixels (a
    // whole picture's row pitch apart, starting at the picture's top); sent with the next
    // flush of the connection.
    void paint(int k, const uint32_t* pixels, int pitch, int y0, int y1);

    // Queues the phases from now_ns (real time, the clock the phases count from is origin_ns)
    // to a few seconds ahead, one every half_ns, each copying rects of the phases' picture.
    // Different rects or another half start the queue again from now. half_ns 0 (nothing
    // blinks) queues nothing more.
    void schedule(uint64_t now_ns, uint64_t origin_ns, uint64_t half_ns,
                  const std::vector<PictureRect>& rects);
    // When schedule() must be called again (the program woken for it), and from when it had
    // better be, if the program is awake anyway; UINT64_MAX when nothing is queued.
    uint64_t due_ns() const { return half_ && engaged() ? queued_to_ - kAhead / 4 : UINT64_MAX; }
    uint64_t soon_ns() const { return half_ && engaged() ? queued_to_ - kAhead / 2 : UINT64_MAX; }
    // Until when queued phases may still show (then the pictures must be kept up to date).
    uint64_t queued_to() const { return engaged() ? shows_to_ : 0; }

  private:
    static constexpr uint64_t kAhead = 10'000'000'000;
    bool calibrate();
    bool sample(uint64_t target_msc, uint64_t& msc, uint64_t& ust_ns);
    uint64_t msc_at(uint64_t t_ns) const;
    void free_region();

    XLink* x_ = nullptr;
    bool failed_ = false;
    int opcode_ = 0;
    unsigned long child_ = 0;
    unsigned long pixmaps_[4] = {0, 0, 0, 0};
    int x_at_ = 0, y_at_ = 0, w_ = 0, h_ = 0;
    // The display's frames: frame msc0_ at ust0_ (our clock), one every frame_ns_.
    uint64_t msc0_ = 0, ust0_ = 0;
    double frame_ns_ = 0;
    uint64_t anchored_ = 0; // real time of the last anchoring
    // What is queued.
    uint64_t half_ = 0, origin_ = 0, queued_to_ = 0;
    uint64_t shows_to_ = 0; // the last phase queued with any cells
    std::vector<PictureRect> rects_;
    unsigned long region_ = 0;
    uint32_t serial_ = 0;
};

} // namespace plat::win
