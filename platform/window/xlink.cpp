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
#if QUIMBARO_WINDOW_XSHM
#include <X11/extensions/XShm.h>
#include <cstdlib>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#endif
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

#if QUIMBARO_WINDOW_XSHM
// The shared memory the rectangles take turns in. Before a rectangle goes back to its start,
// the server is asked to have done with what it holds (the one answer waited for), which a
// blink's wakes need every few hundred times, the screensaver a few times a second.
constexpr long kSharedSize = 4L << 20;
// Larger pictures go SDL's way.
constexpr long kSharedLimit = kSharedSize / 4;

// A display elsewhere cannot attach the memory: its error, and only that, is noted here.
int g_shm_opcode = 0;
bool g_shm_failed = false;
XErrorHandler g_shm_next = nullptr;
int on_shm_error(Display* d, XErrorEvent* e) {
    if (e->request_code == g_shm_opcode) {
        g_shm_failed = true;
        return 0;
    }
    return g_shm_next ? g_shm_next(d, e) : 0;
}
#endif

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
    // The server's blinking puts a child window over the picture, which the picture's own
    // drawing goes through.
    v.subwindow_mode = IncludeInferiors;
    GC gc = XCreateGC(d, info.info.x11.window, GCGraphicsExposures | GCSubwindowMode, &v);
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
    quiet_ = false;
    open_shared();
    return true;
}

void XLink::detach() {
    if (!active_) return;
    active_ = false;
    // SDL's handlers again, for SDL to take out when it closes.
    sigaction(SIGINT, &g_was_int, nullptr);
    sigaction(SIGTERM, &g_was_term, nullptr);
    close_shared();
    XFreeGC(static_cast<Display*>(display_), static_cast<GC>(gc_));
    display_ = gc_ = visual_ = nullptr;
}

bool XLink::wait(int timeout_ms) {
    Display* d = static_cast<Display*>(display_);
    // Events SDL or Xlib took off the connection already (while waiting for an answer) would
    // not wake a poll; XEventsQueued also sends what Xlib holds. Where no request went out
    // and nothing but this poll read the connection since it was last looked at, there is
    // nothing it could hold: the look, which reads the connection, is left out.
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 ||
        XQLength(d) > 0) {
        quiet_ = false; // the caller reads
        return true;
    }
    if (!quiet_ || XNextRequest(d) != quiet_request_) {
        if (XEventsQueued(d, QueuedAfterFlush) > 0) {
            quiet_ = false;
            return true;
        }
        quiet_ = true;
        quiet_request_ = XNextRequest(d);
    }
    pollfd p[2] = {{fd_, POLLIN, 0}, {g_pipe[0], POLLIN, 0}};
    int n = ::poll(p, 2, timeout_ms);
    if (n == 0) return false;
    quiet_ = false;
    return true; // an interruption is a signal, looked at by signalled()
}

bool XLink::signalled() {
    char buf[16];
    bool any = false;
    while (::read(g_pipe[0], buf, sizeof buf) > 0) any = true;
    return any;
}

bool XLink::send(SDL_Surface* s, const SDL_Rect* rects, int n, bool whole) {
    if (!active_ || !s || s->format->BytesPerPixel != 4 || depth_ != 24) return false;
    if (shm_ && send_shared(s, rects, n, whole)) return true;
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
    flushed();
    return true;
}

// Sends what Xlib holds. Its flush also reads the connection, so that what arrived is in
// Xlib's queue, where the wait sees it without reading again.
void XLink::flushed() {
    Display* d = static_cast<Display*>(display_);
    XFlush(d);
    quiet_ = true;
    quiet_request_ = XNextRequest(d);
}

#if QUIMBARO_WINDOW_XSHM

bool XLink::open_shared() {
    Display* d = static_cast<Display*>(display_);
    int first_event = 0, first_error = 0;
    if (!XQueryExtension(d, "MIT-SHM", &g_shm_opcode, &first_event, &first_error) ||
        !XShmQueryExtension(d))
        return false;
    auto* info = static_cast<XShmSegmentInfo*>(std::calloc(1, sizeof(XShmSegmentInfo)));
    if (!info) return false;
    XImage* im = XShmCreateImage(d, static_cast<Visual*>(visual_), static_cast<unsigned>(depth_),
                                 ZPixmap, nullptr, info, 1, 1);
    // The server takes the pixels as they lie: they must be the surface's 32-bit words.
    const int order = SDL_BYTEORDER == SDL_LIL_ENDIAN ? LSBFirst : MSBFirst;
    if (!im || im->bits_per_pixel != 32 || im->byte_order != order) {
        if (im) {
            im->obdata = nullptr;
            XDestroyImage(im);
        }
        std::free(info);
        return false;
    }
    info->shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(kSharedSize), IPC_CREAT | 0600);
    info->shmaddr = info->shmid < 0 ? reinterpret_cast<char*>(-1)
                                    : static_cast<char*>(shmat(info->shmid, nullptr, 0));
    bool ok = info->shmaddr != reinterpret_cast<char*>(-1);
    if (ok) {
        info->readOnly = True;
        XSync(d, False);
        g_shm_failed = false;
        g_shm_next = XSetErrorHandler(on_shm_error);
        ok = XShmAttach(d, info) && (XSync(d, False), !g_shm_failed);
        XSetErrorHandler(g_shm_next);
    }
    // The memory goes when both sides let go of it, even if this process ends abruptly.
    if (info->shmid >= 0) shmctl(info->shmid, IPC_RMID, nullptr);
    if (!ok) {
        if (info->shmaddr != reinterpret_cast<char*>(-1)) shmdt(info->shmaddr);
        im->obdata = nullptr;
        XDestroyImage(im);
        std::free(info);
        return false;
    }
    shm_ = info;
    shm_image_ = im;
    shm_size_ = kSharedSize;
    shm_used_ = 0;
    return true;
}

void XLink::close_shared() {
    if (!shm_) return;
    Display* d = static_cast<Display*>(display_);
    auto* info = static_cast<XShmSegmentInfo*>(shm_);
    XShmDetach(d, info);
    XSync(d, False); // the server has let go before the memory does
    shmdt(info->shmaddr);
    auto* im = static_cast<XImage*>(shm_image_);
    im->data = nullptr;
    im->obdata = nullptr;
    XDestroyImage(im);
    std::free(info);
    shm_ = shm_image_ = nullptr;
}

bool XLink::put(unsigned long drawable, const uint32_t* pixels, int pitch, int x, int y, int w,
                int h) {
    if (!shm_ || w <= 0 || h <= 0) return shm_ != nullptr;
    Display* d = static_cast<Display*>(display_);
    auto* info = static_cast<XShmSegmentInfo*>(shm_);
    auto* im = static_cast<XImage*>(shm_image_);
    // A rectangle larger than half the memory goes in bands of rows.
    const long row_bytes = static_cast<long>(w) * 4;
    const int band = static_cast<int>(std::max(1L, (shm_size_ / 2) / row_bytes));
    for (int top = 0; top < h; top += band) {
        const int rows = std::min(band, h - top);
        const long bytes = row_bytes * rows;
        long at = (shm_used_ + 63) & ~63L;
        if (at + bytes > shm_size_) {
            XSync(d, False); // the server is done with every rectangle before
            at = 0;
        }
        char* to = info->shmaddr + at;
        for (int r = 0; r < rows; ++r)
            std::memcpy(to + r * row_bytes, pixels + static_cast<std::ptrdiff_t>(top + r) * pitch,
                        static_cast<std::size_t>(row_bytes));
        im->width = w, im->height = rows, im->bytes_per_line = w * 4, im->data = to;
        XShmPutImage(d, drawable, static_cast<GC>(gc_), im, 0, 0, x, y + top,
                     static_cast<unsigned>(w), static_cast<unsigned>(rows), False);
        shm_used_ = at + bytes;
    }
    im->data = nullptr;
    return true;
}

bool XLink::send_shared(SDL_Surface* s, const SDL_Rect* rects, int n, bool whole) {
    long area = 0;
    for (int i = 0; i < n; ++i) area += static_cast<long>(rects[i].w) * rects[i].h;
    if (!whole && area * 4 > kSharedLimit) return false;
    for (int i = 0; i < n; ++i) {
        int x0 = std::max(0, rects[i].x), y0 = std::max(0, rects[i].y);
        int x1 = std::min(s->w, rects[i].x + rects[i].w),
            y1 = std::min(s->h, rects[i].y + rects[i].h);
        if (x1 <= x0 || y1 <= y0) continue;
        const auto* from = static_cast<const uint32_t*>(s->pixels) +
                           static_cast<std::ptrdiff_t>(y0) * (s->pitch / 4) + x0;
        put(window_, from, s->pitch / 4, x0, y0, x1 - x0, y1 - y0);
    }
    flushed();
    return true;
}

#else

bool XLink::open_shared() {
    return false;
}
void XLink::close_shared() {}
bool XLink::send_shared(SDL_Surface*, const SDL_Rect*, int, bool) {
    return false;
}
bool XLink::put(unsigned long, const uint32_t*, int, int, int, int, int) {
    return false;
}

#endif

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
bool XLink::send(SDL_Surface*, const SDL_Rect*, int, bool) {
    return false;
}
bool XLink::put(unsigned long, const uint32_t*, int, int, int, int, int) {
    return false;
}

#endif

} // namespace plat::win
