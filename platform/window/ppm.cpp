/*
 * Writes pixels as a binary PPM under a temporary name and renames it over the target only once
 * the pixels are written and the file closed without error, so a failed write leaves the earlier
 * picture.
 */
#include "platform/window/ppm.hpp"

#include <cstdio>

namespace plat::win {

void write_ppm(const std::string& path, int width, int height, const std::vector<uint32_t>& argb) {
    const std::string temp = path + ".new";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", width, height);
    std::vector<uint8_t> rgb;
    rgb.reserve(argb.size() * 3);
    for (uint32_t p : argb)
        rgb.insert(rgb.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                               static_cast<uint8_t>(p)});
    bool ok = std::fwrite(rgb.data(), 1, rgb.size(), f) == rgb.size();
    // Closing flushes buffered bytes, so its failure counts too; it stands before ok so that it
    // runs either way.
    ok = std::fclose(f) == 0 && ok;
    if (ok) std::rename(temp.c_str(), path.c_str());
}

} // namespace plat::win
