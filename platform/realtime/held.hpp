// Keys read from a real keyboard, each waiting in order for its emulated time before it goes
// into the PC's buffer. The front-ends that keep the clock in step with real time share it.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/pc.hpp"

namespace plat {

class HeldKeys {
  public:
    static constexpr uint64_t kMs = 1'000'000;

    // A key read when the emulated clock, in step with real time, says emul_ns. Its time is
    // the whole millisecond (its time in a record) that began then, so that a program asleep
    // takes it as soon as it wakes instead of sleeping again for up to a millisecond; but
    // never before the program's clock (program_ns), rounded up, nor before the key read
    // before it. False, and the key dropped, when far more keys wait than a player types.
    bool add(uint16_t key, uint64_t emul_ns, uint64_t program_ns) {
        uint64_t ms = std::max({emul_ns / kMs, (program_ns + kMs - 1) / kMs, last_ms_});
        last_ms_ = ms;
        if (n_ >= kCapacity) return false;
        keys_[(head_ + n_) % kCapacity] = {key, ms * kMs};
        ++n_;
        return true;
    }

    int size() const { return static_cast<int>(n_); }
    bool empty() const { return n_ == 0; }
    uint64_t first_due_ns() const { return keys_[head_].due_ns; } // only when not empty
    bool first_due_by(uint64_t ns) const { return n_ > 0 && keys_[head_].due_ns <= ns; }

    // Puts the keys due by the PC's clock into its buffer while it has room (a full buffer
    // holds the rest back, in order), calling on_key(ms, key) for each. How many went in.
    template <class OnKey> int deliver(Pc& pc, OnKey&& on_key) {
        int delivered = 0;
        while (n_ > 0) {
            const Held& h = keys_[head_];
            if (h.due_ns > pc.now_ns || !pc.push_key(h.key)) break;
            on_key(h.due_ns / kMs, h.key);
            head_ = (head_ + 1) % kCapacity;
            --n_;
            ++delivered;
        }
        return delivered;
    }

  private:
    static constexpr std::size_t kCapacity = 256;
    struct Held {
        uint16_t key;
        uint64_t due_ns;
    };
    std::array<Held, kCapacity> keys_{};
    std::size_t head_ = 0, n_ = 0;
    uint64_t last_ms_ = 0;
};

} // namespace plat
