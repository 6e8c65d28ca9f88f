#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "price_import/sources/access/jet_file.h"

// A table of an Access database: its definition (columns, types, sizes),
// the pages its rows are on, and each row's columns cut out of its bytes.
namespace price_list::access {

// Column types as the file numbers them.
enum class JetType : std::uint8_t {
  kBoolean = 0x01,
  kByte = 0x02,
  kInteger = 0x03,
  kLong = 0x04,
  kCurrency = 0x05,
  kSingle = 0x06,
  kDouble = 0x07,
  kDateTime = 0x08,
  kBinary = 0x09,
  kText = 0x0A,
  kOle = 0x0B,
  kMemo = 0x0C,
  kGuid = 0x0F,
  kDecimal = 0x10,
  kComplex = 0x12,
};

struct JetColumn {
  std::string name;  // UTF-8
  JetType type = JetType::kText;
  std::uint32_t number = 0;    // its bit in a row's null mask
  std::uint32_t variable = 0;  // its place among a row's variable columns
  std::uint32_t fixed_at = 0;  // its offset among a row's fixed columns
  std::uint32_t length = 0;    // a fixed column's bytes
  std::uint8_t scale = 0;      // a decimal's digits after the point
  bool fixed = false;
  bool calculated = false;  // an ACE calculated field: its value kept with a header of its own
};

// One column of one row as stored: no value (NULL), or its bytes, which
// for a Yes/No column are empty and `yes` says which.
struct JetField {
  bool present = false;
  bool yes = false;
  std::string_view bytes;
};

class JetTable {
 public:
  // The table whose definition begins on page `definition`; `name` is for
  // messages ("table Product").
  JetTable(const JetFile& file, std::uint32_t definition, const std::string& name);

  const std::vector<JetColumn>& Columns() const { return columns_; }
  // The rows its definition says it holds.
  std::uint32_t StatedRows() const { return stated_rows_; }

  // Each row that is not deleted, in the file's order: its fields in the
  // order of Columns().
  void ForEachRow(const std::function<void(const std::vector<JetField>&)>& row) const;

 private:
  std::vector<std::uint32_t> DataPages() const;
  // `offsets` is scratch for the row's variable columns, kept between rows.
  void CutRow(std::string_view row, std::vector<JetField>& fields,
              std::vector<std::uint32_t>& offsets) const;

  const JetFile& file_;
  std::uint32_t definition_;
  std::string part_;  // "table Product's rows"
  std::vector<JetColumn> columns_;
  std::uint32_t stated_rows_ = 0;
  std::uint32_t usage_map_ = 0;  // a packed RowPointer
  bool has_variable_ = false;    // rows keep a table of variable columns' offsets
};

// Text in Jet 3's code page, or Jet 4's UCS-2 (raw or compressed), as UTF-8.
std::string JetText(const JetFile& file, std::string_view bytes);

}  // namespace price_list::access
