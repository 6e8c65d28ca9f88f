// Spreadsheets as suppliers send them, written by the libraries people write
// them with (write_spreadsheets.py), imported by corvanta-import as a user
// runs it and read back with the sqlite3 shell's view of the file.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"

namespace {

using test_support::ReadBytes;
using test_support::WriteBytes;

using test_support::RunCommand;
using test_support::ToolRun;

std::string Rows(const std::string& path) { return test_support::ProductRows(path); }

// What a person sees in every file's sheet Product (write_spreadsheets.py).
constexpr const char* kSeen =
    "AB-1001|<none>|3.50|Hex nut\n"
    "AB-1002|<none>|12345.00|Washer, flat \"M8\"\n"
    "1003|<none>|0.1|Écrou à créneaux";

class SpreadsheetImport : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    files_ = new test_support::TempDir;
    const ToolRun made = RunCommand(
        "/usr/bin/python3 " CORVANTA_TESTS_DIR "/tools/write_spreadsheets.py " + files_->Path());
    ASSERT_EQ(made.status, 0) << "writing the spreadsheets (python3-openpyxl, python3-xlsxwriter, "
                                 "python3-odf, python3-xlwt)\n"
                              << made.output;
  }
  static void TearDownTestSuite() {
    delete files_;
    files_ = nullptr;
  }
  void SetUp() override {
    test_support::WriteProductsFile(target, {{"OLD-1", "1.00", "The old list"}});
    before = ReadBytes(target);
  }
  static std::string File(const std::string& name) { return files_->File(name); }
  ToolRun Import(const std::string& arguments) {
    // (An unrelated list is replaced on purpose: the guard is tested apart.)
    return RunCommand(test_support::ImportCommand() + " " + arguments + " --into " + target +
                      " --accept-changes");
  }
  bool TargetUntouched() { return ReadBytes(target) == before; }

  static test_support::TempDir* files_;
  test_support::TempDir dir;
  std::string target = dir.File("Products.mdb");
  std::string before;
};

test_support::TempDir* SpreadsheetImport::files_ = nullptr;

TEST_F(SpreadsheetImport, EveryFormatGoesInAsAPersonSeesIt) {
  const struct {
    const char* file;
    const char* seen;
  } cases[] = {
      {"openpyxl.xlsx", kSeen},    // absolute part names, inline strings
      {"xlsxwriter.xlsx", kSeen},  // relative part names, shared strings
      {"odfpy.ods", kSeen},       {"odfpy.fods", kSeen},
      {"xlwt.xls", kSeen},  // values by libfreexl, formats from its own records
  };
  for (const auto& c : cases) {
    const ToolRun run = Import(File(c.file));
    EXPECT_EQ(run.status, 0) << c.file << "\n" << run.output;
    EXPECT_EQ(Rows(target), c.seen) << c.file;
    // Sheet Notes comes first; Product is the one read. Stock's formula
    // has no saved value, which matters nothing: the column is not ours.
    EXPECT_NE(run.output.find("Columns not imported (none of ours): Stock, Updated"),
              std::string::npos)
        << c.file << "\n"
        << run.output;
  }
}

// A large sheet, and a large workbook's shared texts, are read in two
// halves at once: either goes in as the same list as a CSV file does, row
// for row.
TEST_F(SpreadsheetImport, ALargeSheetGoesInAsItsListDoesAsCsv) {
  ToolRun run = Import(File("large.csv"));
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string from_csv = Rows(target);
  EXPECT_NE(from_csv.find("LG-39999|<none>|799.63|Large part 39999, nut"), std::string::npos);
  for (const char* file : {"large.xlsx", "large-shared.xlsx"}) {
    run = Import(File(file));
    ASSERT_EQ(run.status, 0) << file << "\n" << run.output;
    EXPECT_EQ(Rows(target), from_csv) << file;
  }
}

TEST_F(SpreadsheetImport, TheSheetIsNamedOrProductOrTheFirst) {
  ToolRun run = Import(File("xlsxwriter.xlsx") + " --sheet Nope");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("it has no sheet named 'Nope'. Its sheets:\n  --sheet \"Notes\"\n"
                            "  --sheet \"Product\""),
            std::string::npos)
      << run.output;
  for (const char* file : {"xlsxwriter.xlsx", "odfpy.ods", "xlwt.xls"}) {
    run = Import(File(file) + " --sheet Notes");
    EXPECT_EQ(run.status, 1) << file;
    EXPECT_NE(run.output.find("sheet 'Notes', no row names a part-number column. The rows looked "
                              "at:\n  row 1: 'Prices valid from May'"),
              std::string::npos)
        << file << "\n"
        << run.output;
  }
  EXPECT_TRUE(TargetUntouched());
}

TEST_F(SpreadsheetImport, AValueTheSheetCannotGiveMakesItsRowBad) {
  // Stock as the price: row 3's formula was never calculated and saved.
  // (XlsxWriter saves a value for every formula, so its file is not here.)
  for (const char* file : {"openpyxl.xlsx", "odfpy.ods"}) {
    ToolRun run = Import(File(file) + " --column ListPrice=Stock");
    EXPECT_EQ(run.status, 1) << file;
    EXPECT_NE(run.output.find("row 3: cell D3: its formula's value was never saved (open the "
                              "file in a spreadsheet program, save it and import again)."),
              std::string::npos)
        << file << "\n"
        << run.output;
    EXPECT_TRUE(TargetUntouched());
    run = Import(File(file) + " --column ListPrice=Stock --skip-bad-rows");
    EXPECT_EQ(run.status, 0) << file << "\n" << run.output;
    EXPECT_EQ(Rows(target), "AB-1001|<none>|12|Hex nut\n1003|<none>|0.00|Écrou à créneaux") << file;
    WriteBytes(target, before);
  }
}

// Damaged files: cut short, bits flipped, and a few hundred seeded mutants.
// Each ends in a clear refusal with the target untouched or, where the
// damage missed every value, in exactly the values of the sound file: the
// zip formats carry checksums and the reader checks them. (.xls carries
// none: a mutant may change a value there, but never crash or hang.)
TEST_F(SpreadsheetImport, ADamagedSpreadsheetIsRefusedAndTheTargetIsUntouched) {
  std::mt19937 random(20261212);
  int refused = 0;
  int runs = 0;
  for (const char* name : {"openpyxl.xlsx", "xlsxwriter.xlsx", "odfpy.ods", "xlwt.xls"}) {
    const std::string sound = ReadBytes(File(name));
    const bool checked =
        std::string(name).find(".xls") == std::string::npos || std::string(name).ends_with(".xlsx");
    std::vector<std::string> mutants;
    for (const double cut : {0.1, 0.5, 0.9, 0.999}) {
      mutants.push_back(
          sound.substr(0, static_cast<std::size_t>(cut * static_cast<double>(sound.size()))));
    }
    for (int i = 0; i < 90; ++i) {
      std::string mutant = sound;
      const int changes = 1 + static_cast<int>(random() % 4);
      for (int k = 0; k < changes; ++k) {
        char& byte = mutant[random() % mutant.size()];
        byte = static_cast<char>(static_cast<unsigned char>(byte) ^ (1U << (random() % 8)));
      }
      mutants.push_back(mutant);
    }
    // All written first: a file just written is read only once it has
    // stood still for a moment (a writer may still be at it).
    for (std::size_t m = 0; m < mutants.size(); ++m) {
      WriteBytes(dir.File("mutant-" + std::to_string(m) + "-" + name), mutants[m]);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    for (std::size_t m = 0; m < mutants.size(); ++m) {
      const std::string path = dir.File("mutant-" + std::to_string(m) + "-" + name);
      const ToolRun run = Import(path);
      ++runs;
      if (run.status == 0) {
        if (checked) {
          EXPECT_EQ(Rows(target), kSeen) << name << " mutant " << m << "\n" << run.output;
        }
        WriteBytes(target, before);
        continue;
      }
      ++refused;
      ASSERT_EQ(run.status, 1) << name << " mutant " << m << "\n" << run.output;
      EXPECT_NE(run.output.find("corvanta-import: " + path + ": "), std::string::npos)
          << name << " mutant " << m << "\n"
          << run.output;
      EXPECT_TRUE(TargetUntouched()) << name << " mutant " << m;
    }
  }
  EXPECT_GT(refused, runs / 3) << "the mutants should mostly be refused";
}

}  // namespace
