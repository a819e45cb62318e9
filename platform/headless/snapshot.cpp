/*
 * Renders the state of a Pc as snapshot text or as a picture, and writes pictures as 16-colour PNG
 * files. snapshot_text puts the line from snapshot_header first, then the text rows, then the
 * status line; in graphics mode the rows are left out and the header names the picture instead.
 * pixel_screen copies the pixels into an image that write_png can take, and png_name works out
 * names without touching the disk. Nothing is kept between calls.
 */
#include "platform/headless/snapshot.hpp"

#include <png.h>

#include "platform/cp437.hpp"

namespace plat {

std::string snapshot_header(const Pc& pc, uint64_t t_ns, const std::string& png) {
    // Whole milliseconds, cut and not rounded: 1999999 ns gives t=1.
    std::string h = "--- snap t=" + std::to_string(t_ns / 1000000);
    if (pc.graphics) return h + " mode=graphics 640x480 png=" + png;
    h += " mode=text 80x" + std::to_string(pc.rows) + " cursor=" + std::to_string(pc.cx) + "," +
         std::to_string(pc.cy);
    if (!png.empty()) h += " png=" + png;
    return h;
}

std::string snapshot_text(const Pc& pc, uint64_t t_ns, bool attrs, const std::string& png) {
    std::string s = snapshot_header(pc, t_ns, png);
    s.push_back('\n');
    // The status line, which no screen row holds, closes the snapshot.
    auto with_status = [&pc](std::string& out) -> std::string& {
        if (pc.status.empty()) return out;
        out += "--- status ";
        out += cp437_to_utf8(pc.status);
        out.push_back('\n');
        return out;
    };
    if (pc.graphics) return with_status(s);
    static constexpr char kHex[] = "0123456789abcdef";
    for (int y = 1; y <= pc.rows; ++y) {
        for (int x = 1; x <= kCols; ++x) append_utf8(s, kCp437[pc.cell(x, y).ch]);
        s.push_back('\n');
        if (!attrs) continue;
        for (int x = 1; x <= kCols; ++x) {
            uint8_t a = pc.cell(x, y).attr;
            // High half first, so 0x1E gives 1e and a cell takes two digits.
            s.push_back(kHex[a >> 4]);
            s.push_back(kHex[a & 15]);
        }
        s.push_back('\n');
    }
    return with_status(s);
}

IndexedImage pixel_screen(const Pc& pc) {
    IndexedImage img{kGfxW, kGfxH, {}};
    img.pixels.reserve(pc.pixels.size());
    // Keeps the colours within the 16 entries of the colormap that write_png hands over.
    for (uint8_t p : pc.pixels) img.pixels.push_back(p & 15);
    return img;
}

bool write_png(const std::string& path, const IndexedImage& img, std::string& error) {
    std::array<png_byte, 16 * 3> colormap{};
    for (std::size_t i = 0; i < 16; ++i) {
        colormap[3 * i] = kVgaPalette[i].r;
        colormap[3 * i + 1] = kVgaPalette[i].g;
        colormap[3 * i + 2] = kVgaPalette[i].b;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(img.width);
    image.height = static_cast<png_uint_32>(img.height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    // One byte per pixel and rows packed top to bottom, so the stride is the width.
    int ok = png_image_write_to_file(&image, path.c_str(), 0, img.pixels.data(), img.width,
                                     colormap.data());
    if (!ok) error = path + ": " + image.message;
    png_image_free(&image);
    return ok != 0;
}

PngName png_name(const std::string& out_file, int n) {
    std::string suffix = "-" + std::to_string(n) + ".png";
    if (out_file.empty() || out_file == "-") return {"snap" + suffix, "snap" + suffix};
    auto slash = out_file.rfind('/');
    std::string dir = slash == std::string::npos ? "" : out_file.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? out_file : out_file.substr(slash + 1);
    auto dot = name.rfind('.');
    // A dot in front belongs to the name: .hidden gives .hidden-1.png.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    // dir/ leaves an empty name, and .. was cut to a single dot above; both become snap.
    if (name.empty() || name == "." || name == "..") name = "snap";
    return {name + suffix, dir + name + suffix};
}

} // namespace plat
