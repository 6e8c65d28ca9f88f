/*
 * Walks the little-endian BIFF records of an Excel 5/95 or 97-2003 workbook stream and reads the
 * values inside them. Records hands out each record's type and a view of its body. Continues
 * gathers the CONTINUE bodies after a record so a Pieces can read a text spanning them as one byte
 * stream. Lengths and offsets that run past their bytes end in a call to Unreadable.
 */
#include "price_import/sources/spreadsheet/xls_records.h"

#include <algorithm>
#include <cstring>

#include "price_import/sources/source_error.h"
#include "price_import/sources/spreadsheet/sheet_reader.h"
#include "text/windows_1252.h"

namespace price_list::xls {

// Reads eight little-endian bytes and reinterprets their bits as a double through memcpy.
double Double(std::string_view b, std::size_t at) {
  if (at + 8 > b.size()) Unreadable("records");
  const std::uint64_t bits = Le64(b, at);
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool Records::Next(Record& record) {
  // Fewer than four header bytes left ends the walk quietly, but a body longer than what remains
  // throws. For example, at_ 10 with size 6 gives bytes 14 to 19 and leaves at_ at 20.
  if (at_ + 4 > stream_.size()) return false;
  record.type = Le16(stream_, at_);
  const std::uint32_t size = Le16(stream_, at_ + 2);
  if (at_ + 4 + size > stream_.size()) Unreadable("records");
  record.body = stream_.substr(at_ + 4, size);
  at_ += 4 + size;
  return true;
}

std::vector<std::string_view> Records::Continues() {
  std::vector<std::string_view> bodies;
  Record next{};
  std::size_t before = at_;
  while (Next(next) && next.type == kContinue) {
    bodies.push_back(next.body);
    before = at_;
  }
  // Rewinds to the first record that is not a CONTINUE, so the next call to Next returns it again.
  at_ = before;
  return bodies;
}

bool Pieces::AtEnd() {
  while (piece_ < bodies_.size() && at_ >= bodies_[piece_].size()) {
    ++piece_;
    at_ = 0;
  }
  return piece_ >= bodies_.size();
}

std::uint32_t Pieces::Byte() {
  Boundary();
  return static_cast<unsigned char>(bodies_[piece_][at_++]);
}

void Pieces::Skip(std::uint64_t bytes) {
  while (bytes > 0) {
    Boundary();
    // Boundary has already skipped spent bodies, so `here` is at least one and the loop always
    // advances.
    const std::size_t here = std::min<std::uint64_t>(bytes, bodies_[piece_].size() - at_);
    at_ += here;
    bytes -= here;
  }
}

std::string Pieces::UnicodeString(int count_bytes, bool rich_allowed) {
  const std::uint32_t count = count_bytes == 1 ? Byte() : Take16();
  const std::uint32_t flags = Byte();
  bool wide = (flags & 0x01U) != 0;
  // Bit 0 means 16-bit characters, bit 3 adds a two-byte run count, and bit 2 adds a four-byte
  // phonetic size; bits 3 and 2 are read only when `rich_allowed` is set.
  const std::uint32_t runs = rich_allowed && (flags & 0x08U) != 0 ? Take16() : 0;
  const std::uint32_t extra = rich_allowed && (flags & 0x04U) != 0 ? Take32() : 0;
  std::string text;
  for (std::uint32_t i = 0; i < count; ++i) {
    // A new record begins with its own width byte only between characters. For example, with three
    // 8-bit characters and two bytes left, the third is read after the next body's flag byte.
    if (at_ >= Current().size() && piece_ + 1 < bodies_.size()) {
      ++piece_;
      at_ = 0;
      wide = (Byte() & 0x01U) != 0;  // the characters go on in the next record
    }
    AppendUtf16Unit(text, static_cast<std::uint16_t>(wide ? Take16() : Byte()));
  }
  // Each run takes four bytes, and the sum is taken in 64 bits so a large phonetic size cannot
  // wrap.
  Skip(std::uint64_t{runs} * 4 + extra);  // formatting runs, phonetic text
  return text;
}

void Pieces::Boundary() {
  while (piece_ < bodies_.size() && at_ >= bodies_[piece_].size()) {
    ++piece_;
    at_ = 0;
  }
  if (piece_ >= bodies_.size()) Unreadable("texts");
}

std::string ByteString(std::string_view b, std::size_t at, int count_bytes,
                       std::uint32_t code_page) {
  if (at >= b.size()) Unreadable("texts");
  // For example, count_bytes 2 at offset 4 puts the characters from offset 6.
  const std::uint32_t count = count_bytes == 1 ? static_cast<unsigned char>(b[at]) : U16(b, at);
  const std::size_t from = at + static_cast<std::size_t>(count_bytes);
  if (from + count > b.size()) Unreadable("texts");
  const std::string_view bytes = b.substr(from, count);
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // 1252 Windows-1252; 367 ASCII; 0x8001 is how Excel 5 says "1252" too.
  if (ascii || code_page == 1252 || code_page == 367 || code_page == 0x8001) {
    return text::FromWindows1252(bytes);
  }
  throw SourceError("its texts are in code page " + std::to_string(code_page) +
                    ", which this program does not read in an Excel 5/95 workbook: open it in a "
                    "spreadsheet program, save it as .xlsx, and import that");
}

std::string ErrorText(std::uint32_t code) {
  switch (code) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    // Any code not listed above shows as #N/A.
    default:
      return "#N/A";
  }
}

double RkValue(std::uint32_t rk) {
  double value = 0;
  if ((rk & 0x02U) != 0) {
    value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = std::uint64_t{rk & 0xFFFFFFFCU} << 32U;
    std::memcpy(&value, &bits, sizeof value);
  }
  // Bit 1 picks the integer form and bit 0 divides by 100, so 0x192 gives 100 and 0x193 gives 1.
  return (rk & 0x01U) != 0 ? value / 100 : value;
}

}  // namespace price_list::xls
