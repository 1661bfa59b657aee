#pragma once
// p50, p99 and the largest of a set of latencies in ms, as the measuring tools print them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Figures {
    double p50 = 0, p99 = 0, worst = 0;
};

// 50th and 99th percentile (nearest rank) and the largest of the samples.
inline Figures figures(std::vector<double> samples) {
    Figures f;
    if (samples.empty()) return f;
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    auto rank = [&](double q) {
        const auto r = static_cast<std::size_t>(std::ceil(q * static_cast<double>(n)));
        return samples[std::clamp<std::size_t>(r, 1, n) - 1];
    };
    f.p50 = rank(0.50);
    f.p99 = rank(0.99);
    f.worst = samples.back();
    return f;
}

inline std::string describe(const Figures& f) {
    char text[96];
    std::snprintf(text, sizeof text, "p50 %.3f ms, p99 %.3f ms, max %.3f ms", f.p50, f.p99, f.worst);
    return text;
}

}  // namespace bench
