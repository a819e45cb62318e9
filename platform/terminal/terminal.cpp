#include "platform/terminal/terminal.hpp"

#include <cstdio>

namespace plat {

std::unique_ptr<Frontend> make_terminal(const Options&, const ProgramInfo& info, Pc&,
                                        int& exit_code) {
    std::fprintf(stderr, "%s: the terminal front-end is not built yet; use --headless\n",
                 info.name);
    exit_code = 2;
    return nullptr;
}

} // namespace plat
