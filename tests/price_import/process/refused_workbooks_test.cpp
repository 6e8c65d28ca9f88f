// Workbooks saved by Excel that the import does not read (tests/data/excel/
// refused), imported as a user runs the import (and, on the Windows run, the
// .exe under Wine).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/tool_run.h"

namespace {

const std::filesystem::path kExcel = std::filesystem::path(CORVANTA_TEST_DATA) / "excel";

// What Excel saves that this program does not read is refused for what it
// is, saying what to do.
TEST(RefusedWorkbooks, EachIsRefusedForWhatItIs) {
  const struct {
    const char* file;
    const char* said;
  } cases[] = {
      {"protected_passtika.xlsx",
       "it is protected with a password (an encrypted .xlsx or .xlsm "
       "workbook): open it in the spreadsheet program, save it without "
       "a password, and import that"},
      {"password.xls", "it is protected with a password (save it without one)"},
      {"Simple.xlsb",
       "it is a binary workbook (.xlsb), which this program does not read: open it "
       "in the spreadsheet program, save it as an Excel workbook (.xlsx), and "
       "import that"},
  };
  for (const auto& c : cases) {
    const test_support::ToolRun run =
        test_support::RunCommand(test_support::ImportCommand() + " '" +
                                 (kExcel / "refused" / c.file).string() + "' --dry-run");
    EXPECT_EQ(run.status, 1) << c.file << "\n" << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.file << "\n" << run.output;
  }
}

}  // namespace
