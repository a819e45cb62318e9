// Input: the terminal's bytes decoded into keys, each stamped as it arrives, the wait for
// them, and the signals' news (a resize, a resumption).
#include "platform/terminal/frontend.hpp"

namespace plat::term {

void TerminalFrontend::read_input(Pc& pc) {
    uint8_t buf[512];
    ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) throw RunEnd{1}; // the terminal is gone
    last_byte_ns_ = mono_ns();
    for (ssize_t i = 0; i < n; ++i) {
        dec_.feed(buf[i]);
        take_decoded(pc); // after each byte: the decoder's own queue is short
    }
}

void TerminalFrontend::take_decoded(Pc&) {
    uint16_t k;
    while (dec_.next(k)) {
        if (crash_key_ && k == static_cast<uint8_t>(crash_key_)) {
            // Test-only: a real invalid access, to show that a crash gives the terminal back.
            void (*volatile nowhere)() = nullptr;
            nowhere();
        }
        if (notice_) continue; // the player cannot see what keys would do now
        key(k);
    }
}

void TerminalFrontend::wait(Pc& pc, uint64_t deadline_ns) {
    if (deadline_ns == kForever) return pump(pc, -1);
    uint64_t now = mono_ns();
    pump(pc, deadline_ns > now ? static_cast<int64_t>(deadline_ns - now) : 0);
}

void TerminalFrontend::pump(Pc& pc, int64_t timeout_ns) {
    uint64_t now = mono_ns();
    if (dec_.pending()) {
        int64_t left =
            static_cast<int64_t>(last_byte_ns_ + kEscDelayNs) - static_cast<int64_t>(now);
        left = std::max<int64_t>(left, 0);
        timeout_ns = timeout_ns < 0 ? left : std::min(timeout_ns, left);
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_sig.wake_r, POLLIN, 0}};
    timespec ts{};
    if (timeout_ns >= 0) {
        ts.tv_sec = static_cast<time_t>(timeout_ns / 1'000'000'000);
        ts.tv_nsec = static_cast<long>(timeout_ns % 1'000'000'000);
    }
    int r = ppoll(fds, 2, timeout_ns < 0 ? nullptr : &ts, nullptr);
    if (r > 0) {
        if (fds[1].revents) {
            char drain[64];
            while (::read(g_sig.wake_r, drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) read_input(pc);
    }
    if (dec_.pending() && mono_ns() - last_byte_ns_ >= kEscDelayNs) {
        dec_.expire();
        take_decoded(pc);
    }
    handle_signals(pc);
}

void TerminalFrontend::handle_signals(Pc& pc) {
    if (g_sig.resumed) {
        g_sig.resumed = 0;
        update_size();
        redraw_all();
        rebase(); // a suspension is not time the program should make up
    }
    if (g_sig.winch) {
        g_sig.winch = 0;
        update_size();
        redraw_all();
        check_size(pc);
    }
}

} // namespace plat::term
