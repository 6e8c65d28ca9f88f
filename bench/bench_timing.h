#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// The median of some figures (the upper one of an even count).
double Median(std::vector<double> times);

// The median wall time of `repeats` runs of `work`, in milliseconds.
double MedianMs(int repeats, const std::function<void()>& work);

// Wall time of one run, in milliseconds.
double OnceMs(const std::function<void()>& work);

// Ours and the reference it is compared with, each the median of its runs.
struct SideBySide {
  double ours;
  double reference;
};
// `ours` and `reference` run in turns, `repeats` times each, the reference
// timed between ours: a machine busy meanwhile slows both alike. `after`
// (when given) runs after each run of either, untimed.
SideBySide SideBySideMs(int repeats, const std::function<void()>& ours,
                        const std::function<void()>& reference,
                        const std::function<void()>& after = {});

}  // namespace bench
