/*
 * Decodes the program's built-in PNG to RGBA pixels in memory and hands them to SDL as the
 * window's icon, leaving the window untouched when an earlier step fails.
 */
#include "platform/window/icon.hpp"

#include <cstdint>
#include <png.h>
#include <vector>

#include <SDL.h>

namespace plat {

void set_window_icon(SDL_Window* window, std::string_view program) {
    const std::string_view png = window_icon_png(program);
    if (png.empty()) return;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return;
    }
    // The surface only borrows the pixels, so the vector must outlive it; both formats mean bytes
    // in R, G, B, A order on any endianness.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
        static_cast<int>(PNG_IMAGE_ROW_STRIDE(image)), SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon); // SDL keeps a copy
    SDL_FreeSurface(icon);
}

} // namespace plat
