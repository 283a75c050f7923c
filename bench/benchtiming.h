#pragma once
// What the benchmarks that start programs share: a monotonic clock and the median of a sample.
#include <algorithm>
#include <ctime>
#include <vector>

// Seconds on the monotonic clock.
inline double now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
