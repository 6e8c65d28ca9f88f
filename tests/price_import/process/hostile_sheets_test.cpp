// Spreadsheets made to hurt the reader: counts that would wrap, repeats
// without end, tables inside cells, entities nobody defined. Each is
// refused with a message or read exactly, within seconds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "price_import/sources/spreadsheet/sheet_reader.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"

namespace {

using test_support::RunCommand;
using test_support::ToolRun;

// Builds a flat OpenDocument spreadsheet with one table named Product whose first row is the
// header Part No, Price, Description. The caller's rows come after it, so the header is row 1 and
// the first given row is row 2.
std::string Fods(const std::string& rows) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body>"
         "<office:spreadsheet><table:table table:name=\"Product\">"
         "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>Part No</text:p>"
         "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>Price</text:p>"
         "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>Description"
         "</text:p></table:table-cell></table:table-row>" +
         rows + "</table:table></office:spreadsheet></office:body></office:document>";
}

// Builds one row of three string cells. `attributes` is pasted into the opening tag as it stands,
// so it must begin with a space, as in " table:number-rows-repeated=\"5\"".
std::string Row(const std::string& part, const std::string& price, const std::string& what,
                const std::string& attributes = "") {
  // The text goes into the XML unescaped, so a part written "X&e;X" reaches the reader as a
  // reference to an entity that the document never defines.
  const auto cell = [](const std::string& text) {
    return "<table:table-cell office:value-type=\"string\"><text:p>" + text +
           "</text:p></table:table-cell>";
  };
  return "<table:table-row" + attributes + ">" + cell(part) + cell(price) + cell(what) +
         "</table:table-row>";
}

// Each case starts from a fresh one-row list. A success must store exactly the expected rows, and
// a refusal must show the message and leave the list byte for byte as it was.
TEST(HostileSheets, EachIsRefusedOrReadExactlyInSeconds) {
  test_support::TempDir dir;
  const std::string target = dir.File("Products.mdb");
  // Row 3's description cell holds a whole inner table. The expected rows store C-3 with "Nested"
  // and no X-1, so the inner table's row is never taken as a part.
  const std::string nested =
      "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>C-3</text:p>"
      "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>3.00</text:p>"
      "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>Nested</text:p>"
      "<table:table table:name=\"Inner\">" +
      Row("X-1", "9.99", "inside a cell") + "</table:table></table:table-cell></table:table-row>";
  // `status` is the tool's expected exit code. At 0, `rows_or_message` is the list as ProductRows
  // prints it; otherwise it is text the output must contain.
  const struct {
    const char* what;
    std::string fods;
    int status;
    const char* rows_or_message;
  } cases[] = {
      {"a valued row repeated 2^64 - 1 times",
       Fods(Row("A-1", "1.00", "Nut", " table:number-rows-repeated=\"18446744073709551615\"")), 1,
       "it has more rows than a sheet holds"},
      {"a repeat count past what a number holds",
       Fods(Row("A-1", "1.00", "Nut", " table:number-rows-repeated=\"99999999999999999999999\"")),
       1, "it has more rows than a sheet holds"},
      {"a valued cell repeated 2^64 - 1 times, then more cells",
       Fods("<table:table-row><table:table-cell office:value-type=\"string\" "
            "table:number-columns-repeated=\"18446744073709551615\"><text:p>Z</text:p>"
            "</table:table-cell><table:table-cell office:value-type=\"string\"><text:p>after"
            "</text:p></table:table-cell></table:table-row>" +
            Row("B-2", "2.00", "Bolt")),
       1, "a row has too many cells"},
      {"a table inside a cell of row 3 of 4",
       Fods(Row("A-1", "1.00", "Nut") + Row("B-2", "2.00", "Bolt") + nested +
            Row("D-4", "4.00", "Washer")),
       0,
       "A-1|<none>|1.00|Nut\nB-2|<none>|2.00|Bolt\nC-3|<none>|3.00|Nested\nD-4|<none>|4.00|Washer"},
      {"an entity nobody defined", Fods(Row("X&e;X", "1.00", "Nut")), 1,
       "it refers to an entity it does not define"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string file = dir.File("hostile-" + std::to_string(i) + ".fods");
    test_support::WriteBytes(file, c.fods);
    // The list is removed and written again, so each case starts from the same one-row list
    // whatever the previous case stored.
    std::remove(target.c_str());
    test_support::WriteProductsFile(target, {{"OLD-1", "1.00", "The old list"}});
    const std::string before = test_support::ReadBytes(target);
    // The pause lets the just-written source stand still before the import reads it, so it is not
    // refused as a file still being written.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // The clock starts after the pause, so the bound measures the import alone.
    const auto started = std::chrono::steady_clock::now();
    std::string command = test_support::ImportCommand();
    command += " " + file;
    command += " --into " + target;
    command += " --accept-changes";
    const ToolRun run = RunCommand(command);
    // A reader that expanded a repeat count of 2^64 - 1 cell by cell would far exceed this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << c.what;
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.output;
    if (c.status == 0) {
      EXPECT_EQ(test_support::ProductRows(target), c.rows_or_message) << c.what;
    } else {
      EXPECT_NE(run.output.find(c.rows_or_message), std::string::npos) << c.what << "\n"
                                                                       << run.output;
      // A refusal must leave the old list's bytes unchanged, not merely its rows.
      EXPECT_EQ(test_support::ReadBytes(target), before) << c.what;
    }
  }
}

// A value in the sheet's last column (XFD) on every row, and a cell
// repeated across the whole width: the columns past the header's cost
// nothing, so twenty thousand rows are read in a second (a few under the
// sanitizers), not hours.
TEST(HostileSheets, ValuesFarPastTheHeaderCostNothing) {
  // Each row has three values, then 16,380 empty cells repeated, then one value: 3 + 16,380 =
  // 16,383 cells before it, so that value lands in column 16,384, which is XFD.
  test_support::TempDir dir;
  std::string rows;
  for (int r = 0; r < 20000; ++r) {
    const std::string part = "P-" + std::to_string(r);
    rows +=
        "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" + part +
        "</text:p></table:table-cell><table:table-cell office:value-type=\"float\" "
        "office:value=\"1.5\"/><table:table-cell office:value-type=\"string\"><text:p>Nut"
        "</text:p></table:table-cell><table:table-cell table:number-columns-repeated=\"16380\"/>"
        "<table:table-cell office:value-type=\"float\" office:value=\"1\"/></table:table-row>";
  }
  // One row repeated 1,000 times, with a single "Z" cell across all 16,384 columns. Each copy
  // imports as a part named Z.
  rows +=
      "<table:table-row table:number-rows-repeated=\"1000\"><table:table-cell "
      "office:value-type=\"string\" table:number-columns-repeated=\"16384\"><text:p>Z"
      "</text:p></table:table-cell></table:table-row>";
  const std::string file = dir.File("wide.fods");
  test_support::WriteBytes(file, Fods(rows));
  const auto started = std::chrono::steady_clock::now();
  const ToolRun run = RunCommand(test_support::ImportCommand() + " " + file + " --into " +
                                 dir.File("Products.mdb"));
  // The bound is generous compared with the second claimed above, to leave room for sanitizer
  // builds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  ASSERT_EQ(run.status, 0) << run.output;
  // 21,000 is the 20,000 P- rows plus the 1,000 copies of the repeated row; the header row is not
  // counted.
  EXPECT_EQ(test_support::QueryText(dir.File("Products.mdb"), "SELECT count(*) FROM Product"),
            "21000");
  // P-7's price comes from the float cell's office:value attribute and is stored as "1.5".
  EXPECT_EQ(test_support::QueryText(dir.File("Products.mdb"),
                                    "SELECT ListPrice FROM Product WHERE PartNumber = 'P-7'"),
            "1.5");
}

// What the reader hands on when only the header's three columns are wanted:
// nothing past them, however far the row's values reach (a row sent 16,383
// cells wide made the sheet above take a minute).
TEST(HostileSheets, TheReaderKeepsNoCellPastTheWantedColumns) {
  // 16,383 empty cells, then a value, which therefore falls in column XFD.
  const std::string value_at_xfd =
      "<table:table-cell table:number-columns-repeated=\"16383\"/><table:table-cell "
      "office:value-type=\"float\" office:value=\"1\"/>";
  // `cells` lists the non-empty texts of the rows after the header, in order. An empty list means
  // nothing past column C survived.
  const struct {
    const char* what;
    std::string row;
    std::vector<std::string> cells;
  } cases[] = {
      {"three values, empty cells repeated to XFD, a value there",
       "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>P-1</text:p>"
       "</table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"1.5\"/>"
       "<table:table-cell office:value-type=\"string\"><text:p>Nut</text:p></table:table-cell>"
       "<table:table-cell table:number-columns-repeated=\"16380\"/><table:table-cell "
       "office:value-type=\"float\" office:value=\"1\"/></table:table-row>",
       {"P-1", "1.5", "Nut"}},
      {"a value in XFD alone", "<table:table-row>" + value_at_xfd + "</table:table-row>", {}},
      {"a value in column D alone",
       "<table:table-row><table:table-cell table:number-columns-repeated=\"3\"/>"
       "<table:table-cell office:value-type=\"float\" office:value=\"4\"/></table:table-row>",
       {}},
      {"one value repeated across the whole width",
       "<table:table-row><table:table-cell office:value-type=\"string\" "
       "table:number-columns-repeated=\"16384\"><text:p>Z</text:p></table:table-cell>"
       "</table:table-row>",
       {"Z", "Z", "Z"}},
  };
  for (const auto& c : cases) {
    // The width is the header's three columns. The visitor's `width` pointer tells the reader
    // which columns are wanted.
    const std::uint32_t width = 3;
    std::vector<std::vector<std::string>> rows;
    price_list::SheetVisitor visit;
    visit.width = &width;
    // Returning true keeps the reader going through the sheet's remaining rows.
    visit.row = [&rows](std::uint32_t /*row*/, std::vector<price_list::SheetCell>& cells) {
      std::vector<std::string>& texts = rows.emplace_back();
      for (const price_list::SheetCell& cell : cells) texts.push_back(cell.text);
      return true;
    };
    // There is no try block here, so a SourceError from the reader fails the test.
    price_list::ReadFlatOdsSheets(Fods(c.row), visit);
    // There is always at least the header row.
    ASSERT_FALSE(rows.empty()) << c.what;
    std::vector<std::string> kept;  // the values after the header's row
    // Starting at 1 skips the header row.
    for (std::size_t r = 1; r < rows.size(); ++r) {
      // No row may carry more cells than the wanted width, whether the extra cells are empty or
      // not.
      EXPECT_LE(rows[r].size(), width) << c.what;
      for (const std::string& text : rows[r]) {
        // Empty cells are dropped, so "a value in column D alone" passes despite its blank A to C.
        // Its expected empty list shows that the value in D is not handed on.
        if (!text.empty()) kept.push_back(text);
      }
    }
    // "Z" repeated across all 16,384 columns must come out as exactly three Zs, one for each
    // wanted column.
    EXPECT_EQ(kept, c.cells) << c.what;
  }
}

}  // namespace
