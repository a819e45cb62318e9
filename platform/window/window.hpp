// The window front-end: the emulated PC's screen in a desktop window, drawn by the shared
// renderer with the PC's fonts and palette, fed by the desktop's keyboard, its clock kept
// in step with real time as in the terminal.
#pragma once
#include <memory>

#include "platform/cli.hpp"
#include "platform/pc.hpp"

namespace plat {

// Whether there is a display a window could open on (DISPLAY or WAYLAND_DISPLAY is set).
bool window_display_named();

// Builds the window front-end. On failure (no display, no fonts) prints one line and returns
// nullptr with exit_code 1.
std::unique_ptr<Frontend> make_window(const Options& o, const ProgramInfo& info, Pc& pc,
                                      int& exit_code);

} // namespace plat
