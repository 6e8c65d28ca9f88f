// Work in two halves at once: both halves run, each exactly once, at the
// same time; a failure in either is raised by the caller once both ended.
// (Run under ThreadSanitizer by make test-tsan.)
#include "base/two_halves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(TwoHalves, EveryItemIsDoneOnceAndTheHalvesMeet) {
  for (const std::size_t size : {0U, 1U, 2U, 3U, 1000U, 1001U}) {
    std::vector<int> done(size, 0);
    base::InTwoHalves(size, [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) ++done[i];
    });
    EXPECT_EQ(std::accumulate(done.begin(), done.end(), 0), static_cast<int>(size)) << size;
    for (const int d : done) EXPECT_EQ(d, 1);
  }
  // They run at the same time: each waits until it sees the other begun.
  std::atomic<int> begun = 0;
  const auto meet = [&] {
    ++begun;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (begun.load() < 2 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_EQ(begun.load(), 2);
  };
  base::BothAtOnce(meet, meet);
}

TEST(TwoHalves, AFailureInEitherIsRaisedAfterBothEnded) {
  const struct {
    const char* name;
    bool first_fails;
    bool second_fails;
    const char* raised;
  } cases[] = {
      {"the first", true, false, "first"},
      {"the second", false, true, "second"},
      {"both: the first's", true, true, "first"},
  };
  for (const auto& c : cases) {
    std::atomic<bool> second_ended = false;
    try {
      base::BothAtOnce(
          [&] {
            if (c.first_fails) throw std::runtime_error("first");
          },
          [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            second_ended = true;
            if (c.second_fails) throw std::runtime_error("second");
          });
      ADD_FAILURE() << c.name << ": nothing raised";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.raised) << c.name;
    }
    EXPECT_TRUE(second_ended.load()) << c.name << ": returned before the second half ended";
  }
}

}  // namespace
