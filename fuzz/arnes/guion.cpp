// The headless front-end's key script parser.
#include <algorithm>
#include <string>

#include "fuzz/arnes/arnes.hpp"
#include "platform/headless/keyscript.hpp"

namespace arnes {

namespace {

// Valid UTF-8 without control characters: what a message may show on a terminal.
bool imprimible(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80             ? 1
                        : (b & 0xE0) == 0xC0 ? 2
                        : (b & 0xF0) == 0xE0 ? 3
                        : (b & 0xF8) == 0xF0 ? 4
                                             : 0;
        // The length test comes first so that the loop below cannot read past the end; a stray
        // continuation byte such as 0x80 has n = 0 and fails here.
        if (n == 0 || i + n > s.size() || b < 0x20 || b == 0x7F) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Equal times are allowed, only a step back is an error. After the loop t is the last key's time,
// so one comparison with end_ns covers every key.
std::string revisar(const plat::KeyScript& k) {
    uint64_t t = 0;
    for (const auto& e : k.keys) {
        if (e.t_ns < t) return "key times go back";
        t = e.t_ns;
        if (e.key > (plat::kExtended | 0xFF)) return "key code " + std::to_string(e.key);
    }
    if (t > k.end_ns) return "a key after the script's end";
    if (k.end_ns > plat::kMaxScriptNs) return "script longer than its limit";
    if (!std::is_sorted(k.snaps.begin(), k.snaps.end())) return "snapshot times go back";
    // The order was checked just above, so the last snapshot is also the latest.
    if (!k.snaps.empty() && k.snaps.back() > k.end_ns) return "a snapshot after the end";
    if (k.speed && (*k.speed < plat::kMinSpeed || *k.speed > plat::kMaxSpeed))
        return "speed " + std::to_string(*k.speed);
    return "";
}

} // namespace

// Rejected text must give a sound error message; accepted text must give a consistent script,
// which is then parsed again behind a short wait and compared with the first result.
std::string guion(Entrada data) {
    const std::string texto(reinterpret_cast<const char*>(data.data()), data.size());
    plat::KeyScript k;
    auto error = plat::parse_key_script(texto, k);
    if (error) {
        const auto lineas = std::count(texto.begin(), texto.end(), '\n');
        if (error->line < 1 || error->line > lineas + 1)
            return "error on line " + std::to_string(error->line);
        if (texto.find(error->token) == std::string::npos) return "error token not in the text";
        const std::string m = error->message();
        if (!imprimible(m)) return "error message not printable: " + m;
        if (m.size() > error->reason.size() + 4 * 60 + 8) return "error message too long";
        return "";
    }
    if (auto f = revisar(k); !f.empty()) return f;

    // A wait in front of the script moves every key and snapshot by that much.
    plat::KeyScript d;
    auto e2 = plat::parse_key_script("wait:1\n" + texto, d);
    if (e2) {
        // The added wait is 1 ms, or 1000000 ns. Failure is excused only when that pushes the end
        // past the limit: a script ending exactly 1000000 ns below it must still parse.
        if (k.end_ns + 1000000 <= plat::kMaxScriptNs)
            return "a leading wait made the script fail: " + e2->message();
        return "";
    }
    // Equal sizes are needed before the loops below index d with k's positions.
    if (d.keys.size() != k.keys.size() || d.snaps.size() != k.snaps.size())
        return "a leading wait changed the keys";
    for (std::size_t i = 0; i < k.keys.size(); ++i)
        if (d.keys[i].key != k.keys[i].key || d.keys[i].t_ns != k.keys[i].t_ns + 1000000)
            return "a leading wait did not move key " + std::to_string(i);
    for (std::size_t i = 0; i < k.snaps.size(); ++i)
        if (d.snaps[i] != k.snaps[i] + 1000000) return "a leading wait did not move a snapshot";
    if (d.end_ns != k.end_ns + 1000000) return "a leading wait did not move the end";
    if (d.seed != k.seed || d.speed != k.speed) return "a leading wait changed seed or speed";
    return "";
}

} // namespace arnes
