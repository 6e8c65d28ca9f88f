// Price lists as suppliers send them, saved by LibreOffice and by Gnumeric
// (tests/data/supplier/make-fixtures.py), imported as a user runs the
// import, and compared value by value with what LibreOffice shows for each
// file (its "as shown" CSV export beside it), read by shown_rows.py.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"

namespace {

using test_support::RunCommand;
using test_support::ToolRun;

const std::string kData = std::string(CORVANTA_TEST_DATA) + "/supplier/";

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// What the list should hold, and the rows that are no part, by the oracle.
struct Expected {
  std::string rows;
  std::vector<std::string> not_parts;
};

Expected FromShown(const std::string& file, int header, int part, int price, int description,
                   const char* decimal = ".", int d2i = 0) {
  const ToolRun run =
      RunCommand("/usr/bin/python3 " CORVANTA_TESTS_DIR "/price_import/process/shown_rows.py " +
                 Quoted(kData + file + ".shown.csv") + " " + std::to_string(header) + " " +
                 std::to_string(part) + " " + std::to_string(price) + " " +
                 std::to_string(description) + " " + Quoted(decimal) + " " + std::to_string(d2i));
  EXPECT_EQ(run.status, 0) << run.output;
  Expected expected;
  std::string rows;
  std::size_t start = 0;
  while (start < run.output.size()) {
    const std::size_t end = std::min(run.output.find('\n', start), run.output.size());
    const std::string line = run.output.substr(start, end - start);
    if (line.starts_with("not a part: ")) {
      expected.not_parts.push_back(line);
    } else if (!line.empty()) {
      rows += (rows.empty() ? "" : "\n") + line;
    }
    start = end + 1;
  }
  expected.rows = rows;
  return expected;
}

class SupplierFiles : public testing::Test {
 protected:
  void SetUp() override {
    test_support::WriteProductsFile(target, {{"OLD-1", "1.00", "The old list"}});
    before = test_support::ReadBytes(target);
  }
  ToolRun Import(const std::string& file, const std::string& options = "") {
    // (An unrelated list is replaced on purpose: the guard is tested apart.)
    return RunCommand(test_support::ImportCommand() + " " + Quoted(kData + file) + options +
                      " --accept-changes" + " --into " + target);
  }
  bool TargetUntouched() { return test_support::ReadBytes(target) == before; }

  test_support::TempDir dir;
  std::string target = dir.File("Products.mdb");
  std::string before;
};

// Every file, in every format its program saves, goes in as LibreOffice
// shows it: formulas by their saved values, 00000, 0, 0%, #,##0.00 € with a
// decimal point or comma, $#,##0.00, rich text, title rows over merged
// cells, a cover sheet, headings, a footer note, blank rows, line breaks in
// cells and headers, quantity-break columns, headers in German and French.
TEST_F(SupplierFiles, EachFileGoesInAsLibreOfficeShowsIt) {
  const struct {
    const char* file;
    const char* options;
    int header, part, price, description;
    const char* decimal;
    int d2i = 0;  // a column of the sheet imported as D2IReference, to check its cells too
  } cases[] = {
      {"acme.lo.xlsx", "", 4, 1, 3, 2, "."},
      // Percentages (0%) and dates (YYYY-MM-DD) as shown, through a column of ours.
      {"acme.lo.ods", " --column D2IReference=Discount", 4, 1, 3, 2, ".", 4},
      {"acme.lo.xls", " --column D2IReference='Valid from'", 4, 1, 3, 2, ".", 5},
      {"acme.gnumeric.xlsx", " --column D2IReference=Discount", 4, 1, 3, 2, ".", 4},
      {"acme.gnumeric.xls", " --column D2IReference='Valid from'", 4, 1, 3, 2, ".", 5},
      {"acme.lo.ods", "", 4, 1, 3, 2, "."},
      {"acme.lo.fods", "", 4, 1, 3, 2, "."},
      {"acme.lo.xls", "", 4, 1, 3, 2, "."},
      {"acme.gnumeric.xlsx", "", 4, 1, 3, 2, "."},
      {"acme.gnumeric.xls", "", 4, 1, 3, 2, "."},
      {"preisliste.lo.xlsx", " --column ListPrice='Preis 1-9 Stk.'", 2, 1, 3, 2, ","},
      {"preisliste.lo.ods", " --column ListPrice='Preis 10-49 Stk.'", 2, 1, 4, 2, ","},
      {"preisliste.lo.fods", " --column ListPrice='Preis ab 50 Stk.'", 2, 1, 5, 2, ","},
      {"preisliste.lo.xls", " --column ListPrice='Preis 10-49 Stk.'", 2, 1, 4, 2, ","},
      {"preisliste.gnumeric.xlsx", " --column ListPrice='Preis 1-9 Stk.'", 2, 1, 3, 2, ","},
      {"preisliste.gnumeric.xls", " --column ListPrice='Preis ab 50 Stk.'", 2, 1, 5, 2, ","},
      // The same list as text, "1.234,50 €": the same rows as the workbooks.
      {"preisliste.lo.csv", " --column ListPrice='Preis 1-9 Stk.'", 2, 1, 3, 2, ","},
      {"tarif.lo.utf8.csv", "", 1, 1, 3, 2, "."},
      {"tarif.lo.cp1252.csv", " --encoding windows-1252", 1, 1, 3, 2, "."},
  };
  for (const auto& c : cases) {
    const Expected expected =
        FromShown(c.file, c.header, c.part, c.price, c.description, c.decimal, c.d2i);
    ASSERT_FALSE(expected.rows.empty()) << c.file;
    const ToolRun run = Import(c.file, c.options);
    ASSERT_EQ(run.status, 0) << c.file << "\n" << run.output;
    EXPECT_EQ(test_support::ProductRows(target), expected.rows) << c.file;
    for (const std::string& heading : expected.not_parts) {
      EXPECT_NE(run.output.find(heading), std::string::npos) << c.file << ": " << heading << "\n"
                                                             << run.output;
    }
  }
}

// A refusal says what to do in options ready to copy; each of them, given
// word for word, imports the file exactly.
TEST_F(SupplierFiles, ARefusalsAdviceFollowedWordForWordImportsExactly) {
  const struct {
    const char* file;
    const char* options;
    const char* refusal;
  } cases[] = {
      // Three prices by quantity: which one is the price?
      {"preisliste.lo.xlsx", "",
       "sheet 'Preisliste', row 2: no column gives ListPrice. Say which column does, one of:\n"
       "  --column ListPrice=\"Preis 1-9 Stk.\"\n  --column ListPrice=\"Preis 10-49 Stk.\"\n"
       "  --column ListPrice=\"Preis ab 50 Stk.\"\n"
       "or add --without ListPrice to import every part at the price 0.00"},
      // The header named outright, but a row too high.
      {"acme.lo.ods", " --sheet 'Price list' --header-row 2",
       "sheet 'Price list', row 2: no column gives PartNumber. Say which column does, one of:\n"
       "  --column PartNumber=\"Price list valid from 1 May 2026\""},
      {"acme.lo.xlsx", " --sheet Cover",
       "sheet 'Cover', no row names a part-number column. The rows looked at:\n"
       "  row 1: 'ACME Industrial Supply Co.'\n  row 2: 'Our price list is on the next sheet.'"},
      {"acme.lo.xls", " --sheet Prices",
       "it has no sheet named 'Prices'. Its sheets:\n  --sheet \"Cover\"\n"
       "  --sheet \"Price list\""},
  };
  for (const auto& c : cases) {
    const ToolRun refused = Import(c.file, c.options);
    EXPECT_EQ(refused.status, 1) << c.file;
    EXPECT_NE(refused.output.find(c.refusal), std::string::npos) << c.file << "\n"
                                                                 << refused.output;
    EXPECT_TRUE(TargetUntouched()) << c.file;
  }
  // Each --column offered for the quantity breaks imports those prices.
  const ToolRun refused = Import("preisliste.lo.xlsx");
  int followed = 0;
  const std::string offered = "--column ListPrice=\"";
  for (std::size_t at = refused.output.find(offered); at != std::string::npos;
       at = refused.output.find(offered, at + 1), ++followed) {
    const std::size_t end = refused.output.find('"', at + offered.size());
    const std::string option = refused.output.substr(at, end + 1 - at);
    const ToolRun run = Import("preisliste.lo.xlsx", " " + option);
    ASSERT_EQ(run.status, 0) << option << "\n" << run.output;
    EXPECT_EQ(test_support::ProductRows(target),
              FromShown("preisliste.lo.xlsx", 2, 1, 3 + followed, 2, ",").rows)
        << option;
  }
  EXPECT_EQ(followed, 3);
  // The sheet offered imports the list; the header named outright too.
  ToolRun run = Import("acme.lo.xls", " --sheet \"Price list\" --header-row 4");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(test_support::ProductRows(target), FromShown("acme.lo.xls", 4, 1, 3, 2).rows);
}

// The small files that showed each fault, with what LibreOffice shows of
// each (the ones without descriptions say so with --without).
TEST_F(SupplierFiles, TheFaultsFirstSeenAreMended) {
  const struct {
    const char* file;
    const char* options;
    int header, part, price, description;
  } cases[] = {
      {"formula-price.lo.xls", " --without PartDescription", 1, 1, 3, 0},
      {"leading-zeros.lo.xlsx", " --without PartDescription", 1, 1, 2, 0},
      {"percent-format.lo.ods", " --without PartDescription", 1, 1, 2, 0},
      {"section-headings.lo.xlsx", "", 1, 1, 3, 2},
      {"section-headings.lo.ods", "", 1, 1, 3, 2},
      {"rich-text.gnumeric.xls", "", 1, 1, 3, 2},
      {"title-rows.lo.xlsx", "", 2, 1, 3, 2},
  };
  for (const auto& c : cases) {
    const std::string file = std::string("repro/") + c.file;
    const std::string shown = file.substr(0, file.rfind('.')) + ".shown.csv";
    const std::string stem = shown.substr(0, shown.size() - std::string(".shown.csv").size());
    const ToolRun run = Import(file, c.options);
    ASSERT_EQ(run.status, 0) << c.file << "\n" << run.output;
    EXPECT_EQ(test_support::ProductRows(target),
              FromShown(stem, c.header, c.part, c.price, c.description).rows)
        << c.file;
  }
  // The CSV files: a price header with a currency, and a blank row.
  for (const char* file : {"repro/price-header-with-currency.csv", "repro/blank-row.csv"}) {
    const ToolRun run = Import(file);
    EXPECT_EQ(run.status, 0) << file << "\n" << run.output;
  }
  EXPECT_EQ(test_support::ProductRows(target),
            "AB-1|<none>|12.50|Hex bolt M6\nAB-2|<none>|0.40|Hex nut M6");
}

}  // namespace
