/*
 * Lets a program's own options stand among the shared ones by parsing the line twice. The first
 * pass, into a scratch record, finds where the own options begin; from there on they are lifted
 * out into found, and the remaining words are parsed again as an ordinary shared command line into
 * the caller's record.
 */
#include "platform/cli_own.hpp"

#include <cstdio>

namespace plat {

int own_usage_error(const ProgramInfo& info, const std::string& what) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", info.name, what.c_str(),
                 info.name);
    return 2;
}

std::optional<int> parse_options_own(int argc, char** argv, const ProgramInfo& info,
                                     std::span<const OwnOption> own, Options& out,
                                     std::vector<OwnFound>& found) {
    found.clear();
    Options first;
    // Help, version and errors that come before the first own option end here, with out untouched.
    if (auto rc = parse_options(argc, argv, info, first)) return rc;
    auto own_of = [&](std::string_view word) -> const OwnOption* {
        std::string_view name = word.substr(0, word.find('='));
        for (const auto& o : own)
            if (o.name == name) return &o;
        return nullptr;
    };
    // The shared parser hands the program every word from the first it does not know; an own
    // option leads them only when the command line named one before any "--".
    if (first.rest.empty() || !own_of(first.rest[0]) || argc < 1) {
        out = std::move(first);
        return std::nullopt;
    }
    const std::size_t words = static_cast<std::size_t>(argc - 1);
    if (first.rest.size() > words) { // cannot be; never read outside argv
        out = std::move(first);
        return std::nullopt;
    }
    // For "--headless --stage F --keys K" there are 5 words and 4 in rest, so 1 is kept as it
    // stands. The loop then adds "--keys" and "K", while "--stage" and "F" go to found.
    const std::size_t before = words - first.rest.size();
    std::vector<std::string> again(argv + 1, argv + 1 + before);
    for (std::size_t i = 0; i < first.rest.size(); ++i) {
        const std::string& w = first.rest[i];
        if (w == "--") {
            // The "--" is kept along with what follows, so the second parse stops at the same
            // place.
            again.insert(again.end(), first.rest.begin() + static_cast<std::ptrdiff_t>(i),
                         first.rest.end());
            break;
        }
        const OwnOption* o = own_of(w);
        if (!o) {
            again.push_back(w);
            continue;
        }
        OwnFound f;
        f.name = std::string(o->name);
        const auto eq = w.find('=');
        if (eq != std::string::npos) {
            if (o->arg.empty())
                return own_usage_error(info, "option '" + f.name + "' takes no value");
            f.value = w.substr(eq + 1);
        } else if (!o->arg.empty()) {
            if (i + 1 >= first.rest.size())
                return own_usage_error(info,
                                       "option '" + f.name + "' needs " + std::string(o->arg));
            f.value = first.rest[++i];
        }
        found.push_back(std::move(f));
    }
    // These pointers lead into the strings of again, which must not be changed or destroyed until
    // the parse returns. The closing null is not counted in argc.
    std::vector<char*> args{argv[0]};
    for (auto& a : again) args.push_back(a.data());
    args.push_back(nullptr);
    return parse_options(static_cast<int>(args.size() - 1), args.data(), info, out);
}

} // namespace plat
