// Command line shared by both programs and the choice of front-end.
#pragma once
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc.hpp"

namespace plat {

struct Options {
    bool headless = false;
    bool window = false;            // --window
    std::string keys_file;          // --keys FILE ("-" for standard input)
    std::string out_file;           // --out FILE
    bool attrs = false;             // --attrs
    bool png = false;               // --png: text snapshots also as pictures
    long idle_ms = 2000;            // --idle MS
    std::optional<uint64_t> seed;   // --seed N
    std::optional<int> speed;       // --speed PERCENT
    std::string record_file;        // --record FILE (terminal)
    std::vector<std::string> rest;  // program-specific arguments (e.g. --check FILE...)
    std::string title_detail;       // said after the program's name in a window's title
    std::vector<std::string> given; // the shared options given, by name, in order
};

struct ProgramInfo {
    const char* name;        // "quimbaro" or "brevanto"
    const char* summary;     // one line for --help
    const char* extra_usage; // program-specific options for --help, or ""
    int screen_rows;         // 25 for the game, 50 for the editor
};

// Parses argv. Prints --help/--version or an error itself and returns the exit code to
// end with; returns nullopt when the program should run.
std::optional<int> parse_options(int argc, char** argv, const ProgramInfo& info, Options& out);

// What the program does with o.rest: a mode of its own when rest starts with one of modes
// ("--check"), which runs with no front-end and so takes --seed and --speed alone of the
// shared options; anything else left over is refused. Prints the refusal and returns the
// exit code to end with; nullopt when the arguments are fine.
std::optional<int> check_rest(const ProgramInfo& info, const Options& o,
                              std::initializer_list<std::string_view> modes);

// Builds the front-end the options ask for (headless, or the terminal when stdin and stdout
// are terminals) and attaches it to pc. On failure prints a message and returns nullptr with
// exit_code set.
std::unique_ptr<Frontend> make_frontend(const Options& o, const ProgramInfo& info, Pc& pc,
                                        int& exit_code);

} // namespace plat
