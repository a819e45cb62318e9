// Figures the front-end benchmarks print alike: a latency's median and 90th percentile, and
// how far the keys of a record lie from the moments they were sent.
#pragma once
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace pace {

inline void print_latency(std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf("key_latency_median %.2f ms\n", ms[ms.size() / 2]);
    std::printf("key_latency_p90 %.2f ms\n", ms[std::min(ms.size() - 1, ms.size() * 9 / 10)]);
    std::printf("key_latency_max %.2f ms\n", ms.back());
}

// The emulated millisecond of each key of a key script written by --record, in order.
inline std::vector<double> record_times(const std::string& path) {
    std::vector<double> t;
    std::ifstream in(path);
    std::string line;
    double ms = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("seed:", 0) == 0 ||
            line.rfind("speed:", 0) == 0)
            continue;
        if (line.rfind("wait:", 0) == 0) {
            ms += std::stod(line.substr(5));
            if (line.find(' ') == std::string::npos) continue;
        }
        t.push_back(ms);
    }
    return t;
}

// Keys sent at sent[i] (seconds) whose record says rec[i] (ms): the spread of the offsets
// between the two, over the keys from `first` on (those sent while the program polls).
inline void print_spread(const std::vector<double>& sent, const std::vector<double>& rec,
                         std::size_t first, std::size_t count) {
    if (rec.size() < first + count || sent.size() < first + count) {
        std::printf("stamp_spread none (%zu keys recorded, %zu sent)\n", rec.size(), sent.size());
        return;
    }
    double lo = 1e18, hi = -1e18;
    for (std::size_t i = first; i < first + count; ++i) {
        double o = rec[i] - sent[i] * 1000;
        lo = std::min(lo, o), hi = std::max(hi, o);
    }
    std::printf("stamp_spread %.2f ms (over %zu keys)\n", hi - lo, count);
}

} // namespace pace
