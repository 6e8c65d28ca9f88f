/*
 * Reads the /proc/self/exe link; a failed read gives an empty path instead of an exception.
 */
#include <system_error>

#include "base/program_path.h"

namespace base {

std::filesystem::path ProgramFile() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self;
}

}  // namespace base
