// The interface between the emulated PC and whatever presents it: a front-end feeds the PC keys
// and real time (or none, headless) and shows its screens.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

struct Pc;

// Thrown by a front-end to stop the program (the script ran out, the player broke off).
struct RunEnd {
    int code;
};

enum class Wait : uint8_t { KeyPoll, ReadKey, LineInput, Delay };

struct Frontend {
    virtual ~Frontend() = default;
    // KEYPRESSED calls on_wait only once emulated time reaches this: a front-end with nothing
    // to do at a poll until some moment sets it, and lowers it (0: every poll) as soon as it
    // has. A game polls some 100,000 times an emulated second.
    uint64_t poll_due_ns = 0;
    // Once, before the program's first call.
    virtual void attach(Pc&) {}
    // When emulated time reaches pc.next_sync_ns; must move next_sync_ns on.
    virtual void on_time(Pc& pc) = 0;
    // At every keyboard call and DELAY, after its cost has been charged (a KeyPoll from
    // poll_due_ns on). After a KeyPoll, a key must be in the buffer if one is due.
    virtual void on_wait(Pc& pc, Wait w) = 0;
    // READKEY or line input found the buffer empty: deliver at least one key or throw RunEnd.
    virtual void need_key(Pc& pc) = 0;
    // Start an external program and wait for it; no shell is involved.
    virtual void run_program(Pc& pc, const std::string& path, const std::vector<std::string>& args);
    // The program ends normally or by RunEnd; code is its exit code. Returns the exit code.
    virtual int finish(Pc&, int code) { return code; }
};

// A front-end with no keys and no presentation: READKEY with an empty buffer ends the run.
struct NullFrontend : Frontend {
    void on_time(Pc& pc) override;
    void on_wait(Pc&, Wait) override {}
    void need_key(Pc&) override { throw RunEnd{3}; }
};

// Starts the program at path with args and waits for it to end; no shell is involved, and
// nothing happens when it cannot be started. With quiet its standard input and output are
// /dev/null, so nothing of it reaches a front-end's output or waits for a keyboard.
void start_program(const std::string& path, const std::vector<std::string>& args, bool quiet);

} // namespace plat
