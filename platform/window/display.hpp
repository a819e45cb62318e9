// The window's link to the desktop: opening the video of a display that is really there, and
// noticing when another client destroys the window (on X, a request on a destroyed window is
// an error that would otherwise end the program with status 1).
#pragma once
#include <string>

#include <SDL.h>

namespace plat::win {

// SDL's video on the display the environment names: x11 for DISPLAY, wayland for
// WAYLAND_DISPLAY, never a headless or offscreen driver unless SDL_VIDEODRIVER asks for one.
// On failure, false with error one line that names the displays tried.
bool open_video(std::string& error);

// Watches window on X from here on: errors about it are taken as its end, and its
// destruction by another client comes as a system event.
void watch_window(SDL_Window* window);
// An X window of ours inside the watched one, gone with it when another client
// destroys the watched window: the errors of requests that meet it gone are no one's fault.
void watch_child(unsigned long child);

// Whether the window is gone: destroyed by another client (e is one of the events read) or
// found gone by a failed request.
bool window_gone(const SDL_Event& e);
bool window_gone();

} // namespace plat::win
