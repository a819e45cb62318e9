/*
 * Starts and ends the terminal front-end, and gives the terminal up while another program runs.
 * make_terminal attaches the front-end only after a successful start, and registers an exit
 * handler that gives the terminal back.
 */
#include "platform/terminal/terminal.hpp"

#include "platform/terminal/frontend.hpp"

namespace plat {

namespace term {

int TerminalFrontend::finish(Pc& pc, int code) {
    if (!finished_) {
        finished_ = true;
        (void)pc;
        shutdown();
    }
    return code;
}

void TerminalFrontend::attach(Pc& pc) {
    PacedFrontend::attach(pc);
    check_size(pc);
}

void TerminalFrontend::run_program(Pc& pc, const std::string& path,
                                   const std::vector<std::string>& args) {
    // The last picture and anything stdio still holds must go out before leave_terminal, or they
    // would reach the terminal after it was given back.
    present(pc);
    std::fflush(stdout);
    leave_terminal();
    Frontend::run_program(pc, path, args);
    enter_terminal();
    update_size();
    redraw_all();
    rebase();
    present(pc);
}

void restore_at_exit() {
    leave_terminal();
}

} // namespace term

std::unique_ptr<Frontend> make_terminal(const Options& o, const ProgramInfo& info, Pc& pc,
                                        int& exit_code) {
    auto fe = std::make_unique<term::TerminalFrontend>();
    std::string error;
    bool no_terminal = false;
    if (!fe->start(o, info, pc, error, no_terminal)) {
        fe->discard_record(); // no session, no record of one
        if (no_terminal)
            std::fprintf(stderr, "%s: %s; to run without a terminal, use --headless (see --help)\n",
                         info.name, error.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", info.name, error.c_str());
        exit_code = 2;
        return nullptr;
    }
    static bool registered = false;
    // atexit returns 0 on success, so a failed registration is tried again on the next call.
    if (!registered) registered = std::atexit(term::restore_at_exit) == 0;
    pc.fe = fe.get();
    fe->attach(pc);
    return fe;
}

} // namespace plat
