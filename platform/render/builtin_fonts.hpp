// The console fonts, built into the programs when they are compiled: the programs read no
// font file, so a system needs no font package to run them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/render/render.hpp"

namespace plat {

std::string_view builtin_font_8x16(); // PSF bytes of the 8 x 16 font
std::string_view builtin_font_8x8();  // PSF bytes of the 8 x 8 font

// Both fonts of the text screens, parsed; nullopt with error set only when the build took
// files that are no fonts.
std::optional<Fonts> builtin_fonts(std::string& error);

} // namespace plat
