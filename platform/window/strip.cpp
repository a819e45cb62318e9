/*
 * Keeps the status strip's room, place and pixels in step with the PC's status text. room_changed
 * decides whether there is room, place then fits the picture above it, and show draws into what is
 * left below. Drawing goes from palette indices to ARGB to the enlarged band, which is copied to
 * the window's surface.
 */
#include "platform/window/strip.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/cp437.hpp"
#include "platform/window/ppm.hpp"

namespace plat::win {

namespace {
// The strip's picture is one row of the 50-row screen and its margins; the screen's picture
// is 400 rows high.
constexpr int kTextRows = 400;
} // namespace

int strip_height(int out_w, int out_h) {
    const int rows = 8 + 2 * kStatusPad;
    // A 1280 x 960 output holds a picture 960 high, so the strip's rows are enlarged by 960 / 400
    // = 2.4; below 400 the strip keeps at least one pixel a row.
    return std::max(rows, place_picture(out_w, out_h).h * rows / kTextRows);
}

bool StatusStrip::room_changed(const Pc& pc, SDL_Window* window) {
    const bool want = !pc.status.empty();
    if (want == room_) return false;
    room_ = want;
    drawn_ = false;
    if (want && !grown_ && window) {
        // Set before the window's state is looked at, so a window that is full screen or maximised
        // now does not grow later either.
        grown_ = true;
        const Uint32 flags = SDL_GetWindowFlags(window);
        if (!(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED))) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            if (w > 0 && h > 0) SDL_SetWindowSize(window, w, h + strip_height(w, h));
        }
    }
    return true;
}

Placement StatusStrip::place(int out_w, int out_h) const {
    if (!room_) return place_picture(out_w, out_h);
    // The strip is measured on the whole output. A 1280 x 960 window that grew by its strip still
    // measures a picture of 960, and exactly 960 remain for it.
    return place_picture(out_w, std::max(1, out_h - strip_height(out_w, out_h)));
}

void StatusStrip::show(const Pc& pc, const Fonts& fonts, SDL_Window* window, SDL_Surface* surface,
                       const Placement& place, const std::array<uint32_t, 16>& lut,
                       const std::string& frames_dir) {
    if (pc.title != shown_title_ && window) {
        shown_title_ = pc.title;
        std::string t = name_;
        if (!pc.title.empty()) t += " - " + cp437_to_utf8(pc.title);
        SDL_SetWindowTitle(window, t.c_str());
    }
    const bool changed = pc.status_version != shown_version_;
    // Recorded before the return below, so outdated() turns false even when the strip has no room.
    shown_version_ = pc.status_version;
    if (!room_ || !surface || (drawn_ && !changed)) return;
    const int top = place.y + place.h;
    // If less than the strip's height is left below the picture, the whole strip is squeezed into
    // it.
    const int h = std::min(surface->h - top, strip_height(surface->w, surface->h));
    if (place.w <= 0 || h <= 0) return;
    render_status(pc.status, fonts, img_);
    argb_.resize(img_.pixels.size());
    std::transform(img_.pixels.begin(), img_.pixels.end(), argb_.begin(),
                   [&](uint8_t p) { return lut[p & 15]; });
    const Axis cols = make_axis(img_.width, place.w), rows = make_axis(img_.height, h);
    scaled_.assign(static_cast<std::size_t>(place.w) * static_cast<std::size_t>(h), 0);
    scale_rows(argb_.data(), img_.width, cols, rows, scaled_.data(), place.w, 0, h);
    // The surface borrows scaled_'s memory, whose rows are place.w pixels of 4 bytes without
    // padding; freeing the surface leaves the vector's pixels alone.
    SDL_Surface* band = SDL_CreateRGBSurfaceWithFormatFrom(scaled_.data(), place.w, h, 32,
                                                           place.w * 4, SDL_PIXELFORMAT_ARGB8888);
    SDL_Rect to{place.x, top, place.w, h};
    if (band) {
        // The blit clips the rectangle to the surface and writes the result back, so the update
        // below covers just what was copied.
        SDL_BlitSurface(band, nullptr, surface, &to);
        SDL_FreeSurface(band);
    }
    SDL_UpdateWindowSurfaceRects(window, &to, 1);
    drawn_ = true;
    if (frames_dir.empty()) return;
    // Test hook: the strip's picture before its enlargement.
    write_ppm(frames_dir + "/status.ppm", img_.width, img_.height, argb_);
}

} // namespace plat::win
