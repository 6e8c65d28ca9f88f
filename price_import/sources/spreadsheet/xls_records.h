#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "price_import/sources/little_endian.h"

// The records of an Excel 5/95 (BIFF5) or 97-2003 (BIFF8) workbook stream,
// and the texts and numbers in them. Every length and offset is checked:
// these are untrusted bytes.
namespace price_list::xls {

inline std::uint32_t U16(std::string_view b, std::size_t at) {
  return CheckedLe16(b, at, "records");
}
inline std::uint32_t U32(std::string_view b, std::size_t at) {
  return CheckedLe32(b, at, "records");
}
double Double(std::string_view b, std::size_t at);

constexpr std::uint32_t kBof = 0x0809;
constexpr std::uint32_t kEof = 0x000A;
constexpr std::uint32_t kFilePass = 0x002F;
constexpr std::uint32_t kCodePage = 0x0042;
constexpr std::uint32_t kContinue = 0x003C;
constexpr std::uint32_t kFormat = 0x041E;
constexpr std::uint32_t kXf = 0x00E0;
constexpr std::uint32_t kDateMode = 0x0022;
constexpr std::uint32_t kBoundSheet = 0x0085;
constexpr std::uint32_t kSst = 0x00FC;
constexpr std::uint32_t kDimensions = 0x0200;
constexpr std::uint32_t kNumber = 0x0203;
constexpr std::uint32_t kRk = 0x027E;
constexpr std::uint32_t kMulRk = 0x00BD;
constexpr std::uint32_t kLabel = 0x0204;
constexpr std::uint32_t kLabelSst = 0x00FD;
constexpr std::uint32_t kRString = 0x00D6;
constexpr std::uint32_t kBoolErr = 0x0205;
constexpr std::uint32_t kFormula = 0x0006;
constexpr std::uint32_t kString = 0x0207;

// The BIFF versions a BOF record names.
constexpr std::uint32_t kBiff5 = 0x0500;
constexpr std::uint32_t kBiff8 = 0x0600;

struct Record {
  std::uint32_t type;
  std::string_view body;
};

// The BIFF records of a stream, in order.
class Records {
 public:
  Records(std::string_view stream, std::size_t at) : stream_(stream), at_(at) {}
  bool Next(Record& record);
  // The bodies of the CONTINUE records that follow, if any.
  std::vector<std::string_view> Continues();

 private:
  std::string_view stream_;
  std::size_t at_;
};

// A BIFF8 text that may run on from one record into CONTINUE records: at
// each record boundary within its characters the next record starts with a
// new byte saying whether they are 8 or 16 bits wide.
class Pieces {
 public:
  explicit Pieces(std::vector<std::string_view> bodies) : bodies_(std::move(bodies)) {}

  bool AtEnd();
  std::uint32_t Byte();
  std::uint32_t Take16() { return Byte() | Byte() << 8U; }
  std::uint32_t Take32() { return Take16() | Take16() << 16U; }
  void Skip(std::uint64_t bytes);

  // An XLUnicodeRichExtendedString (the form of shared strings and of
  // LABEL, RSTRING and STRING records' text), its count `count_bytes` wide.
  std::string UnicodeString(int count_bytes, bool rich_allowed);

 private:
  std::string_view Current() const { return piece_ < bodies_.size() ? bodies_[piece_] : ""; }
  void Boundary();

  std::vector<std::string_view> bodies_;
  std::size_t piece_ = 0;
  std::size_t at_ = 0;
};

// A BIFF5 text: its length (`count_bytes` wide) and its bytes in the
// workbook's code page. Windows-1252 (Western European, what Excel 5/95
// saved there) and plain ASCII are read; a text in another code page is
// refused, saying what to do.
std::string ByteString(std::string_view b, std::size_t at, int count_bytes,
                       std::uint32_t code_page);

// What an error cell shows: "#N/A", "#DIV/0!", ...
std::string ErrorText(std::uint32_t code);

// An RK number: a 30-bit integer or the top 30 bits of a double, maybe / 100.
double RkValue(std::uint32_t rk);

}  // namespace price_list::xls
