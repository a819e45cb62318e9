// External programs: EXEC, which starts one of the current folder, and the one process start
// every front-end uses.
#include "platform/pc.hpp"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Checks and starts external programs. EXEC turns a program name and a command line into a path
// and an argument list, and leaves the running to the front-end. start_program spawns a given path
// with such a list and blocks until the child has ended; neither reports failure to its caller.
extern char** environ;

namespace plat {

void Pc::EXEC(const std::string& program, const std::string& command_line) {
    charge(Call::Exec);
    if (!exec_allowed) return;
    // Only a program in the current folder is started; the command line is split on blanks.
    if (program.empty() || program.find('/') != std::string::npos) return;
    std::string path = "./" + program;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
        return;
    std::vector<std::string> args;
    std::string cur;
    for (char c : command_line) {
        if (c == ' ' || c == '\t') {
            // Runs of blanks yield no empty arguments, and quotes have no special meaning.
            if (!cur.empty()) args.push_back(cur), cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    if (!cur.empty()) args.push_back(cur);
    fe->run_program(*this, path, args);
}

void start_program(const std::string& path, const std::vector<std::string>& args, bool quiet) {
    std::vector<char*> argv;
    std::string p = path;
    argv.push_back(p.data());
    // argv needs writable pointers; these copies must stay alive and unresized until the spawn.
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_t* actions = nullptr;
    // Only input and output are silenced; error output still goes where the parent's does.
    if (quiet) {
        if (posix_spawn_file_actions_init(&fa) != 0) return;
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        actions = &fa;
    }
    pid_t pid;
    int rc = posix_spawn(&pid, p.c_str(), actions, nullptr, argv.data(), environ);
    if (actions) posix_spawn_file_actions_destroy(actions);
    if (rc != 0) return;
    int status;
    // A signal can interrupt the wait, so it is repeated until the child is reaped.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace plat
