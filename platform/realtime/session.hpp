// What every real-time front-end does alike when a session starts: the seed, the speed, the
// record of the keys, and the real clock.
#pragma once
#include <cstdint>
#include <string>

#include "platform/cli.hpp"
#include "platform/pc.hpp"
#include "platform/realtime/record.hpp"

namespace plat {

// Monotonic real time in nanoseconds.
uint64_t mono_ns();

// The session's seed (the one asked for, else a fresh one, kept in a record for the replay)
// and its speed.
void start_session(const Options& o, Pc& pc);

// Opens --record's file when one is named; false with the message in error when it cannot.
bool open_record(const Options& o, const char* program, const Pc& pc, Recorder& rec,
                 std::string& error);

} // namespace plat
