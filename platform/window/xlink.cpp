#include "platform/window/xlink.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

#if QUIMBARO_WINDOW_X11 && defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

namespace plat::win {

#if QUIMBARO_WINDOW_X11 && defined(SDL_VIDEO_DRIVER_X11)

namespace {

// A signal's handler only writes a byte to this pipe, which the wait watches.
int g_pipe[2] = {-1, -1};
struct sigaction g_was_int {
}, g_was_term{};

extern "C" void on_quit_signal(int) {
    int e = errno;
    char c = 0;
    ssize_t w = ::write(g_pipe[1], &c, 1);
    (void)w;
    errno = e;
}

// Above this many pixels a picture goes through SDL's shared memory, which costs the
// server's answer but not a copy through the connection.
constexpr long kSendLimit = 64 * 1024;

} // namespace

bool XLink::attach(SDL_Window* window) {
    detach();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* d = info.info.x11.display;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, info.info.x11.window, &a)) return false;
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    XGCValues v{};
    v.graphics_exposures = False;
    GC gc = XCreateGC(d, info.info.x11.window, GCGraphicsExposures, &v);
    if (!gc) return false;
    display_ = d;
    window_ = info.info.x11.window;
    visual_ = a.visual;
    depth_ = a.depth;
    gc_ = gc;
    fd_ = ConnectionNumber(d);
    // Only a signal SDL took (one neither ignored nor left to end the program) is taken over.
    for (auto [sig, was] : {std::pair{SIGINT, &g_was_int}, std::pair{SIGTERM, &g_was_term}}) {
        sigaction(sig, nullptr, was);
        if (was->sa_handler == SIG_DFL || was->sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = on_quit_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(sig, &sa, nullptr);
    }
    active_ = true;
    return true;
}

void XLink::detach() {
    if (!active_) return;
    active_ = false;
    // SDL's handlers again, for SDL to take out when it closes.
    sigaction(SIGINT, &g_was_int, nullptr);
    sigaction(SIGTERM, &g_was_term, nullptr);
    XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
    display_ = gc_ = visual_ = nullptr;
}

bool XLink::wait(int timeout_ms) {
    Display* d = static_cast<Display*>(display_);
    // Events SDL or Xlib took off the connection already (while waiting for an answer) would
    // not wake a poll; XEventsQueued also sends what Xlib holds.
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ||
        XEventsQueued(d, QueuedAfterFlush) > 0)
        return true;
    pollfd p[2] = {{fd_, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
    int n = ::poll(p, 2, timeout_ms);
    return n != 0; // an interruption is a signal, looked at by signalled()
}

bool XLink::signalled() {
    char buf[16];
    bool any = false;
    while (::read(g_pipe[0], buf, sizeof buf) > 0) any = true;
    return any;
}

bool XLink::send(SDL_Surface* s, const SDL_Rect* rects, int n) {
    if (!active_ || !s || s->format->BytesPerPixel != 4 || depth_ != 24) return false;
    const Visual* v = static_cast<Visual*>(visual_);
    if (v->red_mask != s->format->Rmask || v->green_mask != s->format->Gmask ||
        v->blue_mask != s->format->Bmask)
        return false;
    long area = 0;
    for (int i = 0; i < n; ++i) area += static_cast<long>(rects[i].w) * rects[i].h;
    if (area > kSendLimit) return false;
    Display* d = static_cast<Display*>(display_);
    XImage* im =
        XCreateImage(d, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap, 0,
                     static_cast<char*>(s->pixels), static_cast<unsigned>(s->w),
                     static_cast<unsigned>(s->h), 32, s->pitch);
    if (!im) return false;
    im->byte_order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst; // Xlib converts
    for (int i = 0; i < n; ++i) {
        // Clipped to the surface, as SDL does.
        int x0 = std::max(0, rects[i].x), y0 = std::max(0, rects[i].y);
        int x1 = std::min(s->w, rects[i].x + rects[i].w),
            y1 = std::min(s->h, rects[i].y + rects[i].h);
        if (x1 > x0 && y1 > y0)
            XPutImage(d, window_, static_cast<GC>(gc_), im, x0, y0, x0, y0,
                      static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0));
    }
    im->data = nullptr; // the surface's own
    XDestroyImage(im);
    XFlush(d);
    return true;
}

#else

bool XLink::attach(SDL_Window*) {
    return false;
}
void XLink::detach() {}
bool XLink::wait(int) {
    return true;
}
bool XLink::signalled() {
    return false;
}
bool XLink::send(SDL_Surface*, const SDL_Rect*, int) {
    return false;
}

#endif

} // namespace plat::win
