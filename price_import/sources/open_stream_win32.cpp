/*
 * For "-" returns stdin switched to binary mode; otherwise opens the UTF-8 path through its
 * wide-character form.
 */
#include <fcntl.h>
#include <io.h>

#include "base/utf8_path.h"
#include "price_import/sources/open_stream.h"

namespace price_list {

std::FILE* OpenStream(const std::string& path) {
  if (path == "-") {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    return stdin;
  }
  return ::_wfopen(base::Utf8Path(path).c_str(), L"rb");
}

}  // namespace price_list
