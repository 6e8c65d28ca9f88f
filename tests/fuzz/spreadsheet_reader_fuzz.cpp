// The .xlsx and OpenDocument readers, and the .xls format reader, on any
// bytes: they never crash, end either normally or with a SourceError, give
// rows in increasing order and never more cells than a sheet holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/import/delimited_reader.h"
#include "tools/import/spreadsheet/sheet_reader.h"
#include "tools/import/spreadsheet/xls_formats.h"

namespace {

template <class Bytes>
void Check(void (*read)(Bytes, const std::string&, const price_list::SheetVisitor&),
           const std::string& bytes, const std::string& sheet) {
  std::uint32_t last_row = 0;
  price_list::SheetVisitor visit;
  visit.sheet = [](const std::string& /*name*/) {};
  visit.row = [&](std::uint32_t row, std::vector<price_list::SheetCell>& cells) {
    if (row <= last_row || row > price_list::kMaxSheetRows) std::abort();
    if (cells.size() > price_list::kMaxSheetColumns) std::abort();
    last_row = row;
  };
  try {
    read(bytes, sheet, visit);
  } catch (const price_list::SourceError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // (The readers take their text as a std::string, as the import gives it.)
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string sheet : {"", "Notes"}) {
    Check<std::string_view>(price_list::ReadXlsxSheet, bytes, sheet);
    Check<std::string_view>(price_list::ReadOdsSheet, bytes, sheet);
    Check<const std::string&>(price_list::ReadFlatOdsSheet, bytes, sheet);
    try {
      const price_list::XlsFormats formats(bytes, sheet.empty() ? "Product" : sheet);
      (void)formats.Of(1, 2);
    } catch (const price_list::SourceError&) {
    }
  }
  return 0;
}
