// The window's test hook: a picture written as a PPM file, replaced whole by rename so that a
// test never reads half of one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat::win {

void write_ppm(const std::string& path, int width, int height, const std::vector<uint32_t>& argb);

} // namespace plat::win
