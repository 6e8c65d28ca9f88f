#pragma once

#include <cstddef>
#include <exception>
#include <thread>
#include <utility>

// Work done in two halves at the same time, on two cores: the first here,
// the second on a thread of its own, both ended before it returns. Used
// where a large list is read, sorted, searched or copied in two halves.
namespace base {

// Runs `first()` here while `second()` runs on a thread of its own, and
// waits for both. What either raises is raised here once both have ended
// (the first's when both raise): nothing is left running.
template <class First, class Second>
void BothAtOnce(First&& first, Second&& second) {
  std::exception_ptr failure;
  std::thread other([&] {
    try {
      std::forward<Second>(second)();
    } catch (...) {
      failure = std::current_exception();
    }
  });
  try {
    std::forward<First>(first)();
  } catch (...) {
    other.join();
    throw;
  }
  other.join();
  if (failure) std::rethrow_exception(failure);
}

// `work(from, to)` over [0, size) in two halves at once: [0, size / 2)
// here, [size / 2, size) on a thread of its own.
template <class Work>
void InTwoHalves(std::size_t size, Work&& work) {
  const std::size_t half = size / 2;
  BothAtOnce([&] { work(std::size_t{0}, half); }, [&] { work(half, size); });
}

}  // namespace base
