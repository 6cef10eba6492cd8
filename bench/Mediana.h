#pragma once
// The figure a benchmark reports from its turns: the middle one, which a
// turn the shared machine slowed on one side alone does not move.
#include <algorithm>
#include <vector>

namespace nuv::bench {

// The middle value (the mean of the two middle ones for an even count).
inline double mediana(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

} // namespace nuv::bench
