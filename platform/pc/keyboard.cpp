// The keyboard buffer: sixteen key codes, an extended key read as 0 and then its scan code.
#include <algorithm>

#include "platform/pc.hpp"

namespace plat {

bool Pc::push_key(uint16_t key) {
    if (key_count >= kKeyBuffer) return false;
    keys[(key_head + key_count) % kKeyBuffer] = key;
    ++key_count;
    return true;
}

uint8_t Pc::READKEY_RAW() {
    if (pending_scan >= 0) {
        auto c = static_cast<uint8_t>(pending_scan);
        pending_scan = -1;
        return c;
    }
    if (key_count == 0) return 0;
    uint16_t k = keys[key_head];
    key_head = (key_head + 1) % kKeyBuffer;
    --key_count;
    if (k & kExtended) {
        pending_scan = k & 0xFF;
        return 0;
    }
    return static_cast<uint8_t>(k);
}

int Pc::poll_turns(int n) {
    const uint64_t cost = cost_ns[static_cast<int>(Call::KeyPressed)];
    struct End {
        uint64_t& at;
        ~End() { at = 0; }
    } end{poll_end_ns};
    poll_end_ns = cost > 0 && n > 0 ? now_ns + static_cast<uint64_t>(n) * cost : 0;
    int done = 0;
    while (done < n) {
        if (cost > 0 && !key_waiting()) {
            // Only on_time and on_wait bring keys; polls charged below both of their moments
            // call neither, so they all find the buffer as it is now.
            uint64_t next_call = std::min(next_sync_ns, fe->poll_due_ns);
            if (next_call > now_ns) {
                uint64_t quiet = std::min<uint64_t>((next_call - now_ns - 1) / cost,
                                                    static_cast<uint64_t>(n - done));
                now_ns += quiet * cost;
                done += static_cast<int>(quiet);
                if (done == n) break;
            }
        }
        ++done;
        if (KEYPRESSED()) break;
    }
    return done;
}

uint8_t Pc::READKEY() {
    charge(Call::ReadKey);
    fe->on_wait(*this, Wait::ReadKey);
    while (!key_waiting()) fe->need_key(*this);
    return READKEY_RAW();
}

} // namespace plat
