// The programs' own icons for their windows: the 64-pixel PNGs of packaging/, built in.
#pragma once
#include <string_view>

struct SDL_Window;

namespace plat {

// PNG bytes of the icon of program NAME ("quimbaro" or "brevanto"); empty for another name.
std::string_view window_icon_png(std::string_view name);

// Gives the window the program's icon; without one (or if it cannot be read) the window
// keeps the desktop's default.
void set_window_icon(SDL_Window* window, std::string_view program);

} // namespace plat
