#include "platform/cli.hpp"

#include <cstdio>
#include <cstring>

namespace plat {

std::optional<int> parse_options(int argc, char** argv, const ProgramInfo& info, Options& out) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") {
            std::printf("Usage: %s [--headless ...]\n%s\n", info.name, info.summary);
            return 0;
        }
        if (a == "--version") {
            std::printf("%s 1.1\n", info.name);
            return 0;
        }
        if (a == "--headless") out.headless = true;
        else out.rest.push_back(a);
    }
    return std::nullopt;
}

std::unique_ptr<Frontend> make_frontend(const Options&, const ProgramInfo&, Pc& pc, int&) {
    auto fe = std::make_unique<NullFrontend>();
    pc.fe = fe.get();
    return fe;
}

} // namespace plat
