// The .xlsx, OpenDocument and .xls readers on any bytes: they never crash,
// end either normally or with a SourceError, give each sheet's rows in
// increasing order and never more cells than a sheet holds. Every sheet is
// read, and every other one stopped after its first row, as the sheet
// choice does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/price_list/source_error.h"
#include "tools/price_list/spreadsheet/sheet_reader.h"

namespace {

template <class Bytes>
void Check(void (*read)(Bytes, const price_list::SheetVisitor&), const std::string& bytes) {
  std::uint32_t last_row = 0;
  std::size_t sheets = 0;
  std::size_t current = 0;
  price_list::SheetVisitor visit;
  visit.names = [&](const std::vector<std::string>& names) { sheets = names.size(); };
  visit.sheet = [&](std::size_t index) {
    if (index >= sheets) std::abort();
    current = index;
    last_row = 0;
    return price_list::SheetAction::kRead;
  };
  visit.row = [&](std::uint32_t row, std::vector<price_list::SheetCell>& cells) {
    if (row <= last_row || row > price_list::kMaxSheetRows) std::abort();
    if (cells.size() > price_list::kMaxSheetColumns) std::abort();
    last_row = row;
    return current % 2 == 0;
  };
  try {
    read(bytes, visit);
  } catch (const price_list::SourceError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // (The readers take their text as a std::string, as the import gives it.)
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Check<std::string_view>(price_list::ReadXlsxSheets, bytes);
  Check<std::string_view>(price_list::ReadOdsSheets, bytes);
  Check<const std::string&>(price_list::ReadFlatOdsSheets, bytes);
  Check<std::string_view>(price_list::ReadXlsSheets, bytes);
  return 0;
}
