// The window's status strip: the text a program shows beside the PC's screen (Pc::status),
// in a strip below the picture drawn by the one renderer, and its title (Pc::title) in the
// window's title bar. The picture keeps its 4:3 place above the strip.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/pc.hpp"
#include "platform/render/render.hpp"
#include "platform/window/scale.hpp"

namespace plat::win {

// The strip's height in an output of out_w x out_h: its rows enlarged as the 50-row screen's
// are in the 4:3 picture that the output holds.
int strip_height(int out_w, int out_h);

class StatusStrip {
  public:
    void set_name(std::string name) { name_ = std::move(name); }
    // Whether the strip takes room now changed with the program's status; the first time it
    // does, a window in its normal state grows by the strip, so the picture keeps its size.
    bool room_changed(const Pc& pc, SDL_Window* window);
    // The picture's place in an output of out_w x out_h, above the strip when it has room.
    Placement place(int out_w, int out_h) const;
    // The status or the title changed since they were shown.
    bool outdated(const Pc& pc) const { return pc.status_version != shown_version_; }
    // The window was drawn whole: the strip must be drawn again.
    void stale() { drawn_ = false; }
    // Draws the strip below the picture at place (when it changed or went stale) and sets the
    // title. frames_dir, when set, receives the strip's picture as status.ppm (a test hook).
    void show(const Pc& pc, const Fonts& fonts, SDL_Window* window, SDL_Surface* surface,
              const Placement& place, const std::array<uint32_t, 16>& lut,
              const std::string& frames_dir);

  private:
    std::string name_;
    bool room_ = false, grown_ = false, drawn_ = false;
    uint64_t shown_version_ = UINT64_MAX;
    std::string shown_title_;
    IndexedImage img_;
    std::vector<uint32_t> argb_, scaled_;
};

} // namespace plat::win
