#pragma once

#include "base/runtime_error.h"

// The toolkit's own error numbers, raised as base::RuntimeError.
namespace toolkit {

// The error type the toolkit raises, as its callers have always named it.
using base::RuntimeError;

inline constexpr long kErrInvalidProcedureCall = 5;    // e.g. SetFocus on a disabled control
inline constexpr long kErrInternal = 51;               // anything unexpected: never a crash
inline constexpr long kErrInvalidPropertyValue = 380;  // e.g. a negative column width
inline constexpr long kErrIndexOutOfBounds = 35600;    // a list position that is not there

}  // namespace toolkit
