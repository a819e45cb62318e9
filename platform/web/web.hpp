// The browser front-end: the PC's screen on a canvas of the page, keys from the page's
// keyboard events, and waits that give the browser its turn (the program runs on the page's
// main thread, suspended at every wait).
#pragma once
#include <memory>

#include "platform/cli.hpp"

namespace plat {

std::unique_ptr<Frontend> make_web(const Options& o, const ProgramInfo& info, Pc& pc,
                                   int& exit_code);

} // namespace plat
