// The host's share that the terminal and the window have alike: real time from this
// machine's monotonic clock, and each key that went into the PC's buffer written to
// --record's file.
#pragma once
#include <cstdint>

#include "platform/realtime/pacer.hpp"
#include "platform/realtime/record.hpp"
#include "platform/realtime/session.hpp"

namespace plat {

class RecordingFrontend : public PacedFrontend {
  public:
    using PacedFrontend::PacedFrontend;
    // The session never started (its front-end failed): no record of it stays.
    void discard_record() { rec_.discard(); }

  protected:
    uint64_t real_ns() override { return mono_ns(); }
    void delivered(uint64_t ms, uint16_t key) override {
        if (rec_.is_open()) rec_.key(ms, key);
    }

    Recorder rec_; // opened by open_record when the session starts
};

} // namespace plat
