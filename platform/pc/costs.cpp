// The cost of each platform call in emulated time.
#include "platform/pc/costs.hpp"

namespace plat {

namespace {
constexpr uint64_t us(uint64_t v) {
    return v * 1000;
}
constexpr uint64_t ms(uint64_t v) {
    return v * 1000000;
}
} // namespace

// One table for the pace of the whole machine. A tick of the game without a key (a poll, a
// cursor move, a colour and one character) comes to 50 us, so cannonballs standing still
// move about ten cells a second; a pause's million polls take ten seconds.
const std::array<uint64_t, static_cast<int>(Call::Count)> kCallCostNs = [] {
    std::array<uint64_t, static_cast<int>(Call::Count)> c{};
    auto set = [&](Call k, uint64_t v) { c[static_cast<int>(k)] = v; };
    set(Call::KeyPressed, us(10));
    set(Call::ReadKey, us(10));
    set(Call::GotoXY, us(10));
    set(Call::WhereXY, us(1));
    set(Call::TextColor, us(5));
    set(Call::TextBackground, us(5));
    set(Call::ClrScr, us(500));
    set(Call::Window, us(5));
    set(Call::WriteChar, us(25));
    set(Call::LineEnd, us(25));
    set(Call::TextMode, ms(10));
    set(Call::FileOp, us(100));
    set(Call::FileChar, us(2));
    set(Call::InitGraph, ms(50));
    set(Call::CloseGraph, ms(50));
    set(Call::SetColor, us(2));
    set(Call::PutPixel, us(8));
    set(Call::Line, us(40));
    set(Call::Circle, us(100));
    set(Call::Exec, 0);
    return c;
}();

} // namespace plat
