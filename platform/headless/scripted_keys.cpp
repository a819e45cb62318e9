/*
 * Feeds scripted keys into the PC's key buffer and fires marks as emulated time passes. serve
 * handles waits and need_key an empty buffer; both deliver due keys, pass due marks and then let
 * schedule set the next due time. With by_polls set, key times and the idle limit count empty
 * polls instead of nanoseconds.
 */
#include "platform/headless/scripted_keys.hpp"

#include <algorithm>
#include <utility>

namespace plat {

namespace {

// Does nothing for a time already past, where the unsigned difference would wrap.
void advance_to(Pc& pc, uint64_t t) {
    if (t > pc.now_ns) pc.advance(t - pc.now_ns);
}

} // namespace

// Replaces the keys during a run; the marks and end_ns stay as they are.
void ScriptedKeys::load(Pc& pc, std::vector<ScriptKey> ks) {
    pc.flush_keys();
    keys = std::move(ks);
    next = 0;
    idle_sum_ns_ = 0;
    set_due(0);
    spent_ = false;
}

// A key that push_key refuses stays next and is tried again at a later call.
void ScriptedKeys::deliver(Pc& pc) {
    const uint64_t now = pc.now_ns;
    if (one_at_a_time) {
        if (next < keys.size() && keys[next].t_ns <= now && !pc.key_waiting() &&
            pc.push_key(keys[next].key))
            ++next;
        return;
    }
    while (next < keys.size() && keys[next].t_ns <= now && pc.push_key(keys[next].key)) ++next;
}

void ScriptedKeys::pass_marks(Pc& pc) {
    while (next_mark < marks.size() && marks[next_mark] <= pc.now_ns) {
        // Moved on before the callback, so a callback that leads back here does not meet the same
        // mark again.
        ++next_mark;
        if (at_mark) at_mark(pc);
    }
}

// Works out when a wait next has something to do; true once the script is spent.
bool ScriptedKeys::schedule(const Pc& pc) {
    const bool keys_left = next < keys.size(), marks_left = next_mark < marks.size();
    if (!keys_left && !marks_left && pc.now_ns >= end_ns) {
        set_due(0);
        return true;
    }
    uint64_t due = keys_left ? keys[next].t_ns : end_ns; // held back: at or before now
    if (marks_left) due = std::min(due, marks[next_mark]);
    set_due(due);
    return false;
}

void ScriptedKeys::serve(Pc& pc, Wait w) {
    if (by_polls) {
        wait_by_polls(pc, w);
        return;
    }
    if (!at_read_only) deliver(pc);
    pass_marks(pc);
    if (at_wait) at_wait(pc, w);
    spent_ = schedule(pc);
    if (spent_) count_idle(pc, w);
}

void ScriptedKeys::idle_end() const {
    throw RunEnd{idle_code};
}

// Needs a key left in the script. Keys with time 0 belong to the group of the key before them.
void ScriptedKeys::deliver_group(Pc& pc) {
    pc.push_key(keys[next++].key);
    while (next < keys.size() && keys[next].t_ns == 0) pc.push_key(keys[next++].key);
    idle_sum_ns_ = 0;
}

void ScriptedKeys::wait_by_polls(Pc& pc, Wait w) {
    if (w == Wait::KeyPoll && !pc.key_waiting()) {
        // With a next key time of 3, the third empty poll delivers the group and the count starts
        // again.
        ++idle_sum_ns_;
        if (next < keys.size()) {
            if (idle_sum_ns_ >= keys[next].t_ns) deliver_group(pc);
        } else if (idle_sum_ns_ > idle_ns) {
            throw RunEnd{idle_code};
        }
    }
    if (at_wait) at_wait(pc, w);
}

void ScriptedKeys::need_key(Pc& pc) {
    if (by_polls) {
        if (next == keys.size()) throw RunEnd{end_code};
        deliver_group(pc);
        return;
    }
    if (jump) {
        // The buffer is empty and nothing is due now: the marks before the next key, each at
        // its own time, then the key, or the script's end.
        while (next_mark < marks.size() &&
               (next == keys.size() || marks[next_mark] < keys[next].t_ns)) {
            // Strictly earlier marks are handled in this loop; one at the key's own time is passed
            // below, after the key is delivered.
            advance_to(pc, marks[next_mark]);
            deliver(pc);
            pass_marks(pc);
        }
        advance_to(pc, next < keys.size() ? keys[next].t_ns : end_ns);
    }
    deliver(pc);
    pass_marks(pc);
    spent_ = schedule(pc);
    // Returning with an empty buffer would break the promise to the caller, so the run ends
    // instead.
    if (!pc.key_waiting()) throw RunEnd{end_code};
}

} // namespace plat
