// Console fonts as files (gzip'd or plain), in place of the built-in ones.
#pragma once
#include <optional>
#include <string>

#include "platform/render/font.hpp"
#include "platform/render/render.hpp"

namespace plat {

// Where Debian's console-data keeps the fonts built into the programs: read at build time,
// and by the tests that compare the two.
inline constexpr const char* kFont8x16File = "/usr/share/consolefonts/default8x16.psf.gz";
// The 8 x 8 code page whose glyphs are closest to 437; the few it lacks are made up.
inline constexpr const char* kFont8x8File = "/usr/share/consolefonts/cp865-8x8.psf.gz";

// Reads a PSF file, gzip'd or not.
std::optional<Font> load_psf(const std::string& path, std::string& error);

// Both fonts of the text screens from files: the 8 x 16 file is needed, the 8 x 8 one only
// improves the 50-row screen. Empty names take the built-in fonts.
std::optional<Fonts> load_fonts(std::string& error, const std::string& f8x16 = "",
                                const std::string& f8x8 = "");

} // namespace plat
