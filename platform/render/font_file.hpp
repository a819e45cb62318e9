// The console fonts as files (gzip'd or plain), for the front-ends that can read them.
#pragma once
#include <optional>
#include <string>

#include "platform/render/font.hpp"
#include "platform/render/render.hpp"

namespace plat {

inline constexpr const char* kFont8x16File = "/usr/share/consolefonts/default8x16.psf.gz";
// The 8 x 8 code page whose glyphs are closest to 437; the few it lacks are made up.
inline constexpr const char* kFont8x8File = "/usr/share/consolefonts/cp865-8x8.psf.gz";

// Reads a PSF file, gzip'd or not.
std::optional<Font> load_psf(const std::string& path, std::string& error);

// Both fonts of the text screens: the 8 x 16 file is needed, the 8 x 8 one only improves the
// 50-row screen.
std::optional<Fonts> load_fonts(std::string& error, const std::string& f8x16 = kFont8x16File,
                                const std::string& f8x8 = kFont8x8File);

} // namespace plat
