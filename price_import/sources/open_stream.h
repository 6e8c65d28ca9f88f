#pragma once

#include <cstdio>
#include <string>

namespace price_list {

// A source that is no regular file (standard input for "-", a pipe, a
// device), opened to be read once from its start, in binary; nullptr when it
// cannot be opened. Standard input is not closed by fclose's caller. One file
// per system: open_stream_posix.cpp, open_stream_win32.cpp.
std::FILE* OpenStream(const std::string& path);

}  // namespace price_list
