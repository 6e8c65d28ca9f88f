// Workbooks saved by Excel itself (tests/data/excel, from public test
// corpora, their sources in README.md there): every cell of every sheet,
// as this program's readers give it, against LibreOffice's "as shown" CSV
// export of the same sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "price_import/sources/source_error.h"
#include "price_import/sources/spreadsheet/sheet_reader.h"

namespace {

namespace fs = std::filesystem;

// The folder that is scanned; `CORVANTA_TEST_DATA` has to be defined by the build, and the test
// asks for at least ten workbooks in it.
const fs::path kExcel = fs::path(CORVANTA_TEST_DATA) / "excel";

// Reads the whole file in binary mode so that CR LF and every byte stay as written; a file that
// cannot be opened gives empty text, which `CsvRows` turns into no rows.
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The rows of a CSV as LibreOffice writes it (quotes doubled, line breaks
// inside quotes).
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  // Starts with one row holding one empty field, so the first character always has a field to go
  // into.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote is one literal quote, and the second one is skipped: "a""b"
      // gives a"b.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        rows.back().back() += c;
      }
    } else if (c == '"') {
      // A quote outside quoting opens it; any text already in the field is kept.
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\n') {
      // A line break outside quotes starts a new row with one empty field, and CR is dropped, so
      // CR LF files read like LF ones.
      rows.emplace_back(1);
    } else if (c != '\r') {
      rows.back().back() += c;
    }
  }
  // A final line break leaves a row holding one empty field; it is dropped, so "a,b\n" gives one
  // row.
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

// Where this program shows otherwise on purpose: a date is ISO text,
// "2026-05-04" or "2026-05-04 13:45:00".
bool IsoDate(const std::string& text) {
  // In the template 'd' stands for any digit and every other character must match exactly; text of
  // length 10 or 19 is accepted.
  const std::string_view date_form = "dddd-dd-dd";
  const std::string_view time_form = " dd:dd:dd";
  if (text.size() != date_form.size() && text.size() != date_form.size() + time_form.size()) {
    return false;
  }
  // The full 19-character template is used for both lengths; a date-only text is checked against
  // its first 10 characters.
  const std::string form = std::string(date_form) + std::string(time_form);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (form[i] == 'd' ? !digit : text[i] != form[i]) return false;
  }
  return true;
}

// Names and cells share the sheet index: cells[s] holds the rows of names[s].
struct Sheets {
  std::vector<std::string> names;
  std::vector<std::vector<std::vector<std::string>>> cells;  // sheet, row, column
};

Sheets Read(const fs::path& file) {
  const std::string bytes = FileBytes(file);
  Sheets sheets;
  price_list::SheetVisitor visit;
  // Sizing cells here lets a sheet that sends no rows still have an empty entry at its index.
  visit.names = [&](const std::vector<std::string>& names) {
    sheets.names = names;
    sheets.cells.resize(names.size());
  };
  std::size_t current = 0;
  // Every sheet is read; `current` tells the row callback which sheet the next rows belong to.
  visit.sheet = [&](std::size_t index) {
    current = index;
    return price_list::SheetAction::kRead;
  };
  visit.row = [&](std::uint32_t row, std::vector<price_list::SheetCell>& cells) {
    auto& rows = sheets.cells[current];
    // Row numbers start at 1; missing rows are filled with empty ones so that row r lands at index
    // r - 1. A cell with a problem becomes "#".
    if (rows.size() < row) rows.resize(row);
    for (const auto& cell : cells) rows[row - 1].push_back(cell.problem.empty() ? cell.text : "#");
    return true;
  };
  if (file.extension() == ".xls") {
    price_list::ReadXlsSheets(bytes, visit);
  } else {
    price_list::ReadXlsxSheets(bytes, visit);
  }
  return sheets;
}

TEST(ExcelFiles, EveryCellReadsAsLibreOfficeShowsIt) {
  int files = 0;
  int values = 0;  // cells with something in them, compared
  for (const auto& entry : fs::directory_iterator(kExcel)) {
    const fs::path& file = entry.path();
    if (file.extension() != ".xls" && file.extension() != ".xlsx") continue;
    ++files;
    SCOPED_TRACE(file.filename().string());
    Sheets sheets;
    ASSERT_NO_THROW(sheets = Read(file));
    for (std::size_t s = 0; s < sheets.names.size(); ++s) {
      // For "book.xls" and sheet "Prices" this is "book.xls.shown/book-Prices.csv".
      const fs::path shown =
          file.string() + ".shown/" + file.stem().string() + "-" + sheets.names[s] + ".csv";
      const auto expected = CsvRows(FileBytes(shown));
      const auto& got = sheets.cells[s];
      // The loops run to the larger row count and width of the two sides, so a missing cell
      // compares as empty and an extra value on either side fails.
      for (std::size_t r = 0; r < std::max(expected.size(), got.size()); ++r) {
        const std::size_t width = std::max(r < expected.size() ? expected[r].size() : 0,
                                           r < got.size() ? got[r].size() : 0);
        for (std::size_t c = 0; c < width; ++c) {
          const std::string want =
              r < expected.size() && c < expected[r].size() ? expected[r][c] : "";
          const std::string have = r < got.size() && c < got[r].size() ? got[r][c] : "";
          values += want.empty() ? 0 : 1;
          // Accepted differences are ISO dates from this program and a problem cell against any
          // LibreOffice error text starting with "#".
          if (have == want || IsoDate(have) || (have == "#" && want.starts_with("#"))) continue;
          ADD_FAILURE() << sheets.names[s] << " " << price_list::CellName(c, r + 1) << ": '" << have
                        << "', LibreOffice '" << want << "'";
        }
      }
    }
  }
  // Guards against a wrong or empty data folder passing because nothing was compared.
  EXPECT_GE(files, 10);
  EXPECT_GT(values, 2000);
}

}  // namespace
