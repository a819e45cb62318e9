// Snapshots of the emulated screen: the text form the headless front-end writes, and PNG
// pictures of the pixel screen and of the text screen.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.hpp"

namespace plat {

struct Font;

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// The 16 colours of the standard VGA palette, by colour number.
extern const std::array<Rgb, 16> kVgaPalette;

// A picture of colour numbers 0..15, one byte a pixel, row by row.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The header line (without line end) of a snapshot taken at t_ns. png names the picture
// written with it, or is empty.
std::string snapshot_header(const Pc& pc, uint64_t t_ns, const std::string& png);

// A whole snapshot: the header, then in text mode each row (80 characters, UTF-8), each
// followed with attrs by its 160 hex digits of attributes.
std::string snapshot_text(const Pc& pc, uint64_t t_ns, bool attrs, const std::string& png);

// The pixel screen as a picture.
IndexedImage pixel_screen(const Pc& pc);

// The text screen drawn cell by cell in its colours, blinking cells shown as on.
IndexedImage text_screen(const Pc& pc, const Font& font);

// Writes a 16-colour PNG in the VGA palette. On failure returns false with error set.
bool write_png(const std::string& path, const IndexedImage& img, std::string& error);

// Where the PNG of snapshot n goes: named after the output file (its last extension
// dropped, "-<n>.png" added) and beside it; "snap-<n>.png" in the current folder without
// one. file is the name shown in the header, path where it is written.
struct PngName {
    std::string file, path;
};
PngName png_name(const std::string& out_file, int n);

} // namespace plat
