// A program's own options beside the shared ones, taken wherever they stand on the command
// line: "quimbaro --headless --stage FILE --keys K" as well as "quimbaro --stage FILE
// --headless --keys K".
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cli.hpp"

namespace plat {

struct OwnOption {
    std::string_view name; // e.g. "--stage"; the program's usage text must name it
    std::string_view arg;  // what its value is, for messages; empty for a flag
};

struct OwnFound {
    std::string name, value;
};

// parse_options, with the program's own options (and their values) taken out of the words
// from the first of them on; the shared options among those words are parsed as usual.
// found lists the own options in the order given. Returns an exit code as parse_options
// does: printed help, or a usage error.
std::optional<int> parse_options_own(int argc, char** argv, const ProgramInfo& info,
                                     std::span<const OwnOption> own, Options& out,
                                     std::vector<OwnFound>& found);

// A usage error as the shared options report one; returns exit code 2.
int own_usage_error(const ProgramInfo& info, const std::string& what);

} // namespace plat
