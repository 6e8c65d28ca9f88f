/*
 * The child's FrameWriter appends frames to buffer_ and sends them once more than 64 KiB is
 * waiting, or at once for a note, an error or done. RunReader turns any exception from the reader
 * into one error frame and status 2. On the parent's side, ReaderProcess::Next pulls frames until
 * it gets a record, skipping totals and keeping the last note.
 */
#include "price_import/sandbox/reader_process.h"

#include <new>

#include "price_import/sources/source_error.h"

// What both systems' reader processes share: the frames' writing and
// reading, and the child's run of its reader.
namespace price_list {

namespace {

constexpr std::size_t kWriteBufferBytes = std::size_t{64} * 1024;  // frames sent in pieces of this

}  // namespace

// Frames as reader_frames.h lays them out.
void FrameWriter::U32(std::uint32_t v) {
  buffer_.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void FrameWriter::Text(std::string_view t) {
  U32(static_cast<std::uint32_t>(t.size()));
  buffer_.append(t);
}

void FrameWriter::FlushIfFull() {
  // Strictly more than the size, so a buffer holding exactly 64 KiB waits for the next record.
  if (buffer_.size() > kWriteBufferBytes) Flush();
}

void FrameWriter::Total(std::uint32_t records) {
  Byte(kFrameTotal);
  U32(records);
}

void FrameWriter::Note(std::string_view text) {
  Byte(kFrameNote);
  Text(text);
  // Notes are sent at once, without waiting for the buffer to fill.
  Flush();
}

void FrameWriter::Record(const ReaderRecord& record) {
  Byte(kFrameRecord);
  U32(record.number);
  U32(static_cast<std::uint32_t>(record.cells.size()));
  for (const ReaderCell& cell : record.cells) {
    Byte(static_cast<char>(cell.state));
    Text(cell.text);
    if (cell.state == ReaderCell::State::kPriced) Text(cell.price);
  }
  FlushIfFull();
}

int RunReader(const std::string& what, const ReadFunction& read, FrameWriter& out) {
  std::string error;
  try {
    read(out);
  } catch (const SourceError& e) {
    // Serialized so that the parent's Deserialized can raise the same refusal.
    error = Serialized(e);
  } catch (const std::bad_alloc&) {
    error = "it needs more memory than the reader may use (is it damaged?)";
  } catch (const std::exception& e) {
    // `what` names the kind of file expected in the "damaged or not" message.
    error = std::string("it is damaged or not ") + what + " (" + e.what() + ")";
  }
  if (!error.empty()) {
    out.Byte(kFrameError);
    out.Text(error);
    out.Flush();
    // Status 2 follows an error frame; 0 follows the done frame.
    return 2;
  }
  out.Byte(kFrameDone);
  out.Flush();
  return 0;
}

void ReaderProcess::StoppedBySystem() {
  throw SourceError(
      "cannot read this file: the reader was stopped by the system (out of memory?), not by "
      "anything in the file. Close other programs and import it again");
}

bool ReaderProcess::Next(ReaderRecord& record) {
  if (done_) return false;
  try {
    while (true) {
      std::string text;
      switch (frames_.Next(record, total_, text)) {
        case FrameDecoder::Kind::kTotal:
          // The decoder has already stored the count in total_.
          break;
        case FrameDecoder::Kind::kNote:
          note_ = std::move(text);
          break;
        case FrameDecoder::Kind::kRecord:
          return true;
        case FrameDecoder::Kind::kError:
          Stop();
          // The child is stopped before the error is raised.
          throw Deserialized(text, "cannot read this file: ");
        case FrameDecoder::Kind::kDone: {
          // Set first, so later calls return false; a nonzero status from the child after done
          // still fails.
          done_ = true;
          const int status = Stop(false);
          if (status != 0) Fail(status);
          return false;
        }
      }
    }
  } catch (const MalformedFrame&) {
    // Bytes that are no frame: the child is stopped and Fail is given its status.
    Fail(Stop());
  }
}

}  // namespace price_list
