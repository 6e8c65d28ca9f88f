#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// The median wall time of `repeats` runs of `work`, in milliseconds.
double MedianMs(int repeats, const std::function<void()>& work);

// Wall time of one run, in milliseconds.
double OnceMs(const std::function<void()>& work);

}  // namespace bench
