// The keyboard buffer: sixteen key codes, an extended key read as 0 and then its scan code.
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

uint8_t Pc::READKEY() {
    charge(Call::ReadKey);
    fe->on_wait(*this, Wait::ReadKey);
    while (!key_waiting()) fe->need_key(*this);
    return READKEY_RAW();
}

} // namespace plat
