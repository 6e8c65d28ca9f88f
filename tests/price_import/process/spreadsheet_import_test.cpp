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
    const ToolRun made = RunCommand("/usr/bin/python3 " CORVANTA_TESTS_DIR
                                    "/price_import/process/write_spreadsheets.py " +
                                    files_->Path());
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
      {"odfpy.ods", kSeen},         {"odfpy.fods", kSeen},
      {"xlwt.xls", kSeen},           // values by libfreexl, formats from its own records
      {"rows-reversed.xls", kSeen},  // its rows stored last first (LibreOffice reads them so)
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
// The Windows program meets a sample of them: each of its starts under Wine
// takes about a second, and its readers are this same code, which the Linux
// run and the fuzz targets put through far more.
TEST_F(SpreadsheetImport, ADamagedSpreadsheetIsRefusedAndTheTargetIsUntouched) {
  const int seeded_per_file = test_support::ImportIsWindows() ? 16 : 90;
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
    for (int i = 0; i < seeded_per_file; ++i) {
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

// A file whose download or copy stopped early, at a tag's end (a text cut
// there still parses as XML): refused as cut short, naming the part, never
// imported as the rows before the cut. LibreOffice's own files, cut halfway
// through their rows or shared texts, each zip rebuilt whole around the cut
// part.
TEST_F(SpreadsheetImport, AFileCutShortIsRefusedNamingWhereItEnds) {
  const std::string data = CORVANTA_TEST_DATA "/supplier/";
  const struct {
    const char* name;
    const char* file;
    const char* part;   // "" for the file itself
    const char* after;  // cut after the middle one of these
    const char* said;
  } cases[] = {
      {"flat OpenDocument", "acme.lo.fods", "", "</table:table-row>",
       "it is cut short: the document ends after"},
      {"OpenDocument's content", "acme.lo.ods", "content.xml", "</table:table-row>",
       "it is cut short: its part content.xml ends after"},
      {"a workbook's sheet", "acme.lo.xlsx", "xl/worksheets/sheet2.xml", "</row>",
       "it is cut short: its part xl/worksheets/sheet2.xml ends after"},
      {"a workbook's shared texts", "acme.lo.xlsx", "xl/sharedStrings.xml", "</si>",
       "it is cut short: its part xl/sharedStrings.xml ends after"},
  };
  WriteBytes(dir.File("cut.py"),
             "import sys, zipfile\n"
             "source, cut, part, after = sys.argv[1:]\n"
             "def halved(text):\n"
             "    ends = [i for i in range(len(text)) if text.startswith(after, i)]\n"
             "    return text[:ends[len(ends) // 2] + len(after)]\n"
             "if not part:\n"
             "    open(cut, 'wb').write(halved(open(source, 'rb').read().decode()).encode())\n"
             "else:\n"
             "    with zipfile.ZipFile(source) as z, zipfile.ZipFile(cut, 'w', 8) as out:\n"
             "        for item in z.infolist():\n"
             "            data = z.read(item.filename)\n"
             "            if item.filename == part:\n"
             "                data = halved(data.decode()).encode()\n"
             "            out.writestr(item, data)\n");
  for (const auto& c : cases) {
    const std::string cut = dir.File(std::string("cut-") + c.file);
    std::string command = "/usr/bin/python3 " + dir.File("cut.py");
    for (const std::string& argument :
         {data + c.file, cut, std::string(c.part), std::string(c.after)}) {
      command += " '";
      command += argument;
      command += "'";
    }
    const ToolRun made = RunCommand(command);
    ASSERT_EQ(made.status, 0) << c.name << "\n" << made.output;
    const ToolRun run = Import(cut);
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.name << "\n" << run.output;
    EXPECT_TRUE(TargetUntouched()) << c.name;
  }
  // A text cut inside a quoted value, its last line without a line end.
  WriteBytes(dir.File("cut.csv"),
             "PartNumber,ListPrice,PartDescription\nA-1,1.00,Nut\nA-2,2.00,\"Wash");
  const ToolRun run = Import(dir.File("cut.csv"));
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("line 3: a quoted field is never closed"), std::string::npos)
      << run.output;
  EXPECT_TRUE(TargetUntouched());
}

// The reader ended from outside (as the out-of-memory killer ends it) while
// it reads a sound workbook: the system is named, not the file.
TEST_F(SpreadsheetImport, AReaderKilledFromOutsideIsNotCalledADamagedFile) {
  if (test_support::ImportIsWindows()) GTEST_SKIP() << "signals are Linux's";
  // Until the kill lands while the reader runs (it may finish first).
  for (int attempt = 0; attempt < 10; ++attempt) {
    const ToolRun run = RunCommand(test_support::ImportCommand() + " '" +
                                   File("large-shared.xlsx") + "' --into " + target +
                                   " --accept-changes 2>&1 & import=$!\n"
                                   "for i in $(seq 1 1000); do\n"
                                   "  reader=$(pgrep -P $import) && break; sleep 0.005\n"
                                   "done\n"
                                   "[ -n \"$reader\" ] && kill -9 $reader\n"
                                   "wait $import");
    if (run.status == 0) {
      WriteBytes(target, before);
      continue;
    }
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("the reader was stopped by the system (out of memory?), not by "
                              "anything in the file"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("damaged"), std::string::npos) << run.output;
    EXPECT_TRUE(TargetUntouched());
    return;
  }
  GTEST_SKIP() << "the reader finished each time before it could be stopped";
}

// A workbook this program does not read is refused for what it is, saying
// what to do: one saved with a password, a binary workbook.
TEST_F(SpreadsheetImport, AWorkbookNotReadIsRefusedForWhatItIs) {
  const struct {
    const char* file;
    const char* said;
  } cases[] = {
      {"encrypted.xlsx",
       "it is protected with a password (an encrypted .xlsx or .xlsm workbook): "
       "open it in the spreadsheet program, save it without a password"},
      {"binary.xlsb",
       "it is a binary workbook (.xlsb), which this program does not read: open it "
       "in the spreadsheet program, save it as an Excel workbook (.xlsx)"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Import(File(c.file));
    EXPECT_EQ(run.status, 1) << c.file << "\n" << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.file << "\n" << run.output;
    EXPECT_EQ(run.output.find("older than Excel 97"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not well-formed"), std::string::npos) << run.output;
  }
  EXPECT_TRUE(TargetUntouched());
}

}  // namespace
