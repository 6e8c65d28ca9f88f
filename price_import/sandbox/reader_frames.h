#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "price_import/sources/reader_record.h"

// What a reader child sends its parent through the pipe, one frame after
// another: 'N' a record count; 'S' a note; 'R' a record (its number, its cell
// count, each cell a state byte and a text); 'E' an error text; 'D' done.
// Numbers are 32 bits in the machine's order (parent and child are one
// program); a text is its length, then its bytes.
namespace price_list {

inline constexpr char kFrameTotal = 'N';
inline constexpr char kFrameNote = 'S';
inline constexpr char kFrameRecord = 'R';
inline constexpr char kFrameError = 'E';
inline constexpr char kFrameDone = 'D';
// More cells than any source has columns: a record claiming more is no record.
inline constexpr std::uint32_t kMaxFrameCells = 65536;

// Bytes that are no frame: a child gone wrong (or a hostile one).
class MalformedFrame : public std::runtime_error {
 public:
  MalformedFrame() : std::runtime_error("not a reader frame") {}
};

// The parent's side: frames taken from the bytes the child sends. Nothing
// the bytes say makes it allocate more than a frame may hold.
class FrameDecoder {
 public:
  enum class Kind { kTotal, kNote, kRecord, kError, kDone };

  // `fill` replaces its buffer with the next bytes the child sent (at least
  // one), or raises; `max_text_bytes` is the longest text a frame may carry.
  FrameDecoder(std::size_t max_text_bytes, std::function<void(std::string&)> fill)
      : max_text_bytes_(max_text_bytes), fill_(std::move(fill)) {}

  // The next frame: kTotal sets `total`, kNote and kError set `text`,
  // kRecord fills `record`. Raises MalformedFrame.
  Kind Next(ReaderRecord& record, std::uint32_t& total, std::string& text);

 private:
  void ReadExact(char* into, std::size_t size);
  char ReadByte();
  std::uint32_t ReadU32();
  void ReadText(std::string& text);

  std::size_t max_text_bytes_;
  std::function<void(std::string&)> fill_;
  std::string in_;  // sent and not yet taken
  std::size_t in_at_ = 0;
};

}  // namespace price_list
