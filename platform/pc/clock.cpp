// The machine's start and its pace: the speed that scales every cost, and DELAY.
#include "platform/pc.hpp"

#include <algorithm>

namespace plat {

Pc::Pc() {
    set_speed(100);
    line.reserve(255);
    cells.fill(Cell{});
}

void Pc::set_speed(int percent) {
    speed_percent = std::clamp(percent, 1, 100000);
    for (std::size_t i = 0; i < cost_ns.size(); ++i)
        cost_ns[i] = kCallCostNs[i] * 100 / static_cast<uint64_t>(speed_percent);
}

void Pc::DELAY(unsigned milliseconds) {
    advance(static_cast<uint64_t>(milliseconds) * 1000000);
    fe->on_wait(*this, Wait::Delay);
}

} // namespace plat
