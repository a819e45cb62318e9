/*
 * Puts a session's seed and speed into the Pc, then opens the key record, whose header takes both
 * from there; start_session therefore has to run before open_record.
 */
#include "platform/realtime/session.hpp"

#include <cerrno>
#include <ctime>
#include <random>

namespace plat {

uint64_t mono_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(ts.tv_nsec);
}

void start_session(const Options& o, Pc& pc) {
    if (o.seed) {
        pc.session_seed = *o.seed;
    } else {
        // The system's randomness, mixed with the time in case it is poor.
        std::random_device rd;
        timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        // Two 32-bit draws fill the high and low halves; the first is widened before the shift,
        // which would be undefined on 32 bits.
        pc.session_seed = (static_cast<uint64_t>(rd()) << 32 | rd()) ^
                          (static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull +
                           static_cast<uint64_t>(ts.tv_nsec));
    }
    if (o.speed) pc.set_speed(*o.speed);
}

bool open_record(const Options& o, const char* program, const Pc& pc, Recorder& rec,
                 std::string& error) {
    // No file named counts as success and leaves rec closed.
    if (o.record_file.empty()) return true;
    if (rec.open(o.record_file, program, pc.session_seed, pc.speed_percent)) return true;
    error = "cannot write the record file \"" + o.record_file +
            "\": " + record_problem(o.record_file, errno);
    return false;
}

} // namespace plat
