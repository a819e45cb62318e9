// Snapshots of the emulated screen: the text form the headless front-end writes, and PNG
// pictures of the pixel screen and of the text screen.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc.hpp"
#include "platform/render/render.hpp"

namespace plat {

// The header line (without line end) of a snapshot taken at t_ns. png names the picture
// written with it, or is empty.
std::string snapshot_header(const Pc& pc, uint64_t t_ns, const std::string& png);

// A whole snapshot: the header, then in text mode each row (80 characters, UTF-8), each
// followed with attrs by its 160 hex digits of attributes.
std::string snapshot_text(const Pc& pc, uint64_t t_ns, bool attrs, const std::string& png);

// The pixel screen as a picture.
IndexedImage pixel_screen(const Pc& pc);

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
