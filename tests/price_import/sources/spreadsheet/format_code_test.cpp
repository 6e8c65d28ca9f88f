// A number cell shows what a spreadsheet program shows for it: checked
// against LibreOffice's own "as shown" export of a workbook of format codes
// and values (tests/data/formats, written by make-format-table.py).
#include "price_import/sources/spreadsheet/format_code.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "price_import/sources/spreadsheet/sheet_reader.h"

namespace {

using price_list::FormatCode;

const std::string kFormats = std::string(CORVANTA_TEST_DATA) + "/formats/";

// The fields of one CSV line as LibreOffice writes it (quotes doubled).
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

struct Shown {
  std::string code;
  std::string shown;
  double value = 0;
};

std::vector<Shown> Table() {
  std::ifstream in(kFormats + "formats.shown.csv");
  std::string line;
  std::getline(in, line);  // the header
  std::vector<Shown> table;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = Fields(line);
    if (f.size() != 3) continue;
    table.push_back({f[0], f[1], std::strtod(f[2].c_str(), nullptr)});
  }
  return table;
}

// Where this program shows otherwise, on purpose.
bool Differs(const Shown& row) {
  // A date is ISO text ("2026-05-04"), unambiguous in a price list.
  if (row.code.find('y') != std::string::npos) return true;
  // Elapsed time LibreOffice cannot show (billions of hours): the hours.
  if (row.shown == "#FMT") return true;
  // LibreOffice cuts 36.96 seconds to "36.9" here and rounds 2.88 to "2.9"
  // elsewhere; this program rounds both.
  return row.code == "mm:ss.0" && row.shown == "17:36.9";
}

TEST(FormatCode, ShowsWhatLibreOfficeShows) {
  const std::vector<Shown> table = Table();
  ASSERT_GT(table.size(), 500U);
  int wrong = 0;
  for (const Shown& row : table) {
    if (Differs(row)) continue;
    const std::string shown = FormatCode(row.code).Show(row.value);
    if (shown != row.shown) {
      ++wrong;
      ADD_FAILURE() << row.value << " as " << row.code << ": '" << shown << "', LibreOffice '"
                    << row.shown << "'";
    }
  }
  EXPECT_EQ(wrong, 0);
}

}  // namespace

namespace {

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The same table as LibreOffice saves it in each format: every number reads
// as the sheet shows it (the format codes through each reader's records).
TEST(FormatCode, EachReaderShowsTheSheetsNumbersAsLibreOfficeDoes) {
  const std::vector<Shown> table = Table();
  const struct {
    const char* file;
    void (*read)(std::string_view, const price_list::SheetVisitor&);
  } readers[] = {
      {"formats.lo.xlsx",
       [](std::string_view b, const price_list::SheetVisitor& v) {
         price_list::ReadXlsxSheets(b, v);
       }},
      {"formats.lo.xls", price_list::ReadXlsSheets},
      {"formats.lo.ods", price_list::ReadOdsSheets},
  };
  for (const auto& reader : readers) {
    SCOPED_TRACE(reader.file);
    const std::string bytes = FileBytes(kFormats + reader.file);
    std::size_t rows = 0;
    int wrong = 0;
    price_list::SheetVisitor visit;
    visit.row = [&](std::uint32_t row, std::vector<price_list::SheetCell>& cells) {
      if (row < 2) return true;
      const Shown& expected = table.at(row - 2);
      ++rows;
      // LibreOffice saves "0,0" in an .ods as a grouped format, and writes
      // down "1,235" as that file shows it.
      const bool grouped_by_saving =
          reader.read == price_list::ReadOdsSheets && expected.code == "0,0";
      if (Differs(expected) || grouped_by_saving || cells.size() < 2 ||
          cells[1].text == expected.shown) {
        return true;
      }
      ++wrong;
      ADD_FAILURE() << expected.value << " as " << expected.code << ": '"
                    << (cells.size() < 2 ? "(none)" : cells[1].text) << "', LibreOffice '"
                    << expected.shown << "'";
      return true;
    };
    reader.read(bytes, visit);
    EXPECT_EQ(rows, table.size());
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
