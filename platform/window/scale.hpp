// Where the window puts the PC's picture and how it enlarges it: the 4:3 picture of a PC
// monitor, whole-number multiples of 640 x 480 where one fits, sharp pixels. Pure arithmetic,
// tested without a display.
#pragma once
#include <cstdint>
#include <vector>

namespace plat::win {

// The picture's area in an output of out_w x out_h pixels: a whole-number multiple of
// 640 x 480 where one fits, else the largest 4:3 area; centred.
struct Placement {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Placement&) const = default;
};
Placement place_picture(int out_w, int out_h);

// One axis of the enlargement. Each output pixel is the area of the source that it covers:
// wholly inside one source pixel it is that pixel's colour, across a border it mixes the
// two by their shares. That is enlarging by the whole-number factor first and then smoothly
// to the final size, with only the output pixels across an edge between two source pixels
// blended: whole-number factors are plain copies; 400 rows shown as 960 keep at least one
// unblended row of each source row, with one softened line where two different rows meet.
struct Axis {
    std::vector<int> first;      // the source pixel each output pixel starts in
    std::vector<uint16_t> share; // its part of the output pixel, of 256 (the rest: first + 1)
};
Axis make_axis(int src_n, int out_n);

// Enlarges rows [out_y0, out_y1) of the output (out_w = cols.first.size() wide, row pitch
// out_pitch pixels) from an xRGB source of src_w pixels a row.
void scale_rows(const uint32_t* src, int src_w, const Axis& cols, const Axis& rows, uint32_t* out,
                int out_pitch, int out_y0, int out_y1);

// The same for columns [out_x0, out_x1) of those rows only: what a changed rectangle reaches.
void scale_rect(const uint32_t* src, int src_w, const Axis& cols, const Axis& rows, uint32_t* out,
                int out_pitch, int out_x0, int out_x1, int out_y0, int out_y1);

// The output rows that source rows [y0, y1) reach (columns alike, given the columns' axis).
void rows_reached(const Axis& rows, int y0, int y1, int& out_y0, int& out_y1);

} // namespace plat::win
