#include "platform/window/xblink.hpp"

#include <algorithm>
#include <cmath>
#include <poll.h>

#include "platform/realtime/session.hpp"
#include "platform/render/render.hpp"
#include "platform/window/display.hpp"

#if QUIMBARO_WINDOW_XPRESENT
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xpresent.h>
#endif

namespace plat::win {

#if QUIMBARO_WINDOW_XPRESENT

namespace {

constexpr uint64_t kMs = 1'000'000;
// An answer of the server's later than this: it is not to be relied on for the phases.
constexpr uint64_t kAnswerNs = 150 * kMs;
// The display's clock is taken again this often, in case the window went to another screen.
constexpr uint64_t kAnchorNs = 30'000 * kMs;

Display* dpy(XLink* x) {
    return static_cast<Display*>(x->display());
}

struct Want {
    int opcode;
};

Bool is_present_event(Display*, XEvent* e, XPointer arg) {
    return e->type == GenericEvent &&
           e->xcookie.extension == reinterpret_cast<const Want*>(arg)->opcode;
}

} // namespace

bool ServerBlink::open(XLink& x) {
    close();
    failed_ = false;
    if (!x.active() || !x.shared() || x.depth() != 24) return false;
    int first_event = 0, first_error = 0;
    if (!XPresentQueryExtension(dpy(&x), &opcode_, &first_event, &first_error)) return false;
    int major = 0, minor = 0;
    if (!XPresentQueryVersion(dpy(&x), &major, &minor) || major < 1) return false;
    x_ = &x;
    return true;
}

void ServerBlink::close() {
    if (x_) disengage();
    x_ = nullptr;
}

bool ServerBlink::engage(int x, int y, int w, int h) {
    if (!usable() || w <= 0 || h <= 0) return false;
    if (matches(x, y, w, h)) return true;
    disengage();
    Display* d = dpy(x_);
    XSetWindowAttributes a{};
    a.background_pixmap = None; // it shows what the window below drew there
    a.bit_gravity = NorthWestGravity;
    child_ = XCreateWindow(d, x_->window(), x, y, static_cast<unsigned>(w),
                           static_cast<unsigned>(h), 0, x_->depth(), InputOutput,
                           static_cast<Visual*>(x_->visual()), CWBackPixmap | CWBitGravity, &a);
    if (!child_) {
        failed_ = true;
        return false;
    }
    for (unsigned long& p : pixmaps_)
        p = XCreatePixmap(d, child_, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          static_cast<unsigned>(x_->depth()));
    watch_child(child_);
    XMapWindow(d, child_);
    x_at_ = x, y_at_ = y, w_ = w, h_ = h;
    if (frame_ns_ == 0 && !calibrate()) {
        disengage();
        failed_ = true;
        return false;
    }
    return true;
}

void ServerBlink::disengage() {
    if (!child_) return;
    Display* d = dpy(x_);
    XDestroyWindow(d, child_); // and with it every picture still queued to it
    for (unsigned long& p : pixmaps_) {
        if (p) XFreePixmap(d, p);
        p = 0;
    }
    free_region();
    child_ = 0;
    half_ = 0;
    queued_to_ = shows_to_ = 0;
    rects_.clear();
    x_->flush();
}

void ServerBlink::free_region() {
    if (region_) XFixesDestroyRegion(dpy(x_), region_);
    region_ = 0;
}

// The display's frame number at target_msc (0: the present one) and its moment on our clock.
bool ServerBlink::sample(uint64_t target_msc, uint64_t& msc, uint64_t& ust_ns) {
    Display* d = dpy(x_);
    const uint32_t serial = ++serial_;
    XID eid = XPresentSelectInput(d, child_, PresentCompleteNotifyMask);
    XPresentNotifyMSC(d, child_, serial, target_msc, 0, 0);
    XFlush(d);
    Want want{opcode_};
    bool got = false;
    const uint64_t end = mono_ns() + kAnswerNs;
    while (!got) {
        XEvent e;
        if (XCheckIfEvent(d, &e, is_present_event, reinterpret_cast<XPointer>(&want))) {
            if (XGetEventData(d, &e.xcookie)) {
                if (e.xcookie.evtype == PresentCompleteNotify) {
                    const auto* c = static_cast<const XPresentCompleteNotifyEvent*>(e.xcookie.data);
                    if (c->serial_number == serial && c->kind == PresentCompleteKindNotifyMSC) {
                        msc = c->msc;
                        ust_ns = c->ust * 1000;
                        got = true;
                    }
                }
                XFreeEventData(d, &e.xcookie);
            }
            continue;
        }
        const uint64_t now = mono_ns();
        if (now >= end) break;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>((end - now + kMs - 1) / kMs));
    }
    XPresentFreeInput(d, child_, eid);
    XFlush(d);
    return got;
}

// The display's frames, measured from the starts of two of them six frames apart (an answer
// for the present frame comes at once, at any moment of it). A display whose clock is not
// ours (another machine's), or that does not answer in time, is not used.
bool ServerBlink::calibrate() {
    uint64_t m0 = 0, u0 = 0, m1 = 0, u1 = 0, m2 = 0, u2 = 0;
    if (!sample(0, m0, u0)) return false;
    const uint64_t now = mono_ns();
    if (u0 > now + kAnswerNs || u0 + kAnswerNs < now) return false;
    if (!sample(m0 + 1, m1, u1) || !sample(m1 + 6, m2, u2) || m2 <= m1 || u2 <= u1) return false;
    const double frame = static_cast<double>(u2 - u1) / static_cast<double>(m2 - m1);
    if (frame < 2e6 || frame > 100e6) return false; // from 10 to 500 frames a second
    frame_ns_ = frame;
    msc0_ = m2, ust0_ = u2;
    anchored_ = mono_ns();
    return true;
}

uint64_t ServerBlink::msc_at(uint64_t t_ns) const {
    if (t_ns <= ust0_) return msc0_;
    // The first frame at or after t_ns, with a hair's room for the frames' jitter.
    const double frames = static_cast<double>(t_ns - ust0_) / frame_ns_;
    return msc0_ + static_cast<uint64_t>(std::ceil(frames - 0.02));
}

void ServerBlink::paint(int k, const uint32_t* pixels, int pitch, int y0, int y1) {
    if (!engaged() || k < 0 || k > 3) return;
    y0 = std::max(0, y0), y1 = std::min(h_, y1);
    if (y1 <= y0) return;
    x_->put(pixmaps_[k], pixels + static_cast<std::ptrdiff_t>(y0) * pitch, pitch, 0, y0, w_,
            y1 - y0);
}

void ServerBlink::schedule(uint64_t now_ns, uint64_t origin_ns, uint64_t half_ns,
                           const std::vector<PictureRect>& rects) {
    if (!engaged()) return;
    Display* d = dpy(x_);
    if (half_ns == 0 || rects.empty()) {
        half_ = 0; // what is queued still shows, until queued_to()
        return;
    }
    if (half_ns != half_ || origin_ns != origin_ || rects != rects_) {
        // Queued from now on with the new cells; what was queued before copies only cells
        // of the pictures as they are now, so it may stay.
        half_ = half_ns, origin_ = origin_ns, rects_ = rects;
        queued_to_ = now_ns;
        free_region();
        std::vector<XRectangle> xr;
        for (const PictureRect& r : rects)
            xr.push_back({static_cast<short>(r.x), static_cast<short>(r.y),
                          static_cast<unsigned short>(r.w), static_cast<unsigned short>(r.h)});
        region_ = XFixesCreateRegion(d, xr.data(), static_cast<int>(xr.size()));
    }
    if (now_ns - anchored_ > kAnchorNs) {
        // The start of the next frame, against the last one measured: the frames' length
        // over all that time, and a new start to count from.
        uint64_t m = 0, u = 0;
        if (sample(msc_at(mono_ns()) + 1, m, u) && m > msc0_ && u > ust0_) {
            const double frame = static_cast<double>(u - ust0_) / static_cast<double>(m - msc0_);
            if (frame > 2e6 && frame < 100e6) frame_ns_ = frame;
            msc0_ = m, ust0_ = u;
        }
        anchored_ = now_ns;
    }
    const uint64_t from = std::max(queued_to_, now_ns) - origin_;
    const uint64_t end = now_ns + kAhead;
    for (uint64_t b = origin_ + (from / half_ + 1) * half_; b <= end; b += half_) {
        const Look look = look_at(b - origin_);
        const int k = (look.blink_on ? 2 : 0) + (look.cursor_on ? 1 : 0);
        XPresentPixmap(d, child_, pixmaps_[k], ++serial_, None, region_, 0, 0, None, None, None,
                       PresentOptionCopy, msc_at(b), 0, 0, nullptr, 0);
        queued_to_ = b;
    }
    shows_to_ = std::max(shows_to_, queued_to_);
    x_->flush();
}

#else

bool ServerBlink::open(XLink&) {
    return false;
}
void ServerBlink::close() {}
bool ServerBlink::engage(int, int, int, int) {
    return false;
}
void ServerBlink::disengage() {}
void ServerBlink::paint(int, const uint32_t*, int, int, int) {}
void ServerBlink::schedule(uint64_t, uint64_t, uint64_t, const std::vector<PictureRect>&) {}
bool ServerBlink::calibrate() {
    return false;
}
bool ServerBlink::sample(uint64_t, uint64_t&, uint64_t&) {
    return false;
}
uint64_t ServerBlink::msc_at(uint64_t) const {
    return 0;
}
void ServerBlink::free_region() {}

#endif

} // namespace plat::win
