// The parent's decoding of a reader child's pipe on any bytes, arriving in
// pieces of any size: it never crashes, never takes more memory than a
// frame may hold, and ends in a frame or MalformedFrame. An error frame's
// text is taken apart into its message and question, which says again what
// it was read from.
//
// Input: one byte choosing the size of the pieces, then the bytes sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "price_import/sandbox/reader_frames.h"
#include "price_import/sources/source_error.h"

namespace {
constexpr std::size_t kMaxText = 4096;
// The bytes ran out: what the parent meets as a child that died.
struct Ended {};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string sent(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t at = 0;
  price_list::FrameDecoder frames(kMaxText, [&](std::string& buffer) {
    if (at >= sent.size()) throw Ended();
    buffer = sent.substr(at, piece);
    at += buffer.size();
  });
  try {
    price_list::ReaderRecord record;
    std::uint32_t total = 0;
    std::string text;
    while (true) {
      const auto kind = frames.Next(record, total, text);
      if (kind == price_list::FrameDecoder::Kind::kDone) break;
      if (kind == price_list::FrameDecoder::Kind::kError) {
        // Whatever the text, once read it is written and read back the same.
        const std::string once = price_list::Serialized(price_list::Deserialized(text, ""));
        if (price_list::Serialized(price_list::Deserialized(once, "")) != once) std::abort();
      }
    }
  } catch (const price_list::MalformedFrame&) {
  } catch (const Ended&) {
  }
  return 0;
}
