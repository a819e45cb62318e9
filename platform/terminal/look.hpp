// How cells and pixels of the emulated PC look on a terminal: glyphs for code page 437 (with
// an ASCII stand-in for terminals that cannot show Unicode) and the 16 colours of the PC
// palette on terminals of 256, 16 or 8 colours.
#pragma once
#include <array>
#include <cstdint>

#include "platform/render/render.hpp"

namespace plat::term {

// An ASCII character that stands in for each CP437 glyph in a locale that is not UTF-8.
extern const std::array<char, 256> kAsciiFallback;

// The stand-in for a cell of glyph ch in PC colour fg. A full block is a cell wholly in its
// colour, and a screen may tell things apart only by that colour (wall, water, floor): each
// colour's block has a character of its own, a black one is blank.
char ascii_stand_in(uint8_t ch, int fg);

// The PC palette as RGB, for sixel colour registers.
inline const std::array<Rgb, 16>& kPcRgb = kVgaPalette;

// A PC colour on a terminal: a terminal colour number and, on 8-colour terminals, the
// attribute that tells bright from dark.
struct TermColour {
    short colour;
    enum class Emph : uint8_t { None, Bold, Dim } emph = Emph::None;
    bool operator==(const TermColour&) const = default;
};

// colours: what the terminal has (COLORS). With 256 or more the PC's own RGB is matched on
// the 256-colour cube; with 16 or more the ANSI colours 0..15; with 8 the ANSI colours 0..7,
// bright ones in bold (dark grey as dim light grey, so it differs from black too).
TermColour pc_colour(int pc, int colours);

// Blink period of the PC text screen (about 2.2 Hz, half on, half off).
inline constexpr uint64_t kBlinkHalfPeriodNs = kBlinkHalfNs;

} // namespace plat::term
