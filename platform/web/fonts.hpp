// The console fonts, built into the program (the browser has no font files to read).
#pragma once
#include <string_view>

namespace plat {

std::string_view web_font_8x16(); // PSF bytes of the 8 x 16 font
std::string_view web_font_8x8();  // PSF bytes of the 8 x 8 font

} // namespace plat
