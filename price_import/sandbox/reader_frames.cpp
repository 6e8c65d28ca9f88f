/*
 * Decodes the child's bytes into frames, refilling its buffer through fill_ only when it is used
 * up. Every size read from the bytes is bounded before anything is allocated: cell counts by
 * kMaxFrameCells, texts by max_text_bytes_, and state bytes to 0–3. An unknown tag or bytes ending
 * mid-frame raise MalformedFrame.
 */
#include "price_import/sandbox/reader_frames.h"

#include <algorithm>
#include <cstring>

namespace price_list {

FrameDecoder::Kind FrameDecoder::Next(ReaderRecord& record, std::uint32_t& total,
                                      std::string& text) {
  switch (ReadByte()) {
    case kFrameTotal:
      total = ReadU32();
      return Kind::kTotal;
    case kFrameNote:
      ReadText(text);
      return Kind::kNote;
    case kFrameRecord: {
      record.number = ReadU32();
      const std::uint32_t count = ReadU32();
      // Checked before the resize, so a false count never allocates past the limit.
      if (count > kMaxFrameCells) throw MalformedFrame();
      record.cells.resize(count);
      for (ReaderCell& cell : record.cells) {
        const char state = ReadByte();
        // A plain char may be signed, so both ends are checked.
        if (state < 0 || state > 3) throw MalformedFrame();
        cell.state = static_cast<ReaderCell::State>(state);
        ReadText(cell.text);
        // Only priced cells carry a second text, as FrameWriter::Record writes them.
        if (cell.state == ReaderCell::State::kPriced) ReadText(cell.price);
      }
      return Kind::kRecord;
    }
    case kFrameError:
      ReadText(text);
      return Kind::kError;
    case kFrameDone:
      return Kind::kDone;
    default:
      throw MalformedFrame();
  }
}

// Frames are taken from the buffer, not a read each.
void FrameDecoder::ReadExact(char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    if (in_at_ >= in_.size()) {
      fill_(in_);
      in_at_ = 0;
      // An empty fill means the stream ended in the middle of a frame.
      if (in_.empty()) throw MalformedFrame();
    }
    // Copies what the buffer holds, up to what is still wanted, so a number may span two fills.
    const std::size_t here = std::min(size - done, in_.size() - in_at_);
    std::memcpy(into + done, in_.data() + in_at_, here);
    in_at_ += here;
    done += here;
  }
}

char FrameDecoder::ReadByte() {
  char b = 0;
  ReadExact(&b, 1);
  return b;
}

std::uint32_t FrameDecoder::ReadU32() {
  std::uint32_t v = 0;
  ReadExact(reinterpret_cast<char*>(&v), sizeof v);
  return v;
}

// Into the string that held the last record's text: a record's cells keep
// their room from one record to the next.
void FrameDecoder::ReadText(std::string& text) {
  const std::uint32_t size = ReadU32();
  // Checked before the resize, for the same reason as the cell count.
  if (size > max_text_bytes_) throw MalformedFrame();
  text.resize(size);
  ReadExact(text.data(), size);
}

}  // namespace price_list
