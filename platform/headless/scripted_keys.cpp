#include "platform/headless/scripted_keys.hpp"

#include <utility>

namespace plat {

void ScriptedKeys::load(Pc& pc, std::vector<ScriptKey> ks) {
    pc.flush_keys();
    keys = std::move(ks);
    next = 0;
    idle_sum_ns_ = 0;
}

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

void ScriptedKeys::deliver_group(Pc& pc) {
    pc.push_key(keys[next++].key);
    while (next < keys.size() && keys[next].t_ns == 0) pc.push_key(keys[next++].key);
    idle_sum_ns_ = 0;
}

void ScriptedKeys::on_wait(Pc& pc, Wait w) {
    if (by_polls) {
        if (w == Wait::KeyPoll && !pc.key_waiting()) {
            ++idle_sum_ns_;
            if (next < keys.size()) {
                if (idle_sum_ns_ >= keys[next].t_ns) deliver_group(pc);
            } else if (idle_sum_ns_ > idle_ns) {
                throw RunEnd{idle_code};
            }
        }
        if (at_wait) at_wait(pc, w);
        return;
    }
    if (!at_read_only) deliver(pc);
    if (at_wait) at_wait(pc, w);
    if (w != Wait::KeyPoll || next < keys.size()) return;
    if (pc.key_waiting()) {
        idle_sum_ns_ = 0;
        return;
    }
    idle_sum_ns_ += pc.cost_ns[static_cast<int>(Call::KeyPressed)];
    if (idle_sum_ns_ >= idle_ns || pc.now_ns > deadline_ns) throw RunEnd{idle_code};
}

void ScriptedKeys::need_key(Pc& pc) {
    if (by_polls) {
        if (next == keys.size()) throw RunEnd{end_code};
        deliver_group(pc);
        return;
    }
    if (jump && next < keys.size() && keys[next].t_ns > pc.now_ns)
        pc.advance(keys[next].t_ns - pc.now_ns);
    deliver(pc);
    if (!pc.key_waiting()) throw RunEnd{end_code};
}

} // namespace plat
