// The text-encoding conversion of a source on any bytes and any of the
// encodings a user names: it never crashes, and what it gives is UTF-8
// throughout, or it raises a SourceError.
//
// Input: one byte choosing the encoding, then the source's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "price_import/sources/source_error.h"
#include "price_import/sources/text/text_encoding.h"
#include "text/text_fold.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kEncodings[] = {"",           "utf-8",      "UTF-8",  "windows-1252",
                                           "utf-16",     "iso-8859-1", "cp1252", "utf-16le",
                                           "no-such-one"};
  const std::string encoding = kEncodings[data[0] % std::size(kEncodings)];
  std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    const std::string text = price_list::ToUtf8(std::move(bytes), encoding);
    for (std::size_t i = 0; i < text.size();) {
      const text::Utf8Char c = text::DecodeUtf8(text, i);
      // A byte that starts no well-formed sequence decodes as 0xDC00 + it.
      if (c.code_point >= text::kInvalidByteBase && c.code_point < text::kInvalidByteBase + 0x100 &&
          c.length == 1) {
        std::abort();
      }
      i += c.length;
    }
  } catch (const price_list::SourceError&) {
  }
  return 0;
}
