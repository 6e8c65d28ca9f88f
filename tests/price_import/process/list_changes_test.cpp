// Every import says what it changes in the list it replaces, and a list
// that looks like a mistake never replaces a good one unless told to.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"

namespace {

using test_support::ReadBytes;
using test_support::RunCommand;
using test_support::ToolRun;
using test_support::WriteBytes;

// The old list: 20 parts, AB-01 .. AB-20, priced 10.00 .. 29.00.
std::vector<test_support::ProductRow> OldList() {
  std::vector<test_support::ProductRow> rows;
  for (int i = 1; i <= 20; ++i) {
    // Pads to two digits, so i = 7 gives "07" and i = 12 gives "12", matching the AB-01 .. AB-20
    // names that the tests look up.
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    // The price is 9 + i, so AB-05 costs 14.00, which is the old price the first test expects in
    // the report's removed row.
    rows.push_back({"AB-" + n, std::to_string(9 + i) + ".00", "Part " + n});
  }
  return rows;
}

// Always writes the header, so an empty vector gives a header-only CSV, which is the emptying
// import in the first-import test.
std::string Csv(const std::vector<std::string>& lines) {
  std::string csv = "Part No,Price,Description\n";
  for (const std::string& line : lines) csv += line + "\n";
  return csv;
}

// The old list with `change` applied to each line ("" drops it).
std::string Edited(const std::function<std::string(int, const std::string&)>& change) {
  std::vector<std::string> lines;
  int i = 0;
  for (const auto& row : OldList()) {
    // The pre-increment hands `change` 1 for the first row, so case numbers in the lambdas equal
    // the part numbers (1 is AB-01).
    std::string line =
        change(++i, *row.part_number + "," + *row.list_price + "," + *row.description);
    // An empty result drops the row, while a result with an embedded "\n" adds two rows, which is
    // how the first test lists AB-06 twice.
    if (!line.empty()) lines.push_back(line);
  }
  return Csv(lines);
}

// Each test gets its own temporary directory, and SetUp writes the 20-part old list into
// Products.mdb and keeps its bytes in `before`, so a test can check the target is untouched or
// restore it.
class ListChanges : public testing::Test {
 protected:
  void SetUp() override {
    test_support::WriteProductsFile(target, OldList());
    before = ReadBytes(target);
  }
  // Rewrites new.csv on every call. The options are appended as they are, so each must begin with
  // a space.
  ToolRun Import(const std::string& csv, const std::string& options = "") {
    WriteBytes(dir.File("new.csv"), csv);
    return RunCommand(test_support::ImportCommand() + " " + dir.File("new.csv") + " --into " +
                      target + options);
  }
  std::string Sql(const std::string& sql) {
    // Runs against old.mdb, which a test must first fill from `before`. The SQL goes inside double
    // quotes, so queries may use only single quotes. Only the output is returned and the exit
    // status is ignored.
    return RunCommand("sqlite3 -batch " + dir.File("old.mdb") + " \"" + sql + "\"").output;
  }

  test_support::TempDir dir;
  // Initialised from `dir`, which works because `dir` is declared first; swapping the two fields
  // would use it unconstructed.
  std::string target = dir.File("Products.mdb");
  std::string before;
};

TEST_F(ListChanges, ImportAndDryRunSayTheSameChange) {
  // 2 added, 1 removed, prices up and down, a case-only difference, a
  // description changed, and a part number listed twice.
  const std::string csv = Edited([](int i, const std::string& line) -> std::string {
                            // Expected totals: 20 old parts minus AB-05 leaves 19 kept, AB-06
                            // counts once as a group, and the two NEW rows appended after the
                            // lambda are the 2 added.
                            switch (i) {
                              case 1:
                                return "AB-01,11.00,Part 01";  // +10 %
                              case 2:
                                // AB-02 was 11.00, so 9.90 is a 10.0% decrease, mirroring AB-01's
                                // 10.00 to 11.00 increase.
                                return "AB-02,9.90,Part 02";  // -10 %
                              case 3:
                                // The part number differs only in case and 12.00 is AB-03's old
                                // price, so it must match AB-03 and produce no report row.
                                return "ab-03,12.00,Part 03";  // case only: kept, unchanged
                              case 4:
                                return "AB-04,13.00,Part four";  // description
                              case 5:
                                return "";  // removed
                              case 6:
                                return "AB-06,15.00,Part 06\nAB-06,16.00,Part 06 large";  // a group
                              default:
                                return line;
                            }
                          }) +
                          "NEW-1,1.00,New one\nNEW-2,2.00,New two\n";
  // The dry run goes first so it sees the untouched target. The real import then runs against the
  // same old list, and both must print the same sentences.
  const ToolRun dry = Import(csv, " --dry-run");
  ASSERT_EQ(dry.status, 0) << dry.output;
  const ToolRun run = Import(csv, " --report " + dir.File("report.csv"));
  ASSERT_EQ(run.status, 0) << run.output;
  // A long line split in two literals on purpose, not a missing comma.
  // NOLINTBEGIN(bugprone-suspicious-missing-comma)
  for (const char* said :
       {"Compared with the list it replaces: 2 parts added, 1 removed, 19 kept (1 part number "
        "listed more than once, compared as groups).\n",
        "Prices changed: 2 (1 up, 1 down, median change ", "descriptions changed: 1.\n",
        "Largest increases:\n  AB-01: 10.00 -> 11.00 (+10.0%)\n",
        "Largest decreases:\n  AB-02: 11.00 -> 9.90 (-10.0%)\n"}) {
    // NOLINTEND(bugprone-suspicious-missing-comma)
    EXPECT_NE(dry.output.find(said), std::string::npos) << said << "\n" << dry.output;
    EXPECT_NE(run.output.find(said), std::string::npos) << said << "\n" << run.output;
  }
  // The report, against both lists as the sqlite3 shell reads them.
  WriteBytes(dir.File("old.mdb"), before);
  const std::string report = ReadBytes(dir.File("report.csv"));
  // Report lines end in CRLF, which is why every expected line below is searched for with "\r\n".
  EXPECT_TRUE(report.starts_with("PartNumber,Change,Old,New\r\n")) << report;
  // Derives the price changes independently of the tool. It joins old and new part numbers
  // case-insensitively and skips part numbers that appear more than once in the new list, so the
  // AB-06 group is left out.
  const std::string prices = Sql(
      "ATTACH '" + target +
      "' AS new; SELECT o.PartNumber || ',price,' || o.ListPrice || ',' || "
      "n.ListPrice FROM Product o JOIN new.Product n ON lower(o.PartNumber) = lower(n.PartNumber) "
      "WHERE o.ListPrice <> n.ListPrice AND (SELECT count(*) FROM new.Product m WHERE "
      "lower(m.PartNumber) = lower(o.PartNumber)) = 1 ORDER BY 1");
  // Old part numbers that have no case-insensitive match in the new list are the removed ones;
  // only AB-05 qualifies.
  const std::string removed =
      Sql("ATTACH '" + target +
          "' AS new; SELECT PartNumber || ',removed,' || ListPrice || ',' FROM "
          "Product WHERE lower(PartNumber) NOT IN (SELECT lower(PartNumber) FROM new.Product)");
  // Pins the SQL results first, so a wrong query cannot make the report check below pass
  // vacuously.
  EXPECT_EQ(prices, "AB-01,price,10.00,11.00\nAB-02,price,11.00,9.90\n");
  EXPECT_EQ(removed, "AB-05,removed,14.00,\n");
  for (const std::string& expected : {prices, removed}) {
    std::size_t start = 0;
    while (start < expected.size()) {
      // Every expected string ends in '\n', so find never returns npos before the loop reaches the
      // end.
      const std::size_t end = expected.find('\n', start);
      const std::string line = expected.substr(start, end - start);
      EXPECT_NE(report.find(line + "\r\n"), std::string::npos) << line << "\n" << report;
      start = end + 1;
    }
  }
  // The change text holds a comma, so the report quotes it as a CSV field.
  EXPECT_NE(report.find("AB-06,\"changed, as a group of rows\",1 rows,2 rows\r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("NEW-2,added,,2.00\r\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("ab-03"), std::string::npos) << "a case-only difference is no change";
}

// A large list is compared by hashes, and only the parts that differ are
// read again from the two files: here from an old list whose rows have
// gaps (rows deleted by hand), with a part number listed three times that
// comes back in another order, unchanged.
TEST_F(ListChanges, AFewDifferencesInALongListAreFoundWhereverItsRowsStand) {
  std::vector<test_support::ProductRow> rows;
  std::vector<std::string> lines;
  // Builds LP-1001 .. LP-1400 priced 1.50 .. 400.50, then a TRIO group of three rows S, M and L.
  for (int i = 1; i <= 400; ++i) {
    const std::string part = "LP-" + std::to_string(1000 + i);
    const std::string price = std::to_string(i) + ".50";
    rows.push_back({part, price, "Long part " + std::to_string(i)});
  }
  for (const char* size : {"S", "M", "L"}) rows.push_back({"TRIO", "5.00", std::string(size)});
  // Removes the fixture's list so WriteProductsFile starts from an empty target.
  std::remove(target.c_str());
  test_support::WriteProductsFile(target, rows);
  ASSERT_EQ(RunCommand("sqlite3 " + target + " 'DELETE FROM Product WHERE rowid BETWEEN 10 AND 19'")
                .status,
            0);
  for (std::size_t i = 0; i < 400; ++i) {
    // These rows are left out of the new list too, so LP-1011 .. LP-1019 are in neither list.
    // LP-1010 comes back at the end and is the single added part.
    if (i + 1 >= 10 && i + 1 <= 19) continue;  // deleted from the old list: added again
    if (i == 200) continue;                    // removed
    std::string price = *rows[i].list_price;
    // 301.50 to 301.75 is +0.083%, printed as the median change +0.1%.
    if (i == 300) price = "301.75";  // from 301.50
    lines.push_back(*rows[i].part_number + "," + price + "," + *rows[i].description);
  }
  // The same three TRIO rows, in another order and case, go mid-list. With equal prices and
  // descriptions the group is kept and unreported.
  lines.insert(lines.begin() + 100, {"trio,5.00,L", "TRIO,5.00,S", "Trio,5.00,M"});
  lines.push_back("LP-1010,10.50,Long part 10");
  const ToolRun run = Import(Csv(lines), " --report " + dir.File("report.csv"));
  ASSERT_EQ(run.status, 0) << run.output;
  // Kept is 389 LP parts plus the TRIO group, giving 390. LP-1201 (i = 200) is the one removed.
  EXPECT_NE(run.output.find("Compared with the list it replaces: 1 part added, 1 removed, 390 kept "
                            "(1 part number listed more than once, compared as groups).\n"
                            "Prices changed: 1 (1 up, 0 down, median change +0.1%)"),
            std::string::npos)
      << run.output;
  // An exact match, so TRIO and the untouched LP rows must not appear in the report at all.
  EXPECT_EQ(ReadBytes(dir.File("report.csv")),
            "PartNumber,Change,Old,New\r\nLP-1010,added,,10.50\r\n"
            "LP-1201,removed,201.50,\r\nLP-1301,price,301.50,301.75\r\n");
}

TEST_F(ListChanges, AListThatLooksWrongIsRefusedUnlessAccepted) {
  const struct {
    const char* what;
    std::string csv;
    const char* said;
  } cases[] = {
      {"every price 0.00 (a price column not recognised)", Edited([](int, const std::string& line) {
         // Keeps the part number and description and zeroes the price, so all 20 kept parts would
         // be priced 0.00.
         return line.substr(0, line.find(',')) + ",0.00," + line.substr(line.rfind(',') + 1);
       }),
       "20 of the 20 parts kept would have a price of 0.00 or none"},
      {"one part in ten kept (another supplier's list)",
       Edited([](int i, const std::string& line) { return i % 10 == 0 ? line : std::string(); }),
       "18 of its 20 parts would be removed (more than half), e.g. AB-01 AB-02"},
      {"prices a hundred times higher (cents read as units)",
       Edited([](int i, const std::string& line) {
         // Rows 1 to 4 were 10.00 to 13.00, so 1000.00 is over ten times higher for 4 of 20 parts.
         return i > 4 ? line : line.substr(0, line.find(',')) + ",1000.00,x";
       }),
       "4 of the 20 parts kept would have a price of 0.00 or none, or one ten times higher or "
       "lower (more than a tenth)"},
  };
  // For each case, a refused import must exit 1, explain why, print the advice and leave the
  // target's bytes as they were. A dry run must refuse as well. Restoring `before` after the
  // accepted run makes the next case compare against the original list.
  for (const auto& c : cases) {
    ToolRun run = Import(c.csv);
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.what << "\n" << run.output;
    EXPECT_NE(run.output.find("If the list is right, import it with --accept-changes."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(ReadBytes(target), before) << c.what << ": the target changed";
    run = Import(c.csv, " --dry-run");
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.output;
    // The advice, followed word for word.
    run = Import(c.csv, " --accept-changes");
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.output;
    WriteBytes(target, before);
  }
  // Two prices in twenty at 0.00 is a new list, not a mistake.
  const ToolRun fine = Import(Edited([](int i, const std::string& line) {
    // Only 2 of 20 prices become 0.00 here, which is below the share that triggers refusal, so the
    // import succeeds.
    return i > 2 ? line : line.substr(0, line.find(',')) + ",0.00,x";
  }));
  EXPECT_EQ(fine.status, 0) << fine.output;
}

TEST_F(ListChanges, AFirstImportAndAnEmptyingOneAreNotCompared) {
  // With no list to replace, the import is a first one and prints no comparison.
  std::remove(target.c_str());
  ToolRun run = Import(Csv({"X-1,1.00,One"}));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Compared with"), std::string::npos) << run.output;
  // Replacing the one-part list with an empty one is allowed by --allow-empty and is not compared
  // either.
  run = Import(Csv({}), " --allow-empty");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Compared with"), std::string::npos) << run.output;
}

}  // namespace

namespace {

// A list an earlier import stored as a German CSV gave it ("10,00"), then
// the same supplier's list again: the same prices are no change, and every
// price x100 (decimals lost in an export) is stopped like any other.
TEST_F(ListChanges, PricesStoredWithDecimalCommasCompareAsNumbers) {
  std::vector<test_support::ProductRow> old_rows = OldList();
  // Stores the old prices as "10,00" .. "29,00", swapping the decimal point for a comma.
  for (auto& row : old_rows) row.list_price->replace(row.list_price->find('.'), 1, ",");
  std::remove(target.c_str());
  test_support::WriteProductsFile(target, old_rows);
  // Rebuilds each row with semicolons and the price's whole part followed by `cents`. With ",00",
  // 10.00 becomes "10,00", the stored text; with "00,00" it becomes "1000,00", a hundredfold
  // price.
  const auto german = [](const char* cents) {
    return Edited([cents](int, const std::string& line) {
      std::string price = line.substr(line.find(',') + 1);
      price = price.substr(0, price.find(','));
      const std::string whole = price.substr(0, price.find('.'));
      return line.substr(0, line.find(',')) + ";" + whole + cents + ";x";
    });
  };
  const auto semicolons = [](std::string csv) {
    // Edited writes a comma header, so the text before the first newline is swapped for a
    // semicolon one.
    csv.replace(0, csv.find('\n'), "Part No;Price;Description");
    return csv;
  };
  ToolRun run = Import(semicolons(german(",00")), " --dry-run");
  EXPECT_EQ(run.status, 0) << run.output;
  // The numbers are equal even though the CSV gives them in a different form, so no price counts
  // as changed, yet the rewrite is still reported.
  EXPECT_NE(run.output.find("Prices changed: 0 (0 up, 0 down)"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Prices written anew as the same numbers: 20 (AB-"), std::string::npos)
      << run.output;
  run = Import(semicolons(german("00,00")));
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("20 of the 20 parts kept would have a price of 0.00 or none, or one "
                            "ten times higher or lower"),
            std::string::npos)
      << run.output;
  // Shows the stored text "10,00" beside the new price read as a number, 1000.00.
  EXPECT_NE(run.output.find("AB-01 10,00 -> 1000.00"), std::string::npos) << run.output;
}

}  // namespace
