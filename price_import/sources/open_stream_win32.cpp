#include <fcntl.h>
#include <io.h>

#include "price_import/sources/open_stream.h"
#include "toolkit/utf8_path.h"

namespace price_list {

std::FILE* OpenStream(const std::string& path) {
  if (path == "-") {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    return stdin;
  }
  return ::_wfopen(toolkit::Utf8Path(path).c_str(), L"rb");
}

}  // namespace price_list
