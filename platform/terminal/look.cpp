#include "platform/terminal/look.hpp"

namespace plat::term {

// One printable ASCII character per CP437 byte: letters lose their accents, box drawing
// becomes + - | =, blocks and shades become # % :.
const std::array<char, 256> kAsciiFallback = [] {
    std::array<char, 256> t{};
    const char* low = " @@****.#o#mf&&*><|!PS_|^v><L-^v";
    for (int i = 0; i < 32; ++i) t[i] = low[i];
    for (int i = 32; i < 127; ++i) t[i] = static_cast<char>(i);
    t[127] = '^';
    const char* high = "CueaaaaceeeiiiAA"
                       "EaAooouuyOUcLYPf"
                       "aiounNao?--24!<>"
                       ":%#|++++++|+++++"
                       "++++-++++++++=++"
                       "+++++++++++#_[]~"
                       "aBGpSsutFOOd8fen"
                       "=+><()/~o..Vn2# ";
    for (int i = 128; i < 256; ++i) t[i] = high[i - 128];
    return t;
}();

char ascii_stand_in(uint8_t ch, int fg) {
    // By PC colour: black, blue, green, cyan, red, magenta, brown, light grey, then the
    // bright ones. Water is blue by custom, walls light grey.
    static constexpr char kBlock[17] = " ~\"=%&$#:-;+*!8W";
    constexpr uint8_t kFullBlock = 219;
    if (ch == kFullBlock) return kBlock[fg & 15];
    return kAsciiFallback[ch];
}

TermColour pc_colour(int pc, int colours) {
    pc &= 15;
    // The nearest entries of the 256-colour cube (and grey ramp) to the VGA palette.
    static constexpr short k256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                       240, 63, 83, 87, 203, 207, 227, 231};
    // ANSI order is black red green yellow blue magenta cyan white; the PC's is BGR.
    static constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (colours >= 256) return {k256[pc]};
    if (colours >= 16) return {static_cast<short>(kAnsi[pc & 7] + (pc & 8))};
    if (pc == 8) return {7, TermColour::Emph::Dim};
    if (pc & 8) return {kAnsi[pc & 7], TermColour::Emph::Bold};
    return {kAnsi[pc]};
}

} // namespace plat::term
