#include "price_import/sources/access/jet_values.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "price_import/sources/little_endian.h"
#include "price_import/sources/source_error.h"

namespace price_list::access {

namespace {

// A long value (Memo, OLE) begins with 12 bytes: its length, whose top two
// bits say where it is (here, after the 12 bytes; in one row elsewhere; in
// a chain of rows, each beginning with the next one's pointer), then the
// pointer to the row.
constexpr std::uint32_t kInline = 0x80000000U;
constexpr std::uint32_t kOneRow = 0x40000000U;
constexpr std::uint32_t kLengthBits = 0x3FFFFFFFU;
constexpr std::size_t kLongValueHeader = 12;

std::string LongValue(const JetFile& file, std::string_view bytes, std::size_t max_bytes,
                      const std::string& column) {
  const std::string part = "column " + column + "'s long value";
  if (bytes.size() < kLongValueHeader) Unreadable(part);
  const std::uint32_t head = Le32(bytes, 0);
  const std::size_t length = head & kLengthBits;
  if (length > max_bytes) {
    throw SourceError("column " + column + " holds a value of more than " +
                      std::to_string(max_bytes >> 20U) + " MB: not a price list's value");
  }
  std::string_view data;
  if ((head & kInline) != 0) {
    data = bytes.substr(kLongValueHeader);
  } else if ((head & kOneRow) != 0) {
    data = file.RowAt(RowPointer::From(Le32(bytes, 4)), part.c_str());
  } else {
    // Each row begins with the next one's pointer; the last one's is 0.
    // Each gives at least a byte, and only the last may hold more than the
    // length, so a chain that comes back on itself ends as damage.
    std::string chained;
    for (std::uint32_t next = Le32(bytes, 4); next != 0;) {
      const std::string_view row = file.RowAt(RowPointer::From(next), part.c_str());
      if (row.size() <= 4) Unreadable(part);
      next = Le32(row, 0);
      std::string_view piece = row.substr(4);
      if (piece.size() > length - chained.size()) {
        if (next != 0) Unreadable(part);
        piece = piece.substr(0, length - chained.size());
      }
      chained.append(piece);
    }
    if (chained.size() != length) Unreadable(part);
    return chained;
  }
  if (data.size() < length) Unreadable(part);
  return std::string(data.substr(0, length));
}

// %.*g in C's own locale: up to `digits` significant digits.
std::string Significant(double value, int digits) {
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
  return std::string(buffer, result.ptr);
}

// The digits of a number held as 32-bit words, the most significant first,
// with `scale` of them after the point.
std::string Decimal(bool negative, std::vector<std::uint32_t> words, unsigned scale) {
  std::string digits;
  do {  // long division by 10, word by word
    std::uint64_t rest = 0;
    bool left = false;
    for (std::uint32_t& word : words) {
      const std::uint64_t part = (rest << 32U) | word;
      word = static_cast<std::uint32_t>(part / 10);
      rest = part % 10;
      left = left || word != 0;
    }
    digits.insert(digits.begin(), static_cast<char>('0' + rest));
    if (!left) break;
  } while (true);
  if (scale > 0) {
    if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
    digits.insert(digits.size() - scale, 1, '.');
  }
  return negative ? "-" + digits : digits;
}

// Days since 1899-12-30, the fraction the time of day (its sign the
// date's only): 2024-03-01 12:30:00.
std::string IsoDateTime(double days) {
  if (!std::isfinite(days) || std::fabs(days) > 3e6) return Significant(days, 16);
  auto day = static_cast<std::int64_t>(days);
  auto seconds = std::llround(std::fabs(days - static_cast<double>(day)) * 86400.0);
  if (seconds >= 86400) {
    seconds -= 86400;
    day += days < 0 ? -1 : 1;
  }
  // Civil date from days since 1970-01-01 (1899-12-30 is day -25569).
  const std::int64_t z = day - 25569 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  auto two = [](std::int64_t n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
  std::string year = std::to_string(y);
  if (y >= 0 && year.size() < 4) year.insert(0, 4 - year.size(), '0');
  return year + "-" + two(m) + "-" + two(d) + " " + two(seconds / 3600) + ":" +
         two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

// Decimal: a sign byte, then the unscaled value in 16 bytes as four 32-bit
// words, the most significant first, each little-endian.
std::string DecimalText(std::string_view bytes, unsigned scale) {
  std::vector<std::uint32_t> words;
  for (std::size_t word = 0; word < 4; ++word) words.push_back(Le32(bytes, 1 + 4 * word));
  return Decimal((static_cast<unsigned char>(bytes[0]) & 0x80U) != 0, std::move(words), scale);
}

std::size_t SizeOf(JetType type) {
  switch (type) {
    case JetType::kByte:
      return 1;
    case JetType::kInteger:
      return 2;
    case JetType::kLong:
    case JetType::kComplex:
    case JetType::kSingle:
      return 4;
    case JetType::kCurrency:
    case JetType::kDouble:
    case JetType::kDateTime:
      return 8;
    case JetType::kDecimal:
      return 17;
    default:
      return 0;
  }
}

template <typename Float, typename Bits>
Float FloatAt(std::string_view bytes) {
  const Bits bits =
      sizeof(Bits) == 8 ? static_cast<Bits>(Le64(bytes, 0)) : static_cast<Bits>(Le32(bytes, 0));
  Float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

[[noreturn]] void NotRead(const JetColumn& column, const std::string& what) {
  throw SourceError("its column " + column.name + " " + what +
                    ". Open it in Microsoft Access, export the table as an Excel workbook "
                    "(.xlsx), and import that file instead");
}

}  // namespace

std::optional<std::string> FieldText(const JetFile& file, const JetColumn& column,
                                     const JetField& field, std::size_t max_bytes) {
  if (!field.present) return std::nullopt;
  if (column.calculated)
    NotRead(column, "is a calculated field, which corvanta-import does not read");
  const std::string_view bytes = field.bytes;
  if (bytes.size() < SizeOf(column.type)) Unreadable("column " + column.name + "'s value");
  switch (column.type) {
    case JetType::kBoolean:
      return field.yes ? "1" : "0";
    case JetType::kByte:
      return std::to_string(static_cast<unsigned char>(bytes[0]));
    case JetType::kInteger:
      return std::to_string(static_cast<std::int16_t>(Le16(bytes, 0)));
    case JetType::kLong:
    case JetType::kComplex:
      return std::to_string(static_cast<std::int32_t>(Le32(bytes, 0)));
    case JetType::kCurrency: {
      const auto cents = static_cast<std::int64_t>(Le64(bytes, 0));
      const std::uint64_t magnitude =
          cents < 0 ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
      return Decimal(cents < 0,
                     {static_cast<std::uint32_t>(magnitude >> 32U),
                      static_cast<std::uint32_t>(magnitude & 0xFFFFFFFFU)},
                     4);
    }
    case JetType::kSingle:
      return Significant(FloatAt<float, std::uint32_t>(bytes), 8);
    case JetType::kDouble:
      return Significant(FloatAt<double, std::uint64_t>(bytes), 16);
    case JetType::kDateTime:
      return IsoDateTime(FloatAt<double, std::uint64_t>(bytes));
    case JetType::kDecimal:
      return DecimalText(bytes, column.scale);
    case JetType::kText:
      return JetText(file, bytes);
    case JetType::kMemo:
      return JetText(file, LongValue(file, bytes, max_bytes, column.name));
    default:
      break;
  }
  NotRead(column,
          "holds values corvanta-import does not read (an OLE object, binary data, an "
          "attachment or an ID)");
}

}  // namespace price_list::access
