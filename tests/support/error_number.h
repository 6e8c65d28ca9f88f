#pragma once

#include <functional>

#include "base/runtime_error.h"

namespace test_support {

// The number of the RuntimeError `action` raises; 0 when it raises none.
inline long ErrorNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const base::RuntimeError& error) {
    return error.Number();
  }
  return 0;
}

}  // namespace test_support
