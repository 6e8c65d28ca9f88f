#pragma once

#include <stdexcept>
#include <string>

namespace toolkit {

// A failing toolkit or engine call raises one of these. It carries the
// error's number and its description, the two things every error report
// shows. Callers that do not trap it let it reach the event dispatcher,
// which shows the standard error report.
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

// The toolkit's own error numbers.
inline constexpr long kErrInvalidProcedureCall = 5;    // e.g. SetFocus on a disabled control
inline constexpr long kErrInternal = 51;               // anything unexpected: never a crash
inline constexpr long kErrInvalidPropertyValue = 380;  // e.g. a negative column width
inline constexpr long kErrIndexOutOfBounds = 35600;    // a list position that is not there

}  // namespace toolkit
