#include "bench/bench_timing.h"

#include <algorithm>

namespace bench {

double OnceMs(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double MedianMs(int repeats, const std::function<void()>& work) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(repeats));
  for (int i = 0; i < repeats; ++i) times.push_back(OnceMs(work));
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace bench
