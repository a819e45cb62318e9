// The 640 x 480 pixel screen made fit for a terminal: scaled to the room there is, as sixel
// images, or as character cells of half-blocks or braille dots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat::term {

// Colour indexes 0..15, row by row.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    void resize(int nw, int nh) {
        w = nw, h = nh;
        px.assign(static_cast<std::size_t>(nw) * static_cast<std::size_t>(nh), 0);
    }
    uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

// Scales rows [row0, row1) of the w x h target from a sw x sh source. Each target pixel takes
// the most common colour of its source rectangle, except that black gives way to a colour
// covering at least a sixteenth of it, so thin lines survive the scaling.
void scale_rows(const uint8_t* src, int sw, int sh, Picture& out, int row0, int row1);
// The same for the target columns [col0, col1) of those rows only.
void scale_rect(const uint8_t* src, int sw, int sh, Picture& out, int row0, int row1, int col0,
                int col1);

// The target pixels [first, end) along one axis that take any of the source pixels [s0, s1),
// the source being src_len long and the target out_len.
struct Span {
    int first, end;
};
Span touched(int s0, int s1, int src_len, int out_len);

// The largest w x h (in sub-pixels) that shows a 4:3 picture in cols x rows cells of
// cell_w x cell_h physical units, each cell holding sub_x x sub_y sub-pixels.
struct Fit {
    int w, h;
};
Fit fit_4_3(int cols, int rows, int cell_w, int cell_h, int sub_x, int sub_y);

// Appends a sixel image of the region (x, y, w, h) of pic, every pixel painted, with the PC
// palette in colour registers 0..15.
void append_sixel(std::string& out, const Picture& pic, int x, int y, int w, int h);

// The braille character whose dots are set for the 2 x 4 block (bit k of dots: column
// k / 4, row k % 4).
char32_t braille(unsigned dots);

} // namespace plat::term
