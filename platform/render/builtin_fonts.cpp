/*
 * Parses both embedded fonts and joins them with make_fonts; a bad 8 x 8 font is passed on as
 * null, so only the 8 x 16 one can fail the call.
 */
#include "platform/render/builtin_fonts.hpp"

namespace plat {

std::optional<Fonts> builtin_fonts(std::string& error) {
    std::string e8;
    auto tall = parse_psf(builtin_font_8x16(), error);
    if (!tall) {
        error = "the built-in 8 x 16 font is unusable: " + error;
        return std::nullopt;
    }
    auto small = parse_psf(builtin_font_8x8(), e8);
    return make_fonts(*tall, small ? &*small : nullptr);
}

} // namespace plat
