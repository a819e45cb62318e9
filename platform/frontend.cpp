// What every front-end does unless it says otherwise.
#include "platform/frontend.hpp"

#include "platform/pc.hpp"

namespace plat {

void Frontend::run_program(Pc&, const std::string& path, const std::vector<std::string>& args) {
    start_program(path, args, false);
}

void NullFrontend::on_time(Pc& pc) {
    pc.next_sync_ns = UINT64_MAX;
}

} // namespace plat
