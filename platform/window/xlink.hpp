// The X connection under the window, used directly where SDL's own calls cost more than the
// work needs: SDL's wait reads the connection a dozen times at every wake, and its way of
// sending pixels waits for the server's answer each time. On another display nothing here is
// active and the window goes SDL's own way.
//
// A wake costs mostly its system calls on a virtual machine, so a blink's wake makes as few
// as it can: the rectangles go through shared memory where the server offers it (a few
// bytes each, all in one write), and a wait looks for what arrived on the connection only
// when something other than its own poll could have read it.
#pragma once
#include <SDL.h>
#include <cstdint>

namespace plat::win {

class XLink {
  public:
    XLink() = default;
    XLink(const XLink&) = delete;
    XLink& operator=(const XLink&) = delete;
    ~XLink() { detach(); }

    // Takes the X connection under window; false (and inactive) when it is on another display.
    // From here on SIGINT and SIGTERM, where SDL would take them as a request to quit, wake
    // wait() and are told by signalled(), since a wait on the connection alone would sleep
    // through them.
    bool attach(SDL_Window* window);
    void detach();
    bool active() const { return active_; }

    // Returns true as soon as there is something to pump (an event read already, data on the
    // connection, a signal), false when timeout_ms (-1: none) passed with nothing.
    bool wait(int timeout_ms);
    // A SIGINT or SIGTERM came since the last call.
    bool signalled();

    // Sends the rectangles of surface, the window's own pixels, to the window without waiting
    // for the server; false when it cannot (then SDL sends them). Drawn through any child
    // window over them. whole: however large they are (else large ones are left to SDL).
    bool send(SDL_Surface* surface, const SDL_Rect* rects, int n, bool whole = false);

    // For the server's own blinking (xblink.cpp).
    void* display() const { return display_; }
    unsigned long window() const { return window_; }
    void* visual() const { return visual_; }
    int depth() const { return depth_; }
    bool shared() const { return shm_ != nullptr; }
    // Rows of xRGB pixels (pitch pixels apart) to (x, y) of a drawable of the window's depth,
    // through shared memory, not yet sent; false without it.
    bool put(unsigned long drawable, const uint32_t* pixels, int pitch, int x, int y, int w, int h);
    // Sends what is held.
    void flush() { flushed(); }

  private:
    bool open_shared();
    void flushed();
    void close_shared();
    bool send_shared(SDL_Surface* surface, const SDL_Rect* rects, int n, bool whole);

    bool active_ = false;
    // Nothing but this link's poll and sends used the connection since it was last read, and
    // the poll found nothing: no event can be waiting that the poll would not show.
    bool quiet_ = false;
    unsigned long quiet_request_ = 0; // the connection's next request number then
    // Shared memory the rectangles are copied to, in turn, for the server to take them from.
    void* shm_ = nullptr;       // XShmSegmentInfo*
    void* shm_image_ = nullptr; // XImage* describing one rectangle there
    long shm_size_ = 0, shm_used_ = 0;
    void* display_ = nullptr; // Display*, kept out of this header with Xlib's names
    unsigned long window_ = 0;
    void* visual_ = nullptr; // Visual*
    int depth_ = 0;
    void* gc_ = nullptr; // GC
    int fd_ = -1;
};

} // namespace plat::win
