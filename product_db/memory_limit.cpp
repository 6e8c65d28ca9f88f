#include <atomic>

#include "product_db/platform_file.h"

namespace product_db::platform {

namespace {

// What the system leaves the program to take (platform_*.cpp), or for a
// test, the limit it set (all bits set: none).
constexpr std::uint64_t kNoTestLimit = ~std::uint64_t{0};
std::atomic<std::uint64_t> g_test_limit{kNoTestLimit};
constexpr std::uint64_t kRoomForTheSystem = std::uint64_t{256} << 20U;

}  // namespace

bool MayTake(std::uint64_t bytes) {
  const std::uint64_t test_limit = g_test_limit.load();
  if (test_limit != kNoTestLimit) return bytes <= test_limit;
  const std::optional<std::uint64_t> left = MemoryLeftForPrograms();
  return !left || (*left > kRoomForTheSystem && bytes <= *left - kRoomForTheSystem);
}

void SetMemoryLimitForTests(std::optional<std::uint64_t> bytes) {
  g_test_limit.store(bytes.value_or(kNoTestLimit));
}

}  // namespace product_db::platform
