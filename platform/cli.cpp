/*
 * Turns the command line into an Options record and then into a running front-end. One table of
 * options drives recognition, the help text and the check of which options go together.
 * parse_options fills Options in one pass over argv and leaves the program's own words in rest;
 * check_rest then judges those words, using the list of shared options given, so it has to run
 * after it. make_frontend picks the front-end from the build flags and the same record, and loads
 * the key script for a headless run. Failures are printed here and handed back as exit codes.
 */
#include "platform/cli.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/headless/headless.hpp" // declares make_headless, built or not
#include "platform/headless/keyscript.hpp"
#if QUIMBARO_HAVE_WEB
#include "platform/web/web.hpp"
#endif
#if QUIMBARO_HAVE_TERMINAL
#include "platform/terminal/terminal.hpp"
#endif
#if QUIMBARO_HAVE_WINDOW
#include "platform/window/window.hpp"
#endif
#include <unistd.h>

#ifndef QUIMBARO_VERSION
// Used when the build does not define a version. It is printed with %s, so a definition from the
// build has to be a string literal too.
#define QUIMBARO_VERSION "unknown"
#endif

namespace plat {

namespace {

// Largest key script read from a file or standard input.
constexpr std::size_t kMaxScriptBytes = 8 << 20;

// Where an option may be used: Headless ones need --headless, Terminal ones are refused with it,
// and Both ones are not checked.
enum class Scope : uint8_t { Both, Headless, Terminal };

// One row of the option table. The name includes its dashes. A non-empty arg is what makes the
// parser take a value, and a newline in help starts a new line in the second column.
struct OptionInfo {
    std::string_view name;
    std::string_view arg; // empty for a flag
    Scope scope;
    std::string_view help;
};

// Rows are printed by --help in this order. A new row is recognised at once, but it also needs a
// branch in the chain of parse_options, or it would be accepted and have no effect.
constexpr OptionInfo kOptions[] = {
    {"--headless", "", Scope::Headless,
     "run without a terminal: keys from a script,\nsnapshots of the screen as text"},
    {"--keys", "FILE", Scope::Headless,
     "the key script (\"-\" reads standard input;\nnone: no keys)"},
    {"--out", "FILE", Scope::Headless, "write the snapshots to FILE instead of standard output"},
    {"--attrs", "", Scope::Headless, "add each row's attribute bytes to snapshots, in hex"},
    {"--png", "", Scope::Headless, "write each text snapshot also as a PNG picture"},
    {"--idle", "MS", Scope::Headless,
     "end a run whose script is used up after MS emulated\n"
     "ms of polls that find no key (default 2000)"},
    {"--seed", "N", Scope::Both, "fix the session seed of the random numbers (headless: 0)"},
    {"--speed", "PERCENT", Scope::Both,
     "run at PERCENT of the normal pace, 1..100000\n(default 100)"},
    {"--window", "", Scope::Terminal,
     "run in a window of its own (the default without a\nterminal when there is a display)"},
    {"--record", "FILE", Scope::Terminal, "write the session's keys to FILE as a key script"},
    {"--help", "", Scope::Both, "show this help and exit"},
    {"--version", "", Scope::Both, "show the version and exit"},
};

// The usual short forms, shown beside their long options in --help.
constexpr std::pair<std::string_view, std::string_view> kShortForms[] = {{"-h", "--help"},
                                                                         {"-V", "--version"}};

std::string_view short_form(std::string_view name) {
    for (const auto& [s, l] : kShortForms)
        if (l == name) return s;
    return {};
}

// Matches the whole name, so callers cut off any "=value" first. The pointer leads into the
// constant table and stays valid for the whole run.
const OptionInfo* find_option(std::string_view name) {
    for (const auto& o : kOptions)
        if (o.name == name) return &o;
    return nullptr;
}

// Whether the program's own usage text names this option, as in "--check FILE...".
bool program_option(const ProgramInfo& info, std::string_view name) {
    std::string_view u = info.extra_usage ? info.extra_usage : "";
    // Looks at each occurrence in turn, since an early one may be part of a longer word. For
    // "--stage", the text "[--stage FILE]" matches, while "--stages" does not because a letter
    // follows; the search then resumes one character further on.
    for (auto at = u.find(name); at != std::string_view::npos; at = u.find(name, at + 1)) {
        auto end = at + name.size();
        bool starts = at == 0 || u[at - 1] == ' ' || u[at - 1] == '\n' || u[at - 1] == '[';
        bool ends = end == u.size() || !(std::isalnum(static_cast<unsigned char>(u[end])) ||
                                         u[end] == '-' || u[end] == '_');
        if (starts && ends) return true;
    }
    return false;
}

void print_help(const ProgramInfo& info) {
    std::printf("Usage: %s [--window] [--seed N] [--speed PERCENT] [--record FILE]\n", info.name);
    // The %*s prints an empty string padded to the length of the program's name, which lines the
    // second row up under the first whatever the name is.
    std::printf("  or:  %s --headless [--keys FILE] [--out FILE] [--attrs] [--png]\n"
                "       %*s [--idle MS] [--seed N] [--speed PERCENT]\n",
                info.name, static_cast<int>(std::strlen(info.name)), "");
    std::printf("  or:  %s -h | --help | -V | --version\n", info.name);
    std::printf("%s\n\nOptions:\n", info.summary);
    for (const auto& o : kOptions) {
        auto s = short_form(o.name);
        // Options without a short form get four spaces, the width of "-h, ", so the long names
        // line up.
        std::string left = (s.empty() ? "    " : std::string(s) + ", ") + std::string(o.name) +
                           (o.arg.empty() ? "" : " " + std::string(o.arg));
        // Each line of the help text in the second column, so that --help fits 80 columns.
        std::string_view h = o.help;
        // The first turn always runs, so an option with empty help would still be listed. The name
        // is printed on that turn only.
        for (bool first = true; first || !h.empty(); first = false) {
            auto line = h.substr(0, h.find('\n'));
            // The 1 skips the newline. The last line has none, so the min keeps the cut from going
            // past the end of the text.
            h.remove_prefix(std::min(h.size(), line.size() + 1));
            std::printf("  %-20s  %.*s\n", first ? left.c_str() : "", static_cast<int>(line.size()),
                        line.data());
        }
    }
    if (info.extra_usage && *info.extra_usage) {
        std::printf("\n%s", info.extra_usage);
        if (info.extra_usage[std::strlen(info.extra_usage) - 1] != '\n') std::printf("\n");
    }
}

// Returns the exit code so that callers can report and leave in one statement.
int usage_error(const ProgramInfo& info, const std::string& what) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", info.name, what.c_str(),
                 info.name);
    return 2;
}

// A whole decimal number in lo..hi, digits only.
std::optional<uint64_t> number(std::string_view s, uint64_t lo, uint64_t hi) {
    // The upper bound goes to parse_decimal; the lower one is checked here.
    auto v = parse_decimal(s, hi);
    if (!v || *v < lo) return std::nullopt;
    return v;
}

// Appends to out in pieces of 64 KiB. Only the headless build calls it, hence maybe_unused.
[[maybe_unused]] bool read_all(std::FILE* f, std::string& out, std::string& error) {
    char buf[65536];
    for (;;) {
        std::size_t n = std::fread(buf, 1, sizeof buf, f);
        out.append(buf, n);
        // Checked after each piece, so memory use passes the limit by at most one buffer even on
        // endless input. Exactly 8 MiB is still accepted.
        if (out.size() > kMaxScriptBytes) {
            error = "larger than 8 MiB";
            return false;
        }
        // A short read means either the end or an error, and ferror tells which. A file of exactly
        // 65536 bytes takes a second read, which returns 0.
        if (n < sizeof buf) {
            if (std::ferror(f)) {
                error = std::strerror(errno);
                return false;
            }
            return true;
        }
    }
}

} // namespace

// Options take effect as they are met, so a repeated one keeps its last value and out may be
// partly filled when an error is returned.
std::optional<int> parse_options(int argc, char** argv, const ProgramInfo& info, Options& out) {
    bool help = false, version = false;
    // These remember the last option tied to one mode. They are judged after the loop because
    // --headless may come later on the line than the options that need it.
    const OptionInfo* headless_only = nullptr;
    const OptionInfo* terminal_only = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Short forms become their long names before anything else looks at the word. The whole
        // word must match, so "-hV" is reported as unknown.
        for (const auto& [s, l] : kShortForms)
            if (a == s) a = l;
        if (a == "--") {
            // The "--" itself is dropped; every word after it goes to rest unparsed.
            for (++i; i < argc; ++i) out.rest.emplace_back(argv[i]);
            break;
        }
        // The shared options stay shared, even where the program's usage names them too.
        if (a.substr(0, 2) == "--" && !find_option(a.substr(0, a.find('='))) &&
            program_option(info, a.substr(0, a.find('=')))) {
            // The program's option and all words after it go to rest, shared options included.
            // parse_options_own depends on this to find where its own options begin.
            for (; i < argc; ++i) out.rest.emplace_back(argv[i]);
            break;
        }
        // With "--seed=5" the name is "--seed"; without '=' it is the whole word.
        std::string_view name = a.substr(0, a.find('='));
        const OptionInfo* o = a.substr(0, 2) == "--" ? find_option(name) : nullptr;
        if (!o) {
            // A lone "-" counts as an argument, not as an option, so it gets the other message.
            if (a.substr(0, 1) == "-" && a.size() > 1)
                return usage_error(info, "unknown option '" + std::string(a) + "'");
            return usage_error(info, "unexpected argument '" + std::string(a) + "'");
        }
        std::string value;
        if (!o->arg.empty()) {
            // A word longer than its name holds an '=', so "--keys=" gives an empty value and does
            // not take the next word.
            if (name.size() < a.size()) {
                value = a.substr(name.size() + 1);
            } else if (i + 1 < argc) {
                // The next word is taken whatever it looks like: in "--keys --png", the script
                // file is "--png".
                value = argv[++i];
            } else {
                return usage_error(info, "option '" + std::string(name) + "' needs " +
                                             std::string(o->arg));
            }
        } else if (name.size() < a.size()) {
            return usage_error(info, "option '" + std::string(name) + "' takes no value");
        }
        auto bad_value = [&](const char* wanted) {
            return usage_error(info, "option '" + std::string(name) + "' needs " + wanted +
                                         ", not '" + value + "'");
        };
        // Records the long name even when the short form was typed; check_rest compares against
        // these names.
        out.given.emplace_back(name);
        if (o->scope == Scope::Headless && name != "--headless") headless_only = o;
        if (o->scope == Scope::Terminal) terminal_only = o;
        if (name == "--help")
            help = true;
        else if (name == "--version")
            version = true;
        else if (name == "--headless")
            out.headless = true;
        else if (name == "--window")
            out.window = true;
        else if (name == "--attrs")
            out.attrs = true;
        else if (name == "--png")
            out.png = true;
        else if (name == "--keys")
            out.keys_file = value;
        else if (name == "--out")
            out.out_file = value;
        else if (name == "--record")
            out.record_file = value;
        else if (name == "--idle") {
            // The upper bound also fits a 32-bit long, so the cast below loses nothing.
            auto v = number(value, 0, 1000000000);
            if (!v) return bad_value("whole milliseconds 0..1000000000");
            out.idle_ms = static_cast<long>(*v);
        } else if (name == "--seed") {
            auto v = number(value, 0, UINT64_MAX);
            if (!v) return bad_value("a whole number 0..18446744073709551615");
            out.seed = *v;
        } else if (name == "--speed") {
            // The message below and the help text spell this range out, so they must change along
            // with the two constants.
            auto v = number(value, kMinSpeed, kMaxSpeed);
            if (!v) return bad_value("a percentage 1..100000");
            out.speed = static_cast<int>(*v);
        }
    }
    // Acted on only after the whole line has parsed, so "--help --speed 0" reports the bad speed.
    // It comes before the checks on modes, so "--help --png" still prints the help.
    if (help) {
        print_help(info);
        return 0;
    }
    if (version) {
        std::printf("%s %s\n%s\n", info.name, QUIMBARO_VERSION, info.summary);
        return 0;
    }
    if (headless_only && !out.headless)
        return usage_error(info,
                           "option '" + std::string(headless_only->name) + "' needs --headless");
    if (terminal_only && out.headless)
        return usage_error(info, "option '" + std::string(terminal_only->name) +
                                     "' cannot be used with --headless");
    return std::nullopt;
}

// Only the first leftover word has to name a mode; the words after it are left for that mode to
// interpret.
std::optional<int> check_rest(const ProgramInfo& info, const Options& o,
                              std::initializer_list<std::string_view> modes) {
    if (o.rest.empty()) return std::nullopt;
    const std::string& first = o.rest.front();
    if (std::find(modes.begin(), modes.end(), first) == modes.end())
        return usage_error(info, "unexpected argument '" + first + "'");
    for (const std::string& g : o.given)
        if (g != "--seed" && g != "--speed")
            return usage_error(info, "option '" + g + "' cannot be used with " + first);
    return std::nullopt;
}

#if !QUIMBARO_HAVE_HEADLESS
// Without the headless front-end (the browser build) the stage checker has nothing to
// replay its scripts on.
std::unique_ptr<Frontend> make_headless(const std::string&, const Options&, Pc&,
                                        std::string& error) {
    error = "built without the headless front-end";
    return nullptr;
}
#endif

std::unique_ptr<Frontend> make_frontend(const Options& o, const ProgramInfo& info, Pc& pc,
                                        int& exit_code) {
    if (!o.headless) {
#if QUIMBARO_HAVE_WEB
        // In a web build every run without --headless ends here, before the window and terminal
        // choices.
        return make_web(o, info, pc, exit_code);
#endif
#if QUIMBARO_HAVE_WINDOW
        // Started from a desktop (no terminal, but a display): the window opens by itself.
        bool terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
        // Both standard streams must be terminals to count as one, so with output sent to a pipe
        // and a display named, the window is chosen even without --window.
        if (o.window || (!terminal && window_display_named()))
            return make_window(o, info, pc, exit_code);
#else
        if (o.window) {
            std::fprintf(stderr, "%s: built without the window front-end\n", info.name);
            exit_code = 1;
            return nullptr;
        }
#endif
#if QUIMBARO_HAVE_TERMINAL
        return make_terminal(o, info, pc, exit_code);
#else
        (void)pc;
        std::fprintf(stderr, "%s: built without a terminal front-end; use --headless\n", info.name);
        exit_code = 2;
        return nullptr;
#endif
    }
#if QUIMBARO_HAVE_HEADLESS
    // Without --keys this stays empty and is parsed as an empty script.
    std::string text;
    std::string shown = o.keys_file == "-" ? "standard input" : o.keys_file;
    if (!o.keys_file.empty()) {
        std::string error;
        std::FILE* f = o.keys_file == "-" ? stdin : std::fopen(o.keys_file.c_str(), "rb");
        bool ok = f && read_all(f, text, error);
        // errno is read before anything else can change it. A failure while reading has already
        // set its own message in read_all.
        if (!f) error = std::strerror(errno);
        // Standard input was not opened here, so it is left open.
        if (f && f != stdin) std::fclose(f);
        if (!ok) {
            std::fprintf(stderr, "%s: cannot read key script %s: %s\n", info.name, shown.c_str(),
                         error.c_str());
            exit_code = 2;
            return nullptr;
        }
    }
    KeyScript script;
    if (auto e = parse_key_script(text, script)) {
        std::fprintf(stderr, "%s: key script %s, line %d: %s\n", info.name, shown.c_str(), e->line,
                     e->message().c_str());
        exit_code = 2;
        return nullptr;
    }
    HeadlessConfig config = HeadlessConfig::from(o);
    config.program = info.name;
    std::string error;
    // The script is moved from and must not be used after this call. On failure the null pointer
    // is returned below with exit_code set.
    auto fe = make_headless(std::move(script), config, pc, error);
    if (!fe) {
        std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        exit_code = 2;
    }
    return fe;
#else
    std::fprintf(stderr, "%s: built without the headless front-end\n", info.name);
    exit_code = 2;
    return nullptr;
#endif
}

} // namespace plat
