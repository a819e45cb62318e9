#include "platform/terminal/record.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/pc.hpp"

namespace plat::term {

std::string key_token(uint16_t key) {
    if (key & kExtended) {
        unsigned s = key & 0xFF;
        struct Named {
            unsigned scan;
            const char* name;
        };
        static constexpr Named kNames[] = {{72, "Up"},    {80, "Down"},       {75, "Left"},
                                           {77, "Right"}, {71, "Home"},       {79, "End"},
                                           {73, "PgUp"},  {81, "PgDn"},       {82, "Ins"},
                                           {83, "Del"},   {115, "Ctrl-Left"}, {116, "Ctrl-Right"}};
        for (auto& n : kNames)
            if (n.scan == s) return n.name;
        if (s >= 59 && s <= 68) return "F" + std::to_string(s - 58);
        // The letters by scan code, from 16 (Q) to 50 (M); 0 where the key is no letter.
        static constexpr char kLetters[] = "QWERTYUIOP\0\0\0\0ASDFGHJKL\0\0\0\0\0ZXCVBNM";
        if (s >= 16 && s <= 50 && kLetters[s - 16]) return std::string("Alt-") + kLetters[s - 16];
        // No name: the two characters the PC delivers, one after the other.
        return "code:0 code:" + std::to_string(s);
    }
    unsigned c = key & 0xFF;
    switch (c) {
    case ' ': return "Space";
    case 13: return "Enter";
    case 27: return "Esc";
    case 8: return "Backspace";
    case 9: return "Tab";
    default: break;
    }
    // Characters the script would read otherwise (a comment, a text) go by number.
    if (c > 32 && c < 127 && c != '#' && c != '"') return std::string(1, static_cast<char>(c));
    return "code:" + std::to_string(c);
}

Recorder::~Recorder() {
    if (fd_ >= 0) ::close(fd_);
}

bool Recorder::open(const std::string& path, const char* program, uint64_t seed, int speed) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return false;
    put(std::string("# keys of a ") + program + " session; replay with --headless --keys\n");
    put("seed:" + std::to_string(seed) + "\nspeed:" + std::to_string(speed) + "\n");
    return true;
}

void Recorder::key(uint64_t ms, uint16_t key) {
    if (fd_ < 0) return;
    std::string line;
    if (ms > last_ms_) {
        line = "wait:" + std::to_string(ms - last_ms_) + " ";
        last_ms_ = ms;
    }
    line += key_token(key) + "\n";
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

} // namespace plat::term
