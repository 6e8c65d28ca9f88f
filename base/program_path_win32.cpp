// clang-format off
#include <windows.h>
// clang-format on

#include <string>

#include "base/program_path.h"

namespace base {

std::filesystem::path ProgramFile() {
  std::wstring module(MAX_PATH, L'\0');
  // A buffer that is too small comes back filled to its size, so a length equal to the size means
  // trying again with twice the room.
  while (true) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    // Zero means the call failed.
    if (length == 0) return {};
    if (length < module.size()) {
      module.resize(length);
      return module;
    }
    module.resize(module.size() * 2);
  }
}

}  // namespace base
