#include "platform/window/display.hpp"

#include <cstdlib>
#include <cstring>

#include <SDL_syswm.h>

namespace plat::win {

namespace {

bool driver_offered(const char* name) {
    for (int i = 0, n = SDL_GetNumVideoDrivers(); i < n; ++i)
        if (const char* d = SDL_GetVideoDriver(i); d && std::strcmp(d, name) == 0) return true;
    return false;
}

#if QUIMBARO_WINDOW_X11 && defined(SDL_VIDEO_DRIVER_X11)
// The one window watched, and whether a request found it destroyed. Xlib calls the handler
// from inside whatever call read the error, so it only takes note. It goes in before SDL's
// own, which hands every error on to the handler it found and puts that one back when it
// closes its connections: a request on the window still on its way then (a wake-up sent to
// it, its own destruction) meets this handler, not the default one that ends the program.
Window g_window = 0;
// Errors may come a while after the request: a few of the latest children are kept.
Window g_children[8] = {};
unsigned g_next_child = 0;
volatile bool g_gone = false;
XErrorHandler g_next = nullptr;
XIOErrorHandler g_next_io = nullptr;

int on_x_error(Display* d, XErrorEvent* e) {
    if (g_window != 0 && e->resourceid == g_window) {
        g_gone = true;
        return 0;
    }
    for (Window c : g_children)
        if (c != 0 && e->resourceid == c) return 0;
    return g_next ? g_next(d, e) : 0;
}

// The connection to the display is gone (the server ended, or killed this client): so is
// the window. Xlib allows no way on from here; the keys' record is already whole on disk.
int on_x_io_error(Display* d) {
    if (g_window != 0) std::_Exit(0);
    return g_next_io ? g_next_io(d) : 0;
}

void take_x_errors() {
    static bool done = false;
    if (done) return;
    done = true;
    g_next = XSetErrorHandler(on_x_error);
    g_next_io = XSetIOErrorHandler(on_x_io_error);
}
#endif

} // namespace

bool open_video(std::string& error) {
    if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        error = std::string("cannot open a window with SDL_VIDEODRIVER=") + asked + ": " +
                SDL_GetError();
        return false;
    }
    struct Desktop {
        const char* driver;
        const char* variable;
    };
    std::string tried;
    for (Desktop d : {Desktop{"x11", "DISPLAY"}, Desktop{"wayland", "WAYLAND_DISPLAY"}}) {
        const char* name = std::getenv(d.variable);
        if (!name || !*name) continue;
        if (!tried.empty()) tried += " nor at ";
        tried += std::string(d.variable) + "=" + name;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, d.driver);
        if (!driver_offered(d.driver)) continue;
        // A relative Wayland name lies in XDG_RUNTIME_DIR; without one nothing can answer.
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (std::strcmp(d.driver, "wayland") == 0 && name[0] != '/' && (!runtime || !*runtime))
            continue;
#if QUIMBARO_WINDOW_X11 && defined(SDL_VIDEO_DRIVER_X11)
        if (std::strcmp(d.driver, "x11") == 0) take_x_errors();
#endif
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        SDL_Quit();
    }
    error = tried.empty()
                ? "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)"
                : "cannot open a window: no display answers at " + tried;
    return false;
}

void watch_window(SDL_Window* window) {
#if QUIMBARO_WINDOW_X11 && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    g_window = info.info.x11.window;
    g_gone = false;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
    (void)window;
#endif
}

void watch_child(unsigned long child) {
#if QUIMBARO_WINDOW_X11 && defined(SDL_VIDEO_DRIVER_X11)
    if (child) g_children[g_next_child++ % 8] = child;
#else
    (void)child;
#endif
}

bool window_gone(const SDL_Event& e) {
#if QUIMBARO_WINDOW_X11 && defined(SDL_VIDEO_DRIVER_X11)
    if (e.type == SDL_SYSWMEVENT && e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
        const XEvent& x = e.syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && g_window != 0 && x.xdestroywindow.window == g_window)
            g_gone = true;
    }
#else
    (void)e;
#endif
    return window_gone();
}

bool window_gone() {
#if QUIMBARO_WINDOW_X11 && defined(SDL_VIDEO_DRIVER_X11)
    return g_gone;
#else
    return false;
#endif
}

} // namespace plat::win
