// The one scripted keyboard: keys at emulated times, let into the PC's buffer at the program's
// waits, and a chosen end when the script is spent. Tests, benchmarks, the stage checker and
// its replay feed keys through it; parsing a script into keys is keyscript's business.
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
    std::vector<ScriptKey> keys; // in order, times never decreasing
    std::size_t next = 0;        // the first key not yet in the buffer

    // How keys come in. By default every key due goes in at every wait, in order, as many as
    // the buffer takes (one held back holds back those after it).
    bool one_at_a_time = false; // a key only into an empty buffer
    bool at_read_only = false;  // keys come only when the program waits for one, never at polls
    bool jump = false;          // a wait for a key moves emulated time on to the next key
    // With by_polls, t_ns counts polls, not time, for a test that times keys by the program's
    // own keyless polls, whatever they cost: a key with t_ns > 0 starts a group that comes at
    // the t_ns-th poll finding the buffer empty since the group before came, or when the
    // program waits for a key; the keys after it with t_ns == 0 come with it (beyond what the
    // buffer holds they are lost, as keys typed ahead are). idle_ns then counts such polls too.
    bool by_polls = false;

    // How the run ends. A wait for a key that finds none due throws RunEnd{end_code}. Once
    // every key is in, a poll that finds the buffer empty throws RunEnd{idle_code} when such
    // polls have taken idle_ns since one last found a key, or when it comes after deadline_ns.
    int end_code = 3;
    int idle_code = 3;
    uint64_t idle_ns = UINT64_MAX;
    uint64_t deadline_ns = UINT64_MAX;

    // Called at every wait, after the keys due came in.
    std::function<void(Pc&, Wait)> at_wait;

    // A key at t_ns (default: at once).
    void add(uint16_t key, uint64_t t_ns = 0) { keys.push_back({t_ns, key}); }
    void add(std::initializer_list<uint16_t> ks) {
        for (uint16_t k : ks) add(k);
    }
    // A new script from now on: the buffer emptied, the idle count restarted.
    void load(Pc& pc, std::vector<ScriptKey> ks);
    bool all_in() const { return next == keys.size(); }
    // The time of the next key, UINT64_MAX when all are in.
    uint64_t next_time() const { return all_in() ? UINT64_MAX : keys[next].t_ns; }

    void on_time(Pc& pc) override { pc.next_sync_ns = UINT64_MAX; }
    void on_wait(Pc& pc, Wait w) override;
    void need_key(Pc& pc) override;

  private:
    uint64_t idle_sum_ns_ = 0; // with by_polls, keyless polls since the last group came
    void deliver(Pc& pc);
    void deliver_group(Pc& pc);
};

} // namespace plat
