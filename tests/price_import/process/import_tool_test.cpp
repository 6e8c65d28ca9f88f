// corvanta-import as a user runs it: a separate process on real files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "price_import/writer/product_writer.h"
#include "tests/support/fixture_db.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"
#include "tools/catalog/demo_catalog.h"

namespace {

using test_support::QueryText;
using test_support::ReadBytes;
using test_support::WriteBytes;

using test_support::ToolRun;

// `shell` runs first, in the same shell: "umask 077; ". These lists replace
// unrelated ones on purpose: the guard against a list that looks wrong has
// tests of its own (list_changes_test.cpp).
ToolRun Import(const std::string& arguments, const std::string& shell = "") {
  return test_support::RunCommand(shell + test_support::ImportCommand() + " " + arguments +
                                  " --accept-changes");
}

std::string Rows(const std::string& path) { return test_support::ProductRows(path); }

class ImportTool : public testing::Test {
 protected:
  void SetUp() override {
    test_support::WriteProductsFile(target, {{"OLD-1", "1.00", "The old list"}});
    before = ReadBytes(target);
  }
  bool TargetUntouched() { return ReadBytes(target) == before; }
  std::vector<std::string> Listing() { return test_support::Listing(dir.Path()); }

  test_support::TempDir dir;
  std::string target = dir.File("Products.mdb");
  std::string before;
};

TEST_F(ImportTool, TheListStaysReadableForEveryUserWhateverTheUmask) {
  if (test_support::ImportIsWindows()) GTEST_SKIP() << "file modes and the umask are Linux's";
  WriteBytes(dir.File("new.csv"), "PartNumber,ListPrice,PartDescription\nAB-1,1.00,Nut\n");
  const auto mode_of = [](const std::string& path) {
    struct stat s {};
    stat(path.c_str(), &s);
    return s.st_mode & 07777;
  };
  const std::string fresh = dir.File("Fresh.mdb");
  ASSERT_EQ(Import(dir.File("new.csv") + " --into " + fresh, "umask 077; ").status, 0);
  EXPECT_EQ(mode_of(fresh), 0644U) << "a new list";
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(Import(dir.File("new.csv") + " --into " + target, "umask 077; ").status, 0);
  EXPECT_EQ(mode_of(target), 0640U) << "a list imported again keeps its mode";
}

TEST_F(ImportTool, ASourceWithNoRowsNeverReplacesAGoodList) {
  const struct {
    const char* what;
    const char* csv;
    const char* options;
  } cases[] = {
      {"the header only", "PartNumber,ListPrice,PartDescription\n", ""},
      {"every row left out", "PartNumber,ListPrice,PartDescription\n,1.00,Nut\n",
       " --skip-bad-rows"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.File("new.csv"), c.csv);
    const ToolRun run = Import(dir.File("new.csv") + " --into " + target + c.options);
    EXPECT_NE(run.status, 0) << c.what << ": " << run.output;
    EXPECT_NE(run.output.find("--allow-empty"), std::string::npos) << run.output;
    EXPECT_TRUE(TargetUntouched()) << c.what;
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Products.mdb", "new.csv"})) << c.what;
  }
  WriteBytes(dir.File("new.csv"), "PartNumber,ListPrice,PartDescription\n");
  const ToolRun emptied = Import(dir.File("new.csv") + " --into " + target + " --allow-empty");
  EXPECT_EQ(emptied.status, 0) << emptied.output;
  EXPECT_EQ(QueryText(target, "SELECT count(*) FROM Product"), "0") << "emptied on purpose";
}

TEST_F(ImportTool, BlanksAroundPartNumbersAndPricesAreRemoved) {
  WriteBytes(dir.File("new.csv"),
             "PartNumber,ListPrice,PartDescription\n\" AB-2001 \",\" 1.00\t\", Hex nut \n");
  const ToolRun run = Import(dir.File("new.csv") + " --into " + target);
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("2 values trimmed of blanks"), std::string::npos) << run.output;
  // The description is kept as written.
  EXPECT_EQ(Rows(target), "AB-2001|<none>|1.00| Hex nut ");
}

// UTF-16 LE bytes, with its byte-order mark, of a text of ASCII and the
// accented letters of Latin-1.
std::string Utf16Le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFFU));
    bytes.push_back(static_cast<char>(c >> 8U));
  }
  return bytes;
}

// The names an encoding goes by are the system's (iconv's on Linux, the code
// pages' on Windows): these are known to both, and read alike.
TEST_F(ImportTool, TheEncodingAndTheDelimiterCanBeNamed) {
  const struct {
    const char* what;
    std::string bytes;
    const char* options;
    int status;
    const char* rows_or_message;
  } cases[] = {
      {"a UTF-8 file with one stray byte is refused, naming the place",
       "PartNumber,PartDescription\n\xC3\x89-1,x\nE-2,\xC9t\xC9\n", "", 1,
       "line 3, byte 39: this byte is not UTF-8"},
      {"named Windows-1252", "PartNumber,PartDescription\nE-2,\xC9t\xC9\n",
       " --encoding windows-1252 --without ListPrice", 0, "E-2|<none>|0.00|\xC3\x89t\xC3\x89"},
      {"named through iconv", "PartNumber,PartDescription\nE-2,\xE9t\xE9\n",
       " --encoding ISO-8859-1 --without ListPrice", 0, "E-2|<none>|0.00|\xC3\xA9t\xC3\xA9"},
      {"an encoding nobody knows", "PartNumber\nA\n", " --encoding klingon", 1,
       "unknown encoding 'klingon'"},
      {"a DOS code page", "PartNumber,PartDescription\nE-2,\x90t\x82\n",
       " --encoding cp850 --without ListPrice", 0, "E-2|<none>|0.00|\xC3\x89t\xC3\xA9"},
      {"KOI8-R", "PartNumber,PartDescription\nR-1,\xF0\xD2\xC9\xD7\xC5\xD4\n",
       " --encoding koi8-r --without ListPrice", 0,
       "R-1|<none>|0.00|\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
      {"UTF-16 named, its mark dropped", Utf16Le(u"PartNumber,PartDescription\nE-1,\u00C9crou\n"),
       " --encoding utf-16 --without ListPrice", 0,
       "E-1|<none>|0.00|\xC3\x89"
       "crou"},
      {"UTF-16 cut short in a character", Utf16Le(u"PartNumber\nE-1\n") + "A", " --encoding utf-16",
       1, "line 3, byte 33: not utf-16 text (or cut short)"},
      {"a delimiter named", "PartNumber:ListPrice\nA:1\n",
       " --delimiter : --without PartDescription", 0, "A|<none>|1|<none>"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.File("new.csv"), c.bytes);
    const std::string target_before = ReadBytes(target);
    const ToolRun run = Import(dir.File("new.csv") + " --into " + target + c.options);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.output;
    if (c.status == 0) {
      EXPECT_EQ(Rows(target), c.rows_or_message) << c.what;
    } else {
      EXPECT_NE(run.output.find(c.rows_or_message), std::string::npos)
          << c.what << ": " << run.output;
      EXPECT_EQ(ReadBytes(target), target_before) << c.what << ": the target changed";
    }
  }
}

TEST_F(ImportTool, ColumnsAreFoundByCommonNamesOrNamedAndTheRestAreListed) {
  WriteBytes(dir.File("new.csv"),
             "Supplier Ref,Part No.,Category,Unit Price,Desc,Stock\nS-1,P-1,Nuts,1.00,Hex nut,7\n");
  const ToolRun by_table = Import(dir.File("new.csv") + " --into " + target);
  ASSERT_EQ(by_table.status, 0) << by_table.output;
  EXPECT_EQ(Rows(target), "P-1|<none>|1.00|Hex nut");
  EXPECT_NE(by_table.output.find("Columns not imported (none of ours): Supplier Ref, Category, "
                                 "Stock"),
            std::string::npos)
      << by_table.output;
  const ToolRun named =
      Import(dir.File("new.csv") + " --into " + target + " --column PartNumber=\"supplier ref\"");
  ASSERT_EQ(named.status, 0) << named.output;
  EXPECT_EQ(Rows(target), "S-1|<none>|1.00|Hex nut") << "--column wins over the table";
  EXPECT_EQ(Import(dir.File("new.csv") + " --into " + target + " --column Colour=Category").status,
            2);
}

TEST_F(ImportTool, ADryRunSaysWhatAnImportWouldDoAndWritesNothing) {
  WriteBytes(dir.File("new.csv"),
             "Part No;Price;Desc;Stock\n AB-1 ;1,50;Hex nut;7\nAB-2;;Washer;3\n;9,99;none;0\n");
  const auto folder = [&] {
    std::vector<std::string> contents;
    for (const std::string& name : Listing())
      contents.push_back(name + ":" + ReadBytes(dir.File(name)));
    return contents;
  };
  const auto before = folder();
  const ToolRun run = Import(dir.File("new.csv") + " --into " + target + " --dry-run");
  EXPECT_EQ(run.status, 1) << "the empty part number would stop the import: " << run.output;
  // A long line split in two literals on purpose, not a missing comma.
  // NOLINTBEGIN(bugprone-suspicious-missing-comma)
  for (const char* said :
       {"delimited text, UTF-8, ';' between fields", "column 'Part No' -> PartNumber",
        "column 'Stock' left out",
        "line 2: PartNumber \"AB-1\", D2IReference (no value), "
        "ListPrice \"1.50\"",
        "ListPrice \"0.00\" (the default)", "bad row: line 4: PartNumber is empty",
        "2 rows would be imported, 1 bad, 1 values"}) {
    // NOLINTEND(bugprone-suspicious-missing-comma)
    EXPECT_NE(run.output.find(said), std::string::npos) << said << "\n" << run.output;
  }
  const ToolRun skipping =
      Import(dir.File("new.csv") + " --into " + target + " --dry-run --skip-bad-rows");
  EXPECT_EQ(skipping.status, 0) << skipping.output;
  EXPECT_NE(skipping.output.find("would skip line 4"), std::string::npos) << skipping.output;
  EXPECT_EQ(folder(), before) << "a dry run writes nothing";
}

TEST_F(ImportTool, APipeIsReadOnceAndEndlessInputStopsAtItsBound) {
  if (test_support::ImportIsWindows()) GTEST_SKIP() << "named pipes and /dev/zero are Linux's";
  // A named pipe with a writer that writes once and goes: read once, no hang.
  const std::string fifo = dir.File("pipe.csv");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    std::ofstream out(fifo, std::ios::binary);
    out << "PartNumber,ListPrice\nP-1,1.00\n";
    out.close();
    _exit(0);
  }
  const auto started = std::chrono::steady_clock::now();
  const ToolRun piped = Import(fifo + " --into " + target + " --without PartDescription");
  waitpid(writer, nullptr, 0);
  EXPECT_EQ(piped.status, 0) << piped.output;
  EXPECT_EQ(Rows(target), "P-1|<none>|1.00|<none>");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));

  // A source without end (no line break, ever): the read stops at its bound.
  const std::string imported = ReadBytes(target);
  const ToolRun endless = Import("/dev/zero --into " + target);
  EXPECT_EQ(endless.status, 1) << endless.output;
  EXPECT_NE(endless.output.find("line 1 is longer than 4 MB"), std::string::npos) << endless.output;
  EXPECT_EQ(ReadBytes(target), imported);
}

// A CSV that another program truncates and writes again while it is read:
// the import either read one whole version of it or refuses; it never
// reports success for part of the file.
TEST_F(ImportTool, ACsvRewrittenWhileItIsReadIsRefusedNeverCutShort) {
  constexpr int kRows = 300'000;
  std::string csv = "PartNumber,ListPrice,PartDescription\n";
  for (int i = 0; i < kRows; ++i) csv += "P" + std::to_string(1'000'000 + i) + ",1.00,Nut\n";
  const std::string source = dir.File("list.csv");
  WriteBytes(source, csv);
  const pid_t writer = fork();
  if (writer == 0) {
    // Rewrites the file in place, over and over, in 64 KB pieces, until
    // the test stops it (or 30 s have passed).
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      FILE* out = std::fopen(source.c_str(), "wb");
      for (std::size_t at = 0; out != nullptr && at < csv.size(); at += 65536) {
        std::fwrite(csv.data() + at, 1, std::min<std::size_t>(65536, csv.size() - at), out);
        std::fflush(out);
      }
      if (out != nullptr) std::fclose(out);
    }
    _exit(0);
  }
  int refused = 0;
  for (int attempt = 0; attempt < 6; ++attempt) {
    const ToolRun run = Import(source + " --into " + target);
    if (run.status == 0) {
      EXPECT_EQ(QueryText(target, "SELECT count(*) FROM Product"), std::to_string(kRows))
          << run.output;
    } else {
      // Seen changing, or caught empty or with a line cut off.
      ++refused;
      EXPECT_EQ(run.status, 1) << run.output;
      EXPECT_NE(run.output.find("is as it was"), std::string::npos) << run.output;
    }
  }
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  EXPECT_GT(refused, 0) << "the rewrites should have been seen";
}

// A file still being written, in bursts with pauses between them (an export
// or a copy from a slow share): refused, never imported in part.
TEST_F(ImportTool, ACsvStillBeingWrittenInBurstsIsRefused) {
  constexpr int kBursts = 10;  // the writer goes on well past the import's start
  constexpr int kRowsPerBurst = 10'000;
  for (const int pause_ms : {150, 500}) {
    const std::string source = dir.File("growing.csv");
    std::remove(source.c_str());
    const pid_t writer = fork();
    if (writer == 0) {
      FILE* out = std::fopen(source.c_str(), "wb");
      std::fputs("PartNumber,ListPrice,PartDescription\n", out);
      for (int burst = 0; burst < kBursts; ++burst) {
        for (int i = 0; i < kRowsPerBurst; ++i) {
          std::fprintf(out, "P%d-%d,1.00,Nut\n", burst, i);
        }
        std::fflush(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
      }
      std::fclose(out);
      _exit(0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms / 2));
    const ToolRun run = Import(source + " --into " + target);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(run.status, 1) << pause_ms << " ms pauses\n" << run.output;
    EXPECT_NE(run.output.find("it is still being written"), std::string::npos) << run.output;
    EXPECT_TRUE(TargetUntouched()) << pause_ms << " ms pauses";
  }
}

TEST_F(ImportTool, ImportsACsvFileReplacingTheOldList) {
  WriteBytes(dir.File("list.csv"),
             "PartNumber,ListPrice,PartDescription\nAB-1,\"1,234.00\",Hex nut\nAB-2,,Washer\n");
  const ToolRun run = Import(dir.File("list.csv") + " --into " + target);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(
      run.output.find("Imported 2 rows (0 skipped, 0 values trimmed of blanks) into " + target),
      std::string::npos)
      << run.output;
  EXPECT_EQ(Rows(target), "AB-1|<none>|1234.00|Hex nut\nAB-2|<none>|0.00|Washer");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Products.mdb", "list.csv"}));
  // The result has the program's own schema.
  EXPECT_EQ(
      QueryText(target,
                "SELECT count(*) FROM sqlite_schema WHERE name IN ('DescIndex', 'PartIndex')"),
      "2");
}

TEST_F(ImportTool, EachLegacyAccessFileImportsToItsRows) {
  const std::string expected =
      "AB-100|D2I-0001|12.50|Hex bolt M8 x 40, zinc\n"
      "ZX_9%|D2I-0002|1,234.00|Washer 8 mm \"flat\" [pack of 10]; 50% off\n"
      "ÆØ-7|D2I-0003|0.00|Übergangsstück Ø 12 mm – «test»";
  for (const char* name : {"product-V2000.mdb", "product-V2007.accdb"}) {
    const std::string into = dir.File(std::string(name) + ".out");
    const ToolRun run =
        Import(std::string(CORVANTA_TEST_DATA) + "/legacy/" + name + " --into " + into);
    EXPECT_EQ(run.status, 0) << name << ": " << run.output;
    EXPECT_EQ(Rows(into), expected) << name;
  }
}

// A shop moving from its earlier program drops its Access Products.mdb
// beside ours and imports it into itself: it is read whole, then replaced by
// our list, the old file kept beside it (a second conversion keeps a second
// copy, never overwriting the first).
TEST_F(ImportTool, AnAccessListImportedIntoItselfIsConvertedAndKeptBesideIt) {
  const std::string list = dir.File("Products.mdb");
  const std::string into_itself = list + " --into " + list;
  const std::string dry_run = "--dry-run " + into_itself;
  const std::string backup = list + ".access-backup";
  const std::string second = backup + "-2";
  const std::string would_keep = list + " is an Access database: it would be kept as " + backup;
  const std::string kept = "The Access database it replaced is kept as " + backup;
  const std::string kept_second = "kept as " + second;
  for (const char* name : {"product-V2000.mdb", "product-V2007.accdb"}) {
    SCOPED_TRACE(name);
    const std::string access = ReadBytes(std::string(CORVANTA_TEST_DATA) + "/legacy/" + name);
    WriteBytes(list, access);
    const ToolRun dry = Import(dry_run);
    EXPECT_EQ(dry.status, 0) << dry.output;
    EXPECT_NE(dry.output.find(would_keep), std::string::npos) << dry.output;
    EXPECT_EQ(ReadBytes(list), access);
    const ToolRun run = Import(into_itself);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(kept), std::string::npos) << run.output;
    EXPECT_EQ(Rows(list).substr(0, 24), "AB-100|D2I-0001|12.50|He");
    EXPECT_EQ(ReadBytes(backup), access);

    WriteBytes(list, access);  // the old file dropped in again
    const ToolRun again = Import(into_itself);
    EXPECT_NE(again.output.find(kept_second), std::string::npos) << again.output;
    EXPECT_EQ(ReadBytes(second), access);
    EXPECT_EQ(Listing(), (std::vector<std::string>{"Products.mdb", "Products.mdb.access-backup",
                                                   "Products.mdb.access-backup-2"}));
    std::filesystem::remove(backup);
    std::filesystem::remove(second);
  }
}

// A file dropped on the program (or on the Start menu's "Import a price
// list") on Windows: the dry run, a question, the import only on "y", and a
// key awaited at the end whatever the answer.
TEST_F(ImportTool, OnWindowsADroppedFileIsImportedOnlyWhenTheAnswerIsYes) {
  if (!test_support::ImportIsWindows()) GTEST_SKIP() << "the key awaited is Windows'";
  WriteBytes(dir.File("Preisliste März.csv"),
             "PartNumber,ListPrice,PartDescription\nN-1,1.00,Neu\nN-2,2.50,Écrou\n");
  const std::string ask = " " + test_support::ImportCommand() + " --ask '" +
                          dir.File("Preisliste März.csv") + "' --into " + target +
                          " --accept-changes";
  ToolRun run = test_support::RunCommand("printf 'n\\n\\n' |" + ask);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Import 2 parts into " + target + "? [y/N] Nothing was imported; " +
                            target + " is as it was."),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("Press a key to close this window."), std::string::npos);
  EXPECT_TRUE(TargetUntouched());
  run = test_support::RunCommand("printf 'y\\n\\n' |" + ask);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Imported 2 parts"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Press a key to close this window."), std::string::npos);
  EXPECT_EQ(Rows(target), "N-1|<none>|1.00|Neu\nN-2|<none>|2.50|Écrou");
}

// The options that choose a table's columns or rows do not apply to an
// Access file, whose table is read by its column names: refused, not passed
// over in silence.
TEST_F(ImportTool, AnAccessFileRefusesTheOptionsOfTablesAndSaysWhatToDo) {
  const std::string access = std::string(CORVANTA_TEST_DATA) + "/legacy/product-V2000.mdb";
  for (const char* option :
       {"--column PartNumber=Code", "--without ListPrice", "--sheet Prices", "--header-row 2"}) {
    const ToolRun run = Import(access + " --into " + target + " " + option);
    EXPECT_EQ(run.status, 1) << option << ": " << run.output;
    EXPECT_NE(run.output.find("cannot be used with an Access database"), std::string::npos)
        << option << ": " << run.output;
    EXPECT_NE(run.output.find("export the table from Access as CSV"), std::string::npos)
        << run.output;
    EXPECT_TRUE(TargetUntouched()) << option;
  }
}

TEST_F(ImportTool, ADamagedAccessFileEndsInAClearMessageAndTheTargetIsUntouched) {
  for (const char* name :
       {"segv-map_find_next-testodbc.jet3.mdb.gz", "unbounded-memory-monitor.jet4.mdb.gz",
        "unbounded-memory-testodbc.jet3.mdb.gz"}) {
    const std::string damaged = dir.File("damaged.mdb");
    ASSERT_EQ(std::system(("gzip -dc '" + std::string(CORVANTA_TEST_DATA) + "/legacy/damaged/" +
                           name + "' > '" + damaged + "'")
                              .c_str()),
              0);
    const auto started = std::chrono::steady_clock::now();
    const ToolRun run = Import(damaged + " --into " + target);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60)) << name;
    EXPECT_EQ(run.status, 1) << name << ": " << run.output;
    EXPECT_NE(run.output.find("cannot read this file"), std::string::npos)
        << name << ": " << run.output;
    EXPECT_NE(run.output.find("is as it was"), std::string::npos) << run.output;
    EXPECT_TRUE(TargetUntouched()) << name;
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Products.mdb", "damaged.mdb"}));
}

// Every 4 KB page of an Access file zeroed, then scribbled over: the import
// refuses, or gives exactly the sound file's rows (the page held nothing of
// table Product); a damaged table never passes for a shorter price list.
TEST_F(ImportTool, AnAccessFileWithAPageZeroedOrScribbledNeverImportsOtherRows) {
  if (test_support::ImportIsWindows())
    GTEST_SKIP() << "the same reader as on Linux; 56 imports under Wine would take minutes";
  const std::string sound =
      ReadBytes(std::string(CORVANTA_TEST_DATA) + "/legacy/product-V2000.mdb");
  const std::string reference = dir.File("reference.mdb");
  WriteBytes(dir.File("sound.mdb"), sound);
  ASSERT_EQ(Import(dir.File("sound.mdb") + " --into " + reference).status, 0);
  const std::string rows = Rows(reference);
  std::mt19937 random(4096);
  int refused = 0;
  // All written first: a file just written is read only once it has stood
  // still for a moment (a writer may still be at it).
  std::vector<std::string> damaged;
  for (const bool scribble : {false, true}) {
    for (std::size_t page = 0; page * 4096 < sound.size(); ++page) {
      std::string bytes = sound;
      for (std::size_t i = page * 4096; i < std::min(sound.size(), (page + 1) * 4096); ++i) {
        bytes[i] = scribble ? static_cast<char>(random()) : '\0';
      }
      damaged.push_back(dir.File("damaged-" + std::to_string(damaged.size()) + ".mdb"));
      WriteBytes(damaged.back(), bytes);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  for (const std::string& file : damaged) {
    const ToolRun run = Import(file + " --into " + target);
    if (run.status == 0) {
      EXPECT_EQ(Rows(target), rows) << file;
      WriteBytes(target, before);
      continue;
    }
    ++refused;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("cannot read this file"), std::string::npos) << run.output;
    EXPECT_TRUE(TargetUntouched()) << file;
  }
  EXPECT_GT(refused, 0);
}

TEST_F(ImportTool, ABadRowStopsTheImportNamingItsLineAndField) {
  // A control character would garble the row in the list and in what Copy
  // pastes; a tab is kept, and a line break (here inside quotes) becomes a
  // blank.
  WriteBytes(dir.File("list.csv"),
             "PartNumber,PartDescription\nA,ok\tfine\n\"B\",\"two\r\n\nlines\"\n,no part\nC," +
                 std::string(256, 'x') + "\nD,nul" + std::string(1, '\0') + "here\nE,bell\a\n");
  ToolRun run = Import(dir.File("list.csv") + " --into " + target + " --without ListPrice");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("line 6: PartNumber is empty.\nCorrect it in the source, or add "
                            "--skip-bad-rows to import the other rows and list the ones left out."),
            std::string::npos)
      << run.output;
  EXPECT_TRUE(TargetUntouched());

  run = Import(dir.File("list.csv") + " --into " + target + " --without ListPrice --skip-bad-rows");
  EXPECT_EQ(run.status, 0) << run.output;
  for (const char* skipped : {"skipped line 6: PartNumber is empty",
                              "skipped line 7: PartDescription has 256 characters; at most 255 fit",
                              "skipped line 8: PartDescription holds a NUL byte",
                              "skipped line 9: PartDescription holds control character 7"}) {
    EXPECT_NE(run.output.find(skipped), std::string::npos) << skipped << "\n" << run.output;
  }
  EXPECT_NE(run.output.find("Imported 2 rows (4 skipped, 0 values trimmed of blanks, 1 values with "
                            "line breaks joined onto one line)"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(Rows(target), "A|<none>|0.00|ok\tfine\nB|<none>|0.00|two lines");
}

TEST_F(ImportTool, AnImportKilledOutrightLeavesNothingBehindForLong) {
  // What a killed import leaves: its work folder, named after this machine
  // and its process. Another machine's (a shared folder) and a running
  // import's are theirs, and other names are not the import's at all.
  // On Windows it is the new file itself, and the running process is the
  // import's own parent (Linux's process numbers are no Windows ones).
  const bool windows = test_support::ImportIsWindows();
  const std::string ours = price_list::WorkFolderPrefix("Products.mdb");
  const std::string dead = ours + "999999999-a1b2c3";
  const std::string alive = ours + std::to_string(getppid()) + "-d4e5f6";
  const std::string elsewhere = ".Products.mdb.import-othermachine-999999999-a1b2c3";
  // Windows reuses process IDs, and under Wine every program may be 32: a
  // work file is known dead because no process holds it, not by its number.
  const std::string reused = ours + "32-0badf00d";
  for (const std::string& folder : {dead, alive, elsewhere, reused}) {
    if (windows && folder == alive) continue;
    if (!windows && folder == reused) continue;
    if (windows) {
      WriteBytes(dir.File(folder), "unfinished");
      continue;
    }
    ASSERT_EQ(mkdir(dir.File(folder).c_str(), 0700), 0);
    WriteBytes(dir.File(folder + "/Products.mdb"), "unfinished");
  }
  WriteBytes(dir.File(".Products.mdb.import-notes"), "not ours");
  WriteBytes(dir.File("list.csv"), "PartNumber\nA\n");
  const ToolRun run = Import(dir.File("list.csv") + " --into " + target +
                             " --without ListPrice --without PartDescription");
  EXPECT_EQ(run.status, 0) << run.output;
  std::vector<std::string> expected = {elsewhere, ".Products.mdb.import-notes", "Products.mdb",
                                       "list.csv"};
  if (!windows) expected.push_back(alive);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(), expected);
}

TEST_F(ImportTool, AMalformedOrMissingSourceLeavesTheTargetAsItWas) {
  WriteBytes(dir.File("bad.csv"), "PartNumber,ListPrice,PartDescription\nA,1.00,Nut,too many\n");
  for (const std::string& source : {dir.File("bad.csv"), dir.File("missing.csv")}) {
    const ToolRun run = Import(source + " --into " + target);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_TRUE(TargetUntouched()) << source;
  }
  EXPECT_EQ(Import("").status, 2);
}

TEST_F(ImportTool, ADiskThatFillsUpEndsTheImportWithTheTargetAsItWas) {
  // The new list is written while the source is still being read: a write
  // that fails on the way is reported, and nothing of it is left.
  if (test_support::ImportIsWindows()) GTEST_SKIP() << "a file size limit is the shell's";
  {
    std::ofstream csv(dir.File("big.csv"), std::ios::binary);
    demo_catalog::WriteCsv(csv, 200000);
  }
  const ToolRun run =
      Import(dir.File("big.csv") + " --into " + target, "trap '' XFSZ; ulimit -f 2048; ");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Disk or network error"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Nothing was imported"), std::string::npos) << run.output;
  EXPECT_TRUE(TargetUntouched());
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Products.mdb", "big.csv"}));
}

TEST_F(ImportTool, AnInterruptedImportLeavesTheTargetByteForByte) {
  {
    std::ofstream csv(dir.File("big.csv"), std::ios::binary);
    demo_catalog::WriteCsv(csv, 400000);
  }
  const pid_t child = fork();
  if (child == 0) {
    const std::string command =
        "exec " + test_support::ImportCommand() + " " + dir.File("big.csv") + " --into " + target;
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130) << "the import finished before it was interrupted";
  EXPECT_TRUE(TargetUntouched());
  EXPECT_EQ(Listing(), (std::vector<std::string>{"Products.mdb", "big.csv"}));
}

TEST(DemoCatalog, IsTheSameForTheSameSeedAndImports) {
  std::ostringstream a;
  std::ostringstream b;
  demo_catalog::WriteCsv(a, 2000, 7);
  demo_catalog::WriteCsv(b, 2000, 7);
  EXPECT_EQ(a.str(), b.str());
  test_support::TempDir dir;
  WriteBytes(dir.File("demo.csv"), a.str());
  const ToolRun run = Import(dir.File("demo.csv") + " --into " + dir.File("Products.mdb"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(QueryText(dir.File("Products.mdb"), "SELECT count(*) FROM Product"), "2000");
  // Some accents, some capitals, some repeated part numbers.
  EXPECT_NE(QueryText(dir.File("Products.mdb"),
                      "SELECT count(*) FROM Product WHERE PartDescription LIKE '%é%'"),
            "0");
  EXPECT_NE(
      QueryText(dir.File("Products.mdb"),
                "SELECT count(*) FROM Product WHERE PartDescription = upper(PartDescription)"),
      "0");
  EXPECT_NE(QueryText(dir.File("Products.mdb"),
                      "SELECT count(*) - count(DISTINCT PartNumber) FROM Product"),
            "0");
}

// A device's name as the target or the source on Windows (CON, NUL, COM1,
// aux.mdb in any folder): refused at once for what it is, never waited on.
TEST_F(ImportTool, OnWindowsADeviceNameIsRefusedForWhatItIs) {
  if (!test_support::ImportIsWindows()) GTEST_SKIP() << "these names are Windows' devices";
  WriteBytes(dir.File("new.csv"), "PartNumber,ListPrice\nN-1,1.00\n");
  for (const char* device : {"NUL", "CON", "COM1", "aux.mdb", "Z:\\tmp\\lpt3.txt", "con .mdb"}) {
    ToolRun run = test_support::RunCommand(test_support::ImportCommand() + " " +
                                           dir.File("new.csv") + " --into '" + device + "'");
    EXPECT_EQ(run.status, 2) << device << "\n" << run.output;
    EXPECT_NE(run.output.find("Windows keeps that name for a device, not a file"),
              std::string::npos)
        << device << "\n"
        << run.output;
    run = test_support::RunCommand(test_support::ImportCommand() + " '" + device + "' --into " +
                                   target);
    EXPECT_EQ(run.status, 2) << device << "\n" << run.output;
  }
  EXPECT_TRUE(TargetUntouched());
}

// Every column can be named, so that a refusal's advice, followed word for
// word, imports: a header that is only punctuation, two columns with one
// header (named by their letter), two headers that differ only inside
// brackets (each its own column).
TEST_F(ImportTool, EveryColumnCanBeNamedAndTheAdviceWorksWordForWord) {
  const struct {
    const char* name;
    const char* csv;
    const char* advice;  // the refusal's option line followed
    const char* stored;
  } cases[] = {
      {"a header '#'", "#,Description,Price\nA-1,Nut,1.00\n", "--column PartNumber=\"#\"",
       "A-1|<none>|1.00|Nut"},
      {"two columns named City", "Ref,City,Price,City\nA-1,Lyon,1.00,Paris\n",
       "--column PartDescription=\"@D\"", "A-1|<none>|1.00|Paris"},
      {"names that differ inside brackets",
       "Ref,Cost (Max'd),Cost (Bucket),Description\n"
       "A-1,9.00,1.00,Nut\n",
       "--column ListPrice=\"Cost (Bucket)\"", "A-1|<none>|1.00|Nut"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.File("list.csv"), c.csv);
    ToolRun run = Import(dir.File("list.csv") + " --into " + target);
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find("\n  " + std::string(c.advice) + "\n"), std::string::npos)
        << c.name << "\n"
        << run.output;
    EXPECT_TRUE(TargetUntouched()) << c.name;
    run = Import(dir.File("list.csv") + " --into " + target + " " + c.advice);
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output;
    EXPECT_EQ(Rows(target), c.stored) << c.name;
    WriteBytes(target, before);
  }
}

// A text's prices are numbers in the supplier's writing: the decimal
// separator its prices show is used for all of them; where none shows it,
// the import asks, and its advice followed imports; a price written the
// other way than the rest makes its row bad.
TEST_F(ImportTool, ATextsPricesAreReadWithTheDecimalSeparatorTheyShow) {
  const struct {
    const char* name;
    const char* csv;
    const char* options;
    int status;
    const char* said;    // in the output
    const char* stored;  // the list after it ("" for untouched)
  } cases[] = {
      {"told by a later price: the earlier ones wait for it", "Ref;Price\nA-1;1.234\nA-2;2,50\n",
       "", 0, "", "A-1|<none>|1234|<none>\nA-2|<none>|2.50|<none>"},
      {"the dry run names it", "Ref;Price\nA-1;1.234\nA-2;2,50\n", " --dry-run", 0,
       "Prices have a decimal comma (line 3: '2,50'): 1.231,92 is stored as 1231.92.", ""},
      {"never told", "Ref;Price\nA-1;1.234\nA-2;7\n", "", 1,
       "(line 2: '1.234'). Say which: import with --decimal . or with --decimal ,", ""},
      {"never told, answered", "Ref;Price\nA-1;1.234\nA-2;7\n", " --decimal ,", 0, "",
       "A-1|<none>|1234|<none>\nA-2|<none>|7|<none>"},
      {"never told, answered the other way", "Ref;Price\nA-1;1.234\nA-2;7\n", " --decimal .", 0, "",
       "A-1|<none>|1.234|<none>\nA-2|<none>|7|<none>"},
      {"one price written the other way", "Ref;Price\nA-1;2,50\nA-2;3.75\n", "", 1,
       "line 3: its price '3.75' is not written with a decimal comma as the file's other prices "
       "are (line 2: '2,50')",
       ""},
      {"no number at all is kept as written", "Ref,Price\nA-1,on request\nA-2,1.50\n", "", 0, "",
       "A-1|<none>|on request|<none>\nA-2|<none>|1.50|<none>"},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.File("list.csv"), c.csv);
    const ToolRun run = Import(dir.File("list.csv") + " --into " + target +
                               " --without PartDescription" + c.options);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find(c.said), std::string::npos) << c.name << "\n" << run.output;
    if (*c.stored == '\0') {
      EXPECT_TRUE(TargetUntouched()) << c.name;
    } else {
      EXPECT_EQ(Rows(target), c.stored) << c.name;
    }
    WriteBytes(target, before);
  }
}

// Rows below the table with something only in columns none of ours takes
// (a total, a note) are no parts: left out and named, as headings are. A row
// with a price or a description but no part number is still a bad row.
TEST_F(ImportTool, ANoteBelowTheTableIsLeftOutAndNamedAPricedRowIsNot) {
  WriteBytes(dir.File("list.csv"),
             "PartNumber,ListPrice,PartDescription,Stock\nA-1,1.00,Nut,4\nA-2,2.00,Bolt,5\n"
             ",,,Total: 9 in stock\n");
  ToolRun run = Import(dir.File("list.csv") + " --into " + target);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("not a part: line 4 'Total: 9 in stock'"), std::string::npos)
      << run.output;
  EXPECT_EQ(Rows(target), "A-1|<none>|1.00|Nut\nA-2|<none>|2.00|Bolt");
  WriteBytes(dir.File("list.csv"),
             "PartNumber,ListPrice,PartDescription,Stock\nA-1,1.00,Nut,4\n,3.00,,Total\n");
  run = Import(dir.File("list.csv") + " --into " + target);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("line 3: PartNumber is empty"), std::string::npos) << run.output;
}

}  // namespace

namespace {

TEST_F(ImportTool, TheListRecordsTheDateItsPricesAreValidFrom) {
  WriteBytes(dir.File("list.csv"), "PartNumber,ListPrice,PartDescription\nAB-1,1.00,Nut\n");
  // By default the source file's date (here set to noon, May 4, 2026, local time).
  ASSERT_EQ(std::system(("touch -d '2026-05-04 12:00' " + dir.File("list.csv")).c_str()), 0);
  ToolRun run = Import(dir.File("list.csv") + " --into " + target);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("prices as of 2026-05-04."), std::string::npos) << run.output;
  EXPECT_EQ(QueryText(target, "SELECT group_concat(PricesAsOf) FROM PriceListDate"), "2026-05-04");

  run = Import(dir.File("list.csv") + " --into " + target + " --as-of 2026-09-30");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(QueryText(target, "SELECT group_concat(PricesAsOf) FROM PriceListDate"), "2026-09-30");

  const std::string imported = ReadBytes(target);
  for (const char* bad : {"2026-02-30", "30/09/2026", "2026-9-30", ""}) {
    run = Import(dir.File("list.csv") + " --into " + target + " --as-of '" + bad + "'");
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.output.find("--as-of takes a date as YYYY-MM-DD"), std::string::npos) << bad;
  }
  EXPECT_EQ(ReadBytes(target), imported);
}

}  // namespace
