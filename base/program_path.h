#pragma once

#include <filesystem>

// The running program's own file, as the system knows it (the .exe on
// Windows, /proc/self/exe on Linux): where the window finds its price list
// beside it, the import its default target, and the import's reader child
// the program to start again. Empty when the system cannot say.
namespace base {

std::filesystem::path ProgramFile();

}  // namespace base
