#pragma once

#include <stdexcept>
#include <string>

namespace base {

// A failing toolkit or engine call raises one of these. It carries the
// error's number and its description, the two things every error report
// shows. Callers that do not trap it let it reach the event dispatcher,
// which shows the standard error report. The numbers are each layer's own
// (toolkit/toolkit_errors.h, product_db/engine_errors.h).
class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(long number, std::string description)
      : std::runtime_error(description), number_(number), description_(std::move(description)) {}

  long Number() const { return number_; }
  const std::string& Description() const { return description_; }

 private:
  long number_;
  std::string description_;
};

}  // namespace base
