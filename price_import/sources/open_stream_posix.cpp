/*
 * Returns stdin for "-", else opens the path for binary reading with fopen.
 */
#include "price_import/sources/open_stream.h"

namespace price_list {

std::FILE* OpenStream(const std::string& path) {
  return path == "-" ? stdin : std::fopen(path.c_str(), "rbe");
}

}  // namespace price_list
