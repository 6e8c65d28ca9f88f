/*
 * Times callables on the steady clock in milliseconds and reduces repeated runs to their median.
 * SideBySideMs alternates ours and the reference within each round and calls the optional after
 * hook, untimed, after each single run.
 */
#include "bench/bench_timing.h"

#include <algorithm>
#include <utility>

namespace bench {

double OnceMs(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  // The times are sorted ascending and index size / 2 is taken: 1, 2, 3, 4 gives 3. At least one
  // time is needed.
  return times[times.size() / 2];
}

SideBySide SideBySideMs(int repeats, const std::function<void()>& ours,
                        const std::function<void()>& reference,
                        const std::function<void()>& after) {
  std::vector<double> our_times;
  std::vector<double> reference_times;
  for (int i = 0; i < repeats; ++i) {
    our_times.push_back(OnceMs(ours));
    if (after) after();
    reference_times.push_back(OnceMs(reference));
    if (after) after();
  }
  return {Median(our_times), Median(reference_times)};
}

double MedianMs(int repeats, const std::function<void()>& work) {
  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(repeats));
  for (int i = 0; i < repeats; ++i) times.push_back(OnceMs(work));
  return Median(std::move(times));
}

}  // namespace bench
