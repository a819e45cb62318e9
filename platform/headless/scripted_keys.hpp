// The one scripted keyboard: keys at emulated times, let into the PC's buffer at the program's
// waits, marks at emulated times (the headless front-end's snapshots), and a chosen end when
// the script is spent. Tests, benchmarks, the stage checker, its replay and the headless
// front-end feed keys through it; parsing a script into keys is keyscript's business.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/frontend.hpp"
#include "platform/headless/keyscript.hpp"
#include "platform/pc.hpp"

namespace plat {

struct ScriptedKeys : Frontend {
    // Change the keys through add and load, which keep the time of the next thing due.
    std::vector<ScriptKey> keys; // in order, times never decreasing
    std::size_t next = 0;        // the first key not yet in the buffer

    // Set before the run. at_mark is called once for each mark, at the first wait at or after
    // its time and after the keys due then came in, so a mark sees the screen before the
    // program has reacted to a key of the same time.
    std::vector<uint64_t> marks; // in order, times never decreasing
    std::size_t next_mark = 0;
    std::function<void(Pc&)> at_mark;
    uint64_t end_ns = 0; // the script's time after its last key, mark and wait

    // How keys come in. By default every key due goes in at every wait, in order, as many as
    // the buffer takes (one held back holds back those after it).
    bool one_at_a_time = false; // a key only into an empty buffer
    bool at_read_only = false;  // keys come only when the program waits for one, never at polls
    // A wait for a key moves emulated time on to the next key, stopping at each mark before
    // it; with no key left, on to end_ns, taking the marks left on the way.
    bool jump = false;
    // With by_polls, t_ns counts polls, not time, for a test that times keys by the program's
    // own keyless polls, whatever they cost: a key with t_ns > 0 starts a group that comes at
    // the t_ns-th poll finding the buffer empty since the group before came, or when the
    // program waits for a key; the keys after it with t_ns == 0 come with it (beyond what the
    // buffer holds they are lost, as keys typed ahead are). idle_ns then counts such polls
    // too, and marks are not used.
    bool by_polls = false;

    // How the run ends. A wait for a key that finds none due throws RunEnd{end_code}. The
    // script is spent once every key is in, every mark passed and emulated time has reached
    // end_ns; after that, a poll that finds the buffer empty throws RunEnd{idle_code} when such
    // polls have taken idle_ns since one last found a key, or when it comes after deadline_ns.
    int end_code = 3;
    int idle_code = 3;
    uint64_t idle_ns = UINT64_MAX;
    uint64_t deadline_ns = UINT64_MAX;

    // Called at every wait, after the keys and marks due.
    std::function<void(Pc&, Wait)> at_wait;
    // Polls with nothing due do not reach on_wait at all (Frontend::poll_due_ns), for a
    // front-end that never sets at_wait.
    bool skip_idle_polls = false;

    // A key at t_ns (default: at once).
    void add(uint16_t key, uint64_t t_ns = 0) {
        keys.push_back({t_ns, key});
        set_due(0);
        spent_ = false;
    }
    void add(std::initializer_list<uint16_t> ks) {
        for (uint16_t k : ks) add(k);
    }
    // New keys from now on: the buffer emptied, the idle count restarted.
    void load(Pc& pc, std::vector<ScriptKey> ks);
    bool all_in() const { return next == keys.size(); }
    // The time of the next key, UINT64_MAX when all are in.
    uint64_t next_time() const { return all_in() ? UINT64_MAX : keys[next].t_ns; }

    void on_time(Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }
    // The game polls some 20,000 times an emulated second: a poll with nothing due and
    // nothing to call is one comparison, and once the script is spent, the idle count alone.
    void on_wait(Pc& pc, Wait w) override {
        if (pc.now_ns < due_ns_ && !at_wait) return;
        if (spent_ && !at_wait && pc.now_ns >= end_ns)
            count_idle(pc, w);
        else
            serve(pc, w);
    }
    void need_key(Pc& pc) override;

  private:
    // The earliest time a wait has anything to do; 0 while every wait has (keys held back,
    // the script spent, by_polls), or until a wait works it out.
    uint64_t due_ns_ = 0;
    void set_due(uint64_t t) {
        due_ns_ = t;
        poll_due_ns = skip_idle_polls ? t : 0;
    }
    bool spent_ = false;       // as a wait last found the script
    uint64_t idle_sum_ns_ = 0; // keyless polls since the script was spent or a key was found
    void serve(Pc& pc, Wait w);
    void count_idle(Pc& pc, Wait w) {
        if (w != Wait::KeyPoll) return;
        if (pc.key_waiting()) {
            idle_sum_ns_ = 0;
            return;
        }
        idle_sum_ns_ += pc.cost_ns[static_cast<int>(Call::KeyPressed)];
        if (idle_sum_ns_ >= idle_ns || pc.now_ns > deadline_ns) idle_end();
    }
    [[noreturn]] void idle_end() const;
    void deliver(Pc& pc);
    void pass_marks(Pc& pc);
    bool schedule(const Pc& pc);
    void deliver_group(Pc& pc);
    void wait_by_polls(Pc& pc, Wait w);
};

} // namespace plat
