#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/import/spreadsheet/cell_text.h"

namespace price_list {

// The number format of every number cell of one worksheet of an Excel
// 97-2003 (BIFF8) workbook. libfreexl gives a cell's value but not its
// format, so these come from the file's own records: the compound file's
// Workbook stream, its FORMAT and XF records, and the sheet's NUMBER, RK,
// MULRK and FORMULA records, each naming its XF.
class XlsFormats {
 public:
  // Reads the formats of the worksheet named `sheet` of `file` (the whole
  // .xls). Raises SourceError when the file cannot be read that far (or is
  // older than BIFF8): a workbook whose formats are unknown would import
  // its prices other than as they are shown.
  XlsFormats(std::string_view file, const std::string& sheet);

  bool Date1904() const { return date1904_; }
  // The format of the number in `row`, `column` (from 0); General when the
  // records name none.
  NumberFormat Of(std::uint32_t row, std::uint32_t column) const;

 private:
  void ReadGlobals(std::string_view stream, const std::string& sheet, std::uint32_t& sheet_at);
  void ReadSheet(std::string_view stream, std::uint32_t at);

  bool date1904_ = false;
  std::map<std::uint32_t, std::string> codes_;                // FORMAT: number -> code
  std::vector<std::uint16_t> xf_formats_;                     // XF index -> format number
  std::unordered_map<std::uint64_t, std::uint16_t> cell_xf_;  // row << 16 | column -> XF
};

}  // namespace price_list
