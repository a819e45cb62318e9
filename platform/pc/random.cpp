// Random numbers: a seed from the clock and the session, and a draw in a range.
#include "platform/pc.hpp"

namespace plat {

namespace {
uint64_t splitmix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

void Pc::RANDOMIZE() {
    // Reseeds that find the clock where the last one did get a fresh seed all the same, so a
    // loop that reseeds until the draw suits it always ends.
    if (now_ns == last_reseed_ns)
        ++reseeds_at_same_time;
    else
        reseeds_at_same_time = 0;
    last_reseed_ns = now_ns;
    uint64_t s = splitmix(session_seed ^ splitmix(now_ns + 0x100000000ull * reseeds_at_same_time));
    rand_state = static_cast<uint32_t>(s ^ (s >> 32));
}

int Pc::RANDOM(int n) {
    if (n < 1) return 0;
    rand_state = rand_state * 134775813u + 1u;
    return static_cast<int>((static_cast<uint64_t>(rand_state) * static_cast<uint64_t>(n)) >> 32);
}

} // namespace plat
