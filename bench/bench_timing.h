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

// Peak resident memory of this process so far, in MiB.
double PeakRssMiB();

// Runs a shell command, returns its standard output.
std::string Shell(const std::string& command);

}  // namespace bench
