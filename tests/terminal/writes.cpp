// Loaded into a program under test (LD_PRELOAD): logs each write to standard output as a line
// "BYTES MARKED" in $QUIMBARO_WRITES_LOG, MARKED being 1 when the bytes hold
// $QUIMBARO_WRITES_MARK. Shows how a program's pictures reach the terminal.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace {
using WriteFn = ssize_t (*)(int, const void*, size_t);

WriteFn real_write() {
    static WriteFn fn = reinterpret_cast<WriteFn>(dlsym(RTLD_NEXT, "write"));
    return fn;
}

int log_fd() {
    static int fd = [] {
        const char* path = std::getenv("QUIMBARO_WRITES_LOG");
        return path ? ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
    }();
    return fd;
}
} // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    ssize_t r = real_write()(fd, buf, n);
    if (fd == STDOUT_FILENO && r > 0 && log_fd() >= 0) {
        const char* mark = std::getenv("QUIMBARO_WRITES_MARK");
        std::string_view bytes(static_cast<const char*>(buf), static_cast<size_t>(r));
        bool marked = mark && *mark && bytes.find(mark) != std::string_view::npos;
        char line[32];
        int len = std::snprintf(line, sizeof line, "%zd %d\n", r, marked ? 1 : 0);
        if (len > 0) real_write()(log_fd(), line, static_cast<size_t>(len));
    }
    return r;
}
