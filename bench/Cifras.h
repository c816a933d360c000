#pragma once

// What the benchmarks that time other programs share: a monotonic clock and the median of runs.

#include <algorithm>
#include <ctime>
#include <vector>

namespace banco
{

/// Seconds on the monotonic clock.
inline double ahora()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

/// The median of `v`; 0 when it is empty.
inline double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 == 1 ? v[m] : (v[m - 1] + v[m]) / 2;
}

} // namespace banco
