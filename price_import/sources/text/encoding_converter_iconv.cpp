/*
 * Converts bytes in a named encoding to UTF-8 with iconv. The output buffer grows on demand, and a
 * failure is reported at its byte with BytePlace.
 */
#include <iconv.h>

#include <cerrno>

#include "price_import/sources/source_error.h"
#include "price_import/sources/text/encoding_converter.h"

namespace price_list {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

std::string ConvertToUtf8(std::string_view bytes, const std::string& encoding) {
  const iconv_t converter = ::iconv_open("UTF-8", encoding.c_str());
  // iconv's own failure value: (iconv_t)-1.
  if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr)
    throw SourceError("unknown encoding '" + encoding +
                      "': use utf-8, utf-16, windows-1252, iso-8859-1 or another name iconv "
                      "knows (iconv -l lists them)");
  }
  // Starts at twice the input plus 16. On E2BIG the buffer doubles and out is rebuilt from the
  // offset already written, since resize may move the data.
  std::string text(bytes.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char* out = text.data();
  std::size_t out_left = text.size();
  while (in_left > 0) {
    if (::iconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1))
      continue;
    if (errno == E2BIG) {
      const std::size_t used = text.size() - out_left;
      text.resize(text.size() * 2);
      out = text.data() + used;
      out_left = text.size() - used;
      continue;
    }
    // iconv has moved in past everything it converted. With 10 bytes and 3 left, at is 7, shown as
    // byte 8.
    const std::size_t at = bytes.size() - in_left;
    ::iconv_close(converter);
    throw SourceError(BytePlace(bytes, at, 0) + ": not " + encoding +
                      " text (or cut short): say which encoding the file has with --encoding");
  }
  ::iconv_close(converter);
  // Drops the unused room at the end.
  text.resize(text.size() - out_left);
  if (std::string_view(text).starts_with(kUtf8Mark)) text.erase(0, kUtf8Mark.size());
  return text;
}

}  // namespace price_list
