// Text files in the current folder, and the files built into a program in their place.
#include "platform/pc.hpp"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

TextFile::~TextFile() {
    if (f) std::fclose(f);
    if (!temp_name.empty()) std::remove(temp_name.c_str());
}

bool Pc::exists(const std::string& name) {
    charge(Call::FileOp);
    if (overlay)
        for (auto& [n, data] : *overlay)
            if (n == name) return true;
    struct stat st;
    return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

bool Pc::reset(TextFile& t, const std::string& name) {
    charge(Call::FileOp);
    if (t.f) close(t);
    t.name = name;
    t.writing = false;
    t.failed = false;
    if (overlay)
        for (auto& [n, data] : *overlay)
            if (n == name) {
                static char empty[1];
                void* buf = data.empty() ? empty : const_cast<char*>(data.data());
                t.f = fmemopen(buf, data.empty() ? 1 : data.size(), "rb");
                if (t.f && data.empty()) std::fgetc(t.f); // an empty built-in file
                return t.f != nullptr;
            }
    if (name.empty()) return false;
    // Opened without blocking, so a named pipe or a device in place of a file cannot hang the
    // program; only a plain file is read.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    t.f = ::fdopen(fd, "rb");
    if (!t.f) ::close(fd);
    return t.f != nullptr;
}

bool Pc::rewrite(TextFile& t, const std::string& name, bool atomic) {
    charge(Call::FileOp);
    if (t.f) close(t);
    t.name = name;
    t.writing = true;
    t.failed = false;
    t.atomic = atomic;
    if (name.empty()) return false;
    if (atomic) {
        // A short name of its own in the same folder, so that any name that can be written
        // can also be written atomically, and the rename stays within one file system.
        auto slash = name.rfind('/');
        std::string temp =
            (slash == std::string::npos ? "" : name.substr(0, slash + 1)) + ".saving-XXXXXX";
        int fd = ::mkstemp(temp.data());
        if (fd >= 0) {
            // The file gets the permissions a plain new file would get, not mkstemp's 0600.
            mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(fd, 0666 & ~mask);
            t.f = ::fdopen(fd, "wb");
            if (t.f)
                t.temp_name = temp;
            else
                ::close(fd), std::remove(temp.c_str());
        }
    } else {
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
        struct stat st;
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) ::close(fd), fd = -1;
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            t.f = ::fdopen(fd, "wb");
            if (!t.f) ::close(fd);
        }
    }
    if (t.f) ++open_writes;
    return t.f != nullptr;
}

bool Pc::eof(TextFile& t) {
    charge(Call::FileChar);
    if (!t.f || t.writing) return true;
    int c = std::getc(t.f);
    if (c == EOF) {
        if (std::ferror(t.f)) t.failed = true; // a read error ends the file like its end
        std::clearerr(t.f);
        return true;
    }
    std::ungetc(c, t.f);
    return c == 26;
}

int Pc::read_char(TextFile& t) {
    if (eof(t)) return -1;
    return std::getc(t.f);
}

std::string Pc::read_line(TextFile& t, std::size_t max) {
    std::string s;
    for (;;) {
        if (eof(t)) return s;
        int c = std::getc(t.f);
        if (c == '\n') return s;
        if (c == '\r') {
            if (!eof(t)) {
                int d = std::getc(t.f);
                if (d != '\n') std::ungetc(d, t.f);
            }
            return s;
        }
        if (s.size() < max) s.push_back(static_cast<char>(c));
    }
}

void Pc::skip_line(TextFile& t) {
    read_line(t, 0);
}

double Pc::read_number(TextFile& t) {
    // Blanks and line ends before the number are skipped; the number ends at a blank.
    while (!eof(t)) {
        int c = std::getc(t.f);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            std::ungetc(c, t.f);
            break;
        }
    }
    std::string word;
    while (!eof(t) && word.size() < 64) {
        int c = std::getc(t.f);
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            std::ungetc(c, t.f);
            break;
        }
        word.push_back(static_cast<char>(c));
    }
    return parse_number(word);
}

bool Pc::write(TextFile& t, std::string_view s) {
    charge(Call::FileChar);
    if (!t.f || !t.writing) return false;
    if (std::fwrite(s.data(), 1, s.size(), t.f) != s.size()) {
        t.failed = true;
        return false;
    }
    return true;
}

bool Pc::write_line_end(TextFile& t) {
    return write(t, "\r\n");
}

bool Pc::close(TextFile& t) {
    charge(Call::FileOp);
    if (!t.f) return false;
    if (t.writing) --open_writes;
    bool ok = true;
    if (t.writing && std::fflush(t.f) != 0) ok = false;
    if (std::fclose(t.f) != 0) ok = false;
    t.f = nullptr;
    ok = ok && !t.failed;
    if (t.writing && t.atomic && !t.temp_name.empty()) {
        if (ok && std::rename(t.temp_name.c_str(), t.name.c_str()) != 0) ok = false;
        if (!ok) std::remove(t.temp_name.c_str());
        t.temp_name.clear();
    }
    t.writing = false;
    return ok;
}

} // namespace plat
