// The headless front-end: keys from a script at emulated times, snapshots of the screen,
// no sleeping. Used by tests, the stage checker and automation.
#pragma once
#include <memory>
#include <string>

#include "platform/cli.hpp"
#include "platform/pc.hpp"

namespace plat {

// Builds a headless front-end from a key script's text. On a malformed script returns
// nullptr and sets error to a message naming the line and the token.
std::unique_ptr<Frontend> make_headless(const std::string& script, const Options& o, Pc& pc,
                                        std::string& error);

} // namespace plat
