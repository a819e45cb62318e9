// The headless front-end: keys from a script at emulated times, snapshots of the screen,
// no sleeping. Used by tests, the stage checker and automation.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/cli.hpp"
#include "platform/headless/keyscript.hpp"
#include "platform/pc.hpp"
#include "platform/render/font_file.hpp"

namespace plat {

struct HeadlessConfig {
    std::string out_file;         // snapshots go here; empty or "-" for standard output
    bool attrs = false;           // a line of attribute bytes after each row
    bool png = false;             // every text snapshot also as a picture
    long idle_ms = 2000;          // polls finding no key after the script, then the run ends
    std::optional<uint64_t> seed; // wins over the script's seed:N (default 0)
    std::optional<int> speed;     // wins over the script's speed:PERCENT (default 100)
    std::string font_file;        // PSF fonts of the pictures; empty: the built-in ones
    std::string font8x8_file;
    std::string program; // names the program in messages on standard error

    static HeadlessConfig from(const Options& o);
};

// Builds a headless front-end for a parsed script and attaches it to pc: sets pc.fe, the
// session seed and the speed. On failure (the output file cannot be opened) returns nullptr
// with error set.
std::unique_ptr<Frontend> make_headless(KeyScript script, const HeadlessConfig& config, Pc& pc,
                                        std::string& error);

// The same from a key script's text. On a malformed script returns nullptr and sets error to
// a message naming the line and the token.
std::unique_ptr<Frontend> make_headless(const std::string& script, const Options& o, Pc& pc,
                                        std::string& error);

} // namespace plat
