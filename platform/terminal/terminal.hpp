// The terminal front-end: the emulated PC shown in a real terminal, fed by its keyboard, its
// clock kept in step with real time.
#pragma once
#include <memory>

#include "platform/cli.hpp"
#include "platform/pc.hpp"

namespace plat {

// Builds the terminal front-end. On failure (no terminal, a dumb one) prints a message that
// suggests --headless and returns nullptr with exit_code set.
std::unique_ptr<Frontend> make_terminal(const Options& o, const ProgramInfo& info, Pc& pc,
                                        int& exit_code);

} // namespace plat
