#include "platform/realtime/record.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/headless/keyscript.hpp"
#include "platform/pc.hpp"

namespace plat {

Recorder::~Recorder() {
    if (fd_ >= 0) ::close(fd_);
}

bool Recorder::open(const std::string& path, const char* program, uint64_t seed, int speed) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    path_ = path;
    put(std::string("# keys of a ") + program + " session; replay with --headless --keys\n");
    put("seed:" + std::to_string(seed) + "\nspeed:" + std::to_string(speed) + "\n");
    return true;
}

void Recorder::discard() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
}

void Recorder::key(uint64_t ms, uint16_t key) {
    if (fd_ < 0) return;
    std::string line;
    if (ms > last_ms_) {
        line = "wait:" + std::to_string(ms - last_ms_) + " ";
        last_ms_ = ms;
    }
    // One token a key, as the headless reader takes it back: an extended key with no name
    // is scan:N, one key in the buffer as it was typed.
    line += plat::key_token(key) + "\n";
    put(line);
}

void Recorder::put(const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd_, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // a full disk loses the rest of the record, not the session
        done += static_cast<std::size_t>(n);
    }
}

std::string record_problem(const std::string& path, int err) {
    struct stat st {};
    if (err == EISDIR || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return "it is a folder; name a file to write the keys to";
    if (err == ENOENT) {
        auto slash = path.find_last_of('/');
        std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
        if (folder.empty()) folder = "/";
        if (::stat(folder.c_str(), &st) != 0) return "the folder \"" + folder + "\" does not exist";
    }
    return std::strerror(err);
}

} // namespace plat
