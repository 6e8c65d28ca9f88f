// Access databases written by Access itself (tests/data/access, from
// Jackcess's public test files, their sources in README.md there; the shops'
// legacy price lists in tests/data/legacy): every row of every table as our
// reader gives it, against mdb-export's (mdbtools) reading of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "price_import/sources/access/access_database.h"
#include "price_import/sources/little_endian.h"
#include "price_import/sources/source_error.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tool_run.h"

namespace {

namespace fs = std::filesystem;
using price_list::SourceError;
using price_list::access::AccessDatabase;
using price_list::access::JetType;

// Every name in kFiles is relative to this directory, e.g. "access/testV1997.mdb.gz" or
// "legacy/product-V2000.mdb".
const fs::path kData = fs::path(CORVANTA_TEST_DATA);

// Unpacked (.gz) into `dir`; the file's bytes.
std::string Unpacked(const test_support::TempDir& dir, const std::string& name) {
  const fs::path source = kData / name;
  // Only the last extension is dropped: "testV1997.mdb.gz" is copied to "testV1997.mdb", but
  // "product-V2000.mdb" to "product-V2000". The test below rebuilds the path the same way to hand
  // mdbtools the same file.
  const std::string path = dir.File(source.filename().replace_extension("").string());
  // A .gz file is unpacked with gunzip; any other file is copied as it is.
  const std::string command = source.extension() == ".gz"
                                  ? "gunzip -c '" + source.string() + "' > '" + path + "'"
                                  : "cp '" + source.string() + "' '" + path + "'";
  // A failed command is reported but does not stop the test, so the bytes read next may be empty.
  EXPECT_EQ(test_support::RunCommand(command).status, 0) << command;
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each separator splits, so n separators give n+1 parts: "a\nb\n" split by "\n" gives {"a", "b",
// ""}. Empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  // Each search starts just after the previous separator, so a separator's own characters are
  // never found again.
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, from)) {
    parts.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  parts.push_back(text.substr(from));
  return parts;
}

// mdb-export's separators: the files' texts hold every character, control
// characters too, but none of these runs.
const std::string kRowEnd = "<#row#>";
// kNull is passed to mdb-export as its text for a missing value (through printf '\035' below). Our
// reader's missing values are written as the same character, so both sides' lines compare as plain
// strings.
const std::string kCellEnd = "<#cell#>";
constexpr char kNull = '\035';  // a cell that is only this: no value

// A table as mdb-export reads it: its header's names, then its rows, each
// cell its text or kNull for no value.
std::vector<std::vector<std::string>> ExportedRows(const std::string& path,
                                                   const std::string& table) {
  // The header row is kept, so rows[0] holds the column names. Dates are written in one fixed
  // form, and binary cells are stripped. Anything mdb-export writes to stderr is dropped, so only
  // the exit status tells of a failure.
  const std::string command = "mdb-export -Q -d '" + kCellEnd + "' -R '" + kRowEnd +
                              "' -0 \"$(printf '\\035')\" -T '%Y-%m-%d %H:%M:%S' -b strip '" +
                              path + "' '" + table + "' 2>/dev/null";
  const test_support::ToolRun run = test_support::RunCommand(command);
  EXPECT_EQ(run.status, 0) << command;
  std::vector<std::vector<std::string>> rows;
  for (const std::string& row : Split(run.output, kRowEnd)) {
    // The first piece, the header, is always kept, even when empty. Any empty piece after it is
    // dropped, such as the one left after a trailing row end.
    if (!row.empty() || rows.empty()) rows.push_back(Split(row, kCellEnd));
  }
  return rows;
}

// A column left out of the comparison, because mdbtools reads it wrongly; `why` says how.
struct Known {
  const char* table;
  const char* column;
  const char* why;  // what mdbtools gets wrong there
};

// A file under kData. `what` names what it tries and is shown in each failure's trace. `known`
// lists the columns not compared.
struct AccessFile {
  const char* name;
  const char* what;
  std::vector<Known> known = {};
};

// Files ending in .gz are unpacked into a temporary directory before either reader sees them.
const std::vector<AccessFile> kFiles = {
    {"legacy/product-V2000.mdb", "Jet 4 price list of the earlier program"},
    {"legacy/product-V2007.accdb", "ACE 2007 price list of the earlier program"},
    {"access/testV1997.mdb.gz",
     "Jet 3: text, Byte, Integer, Long, Double, Date/Time, Currency, Yes/No, several tables"},
    {"access/delTestV1997.mdb.gz", "Jet 3: deleted rows"},
    {"access/testIndexCodesV1997.mdb.gz",
     "Jet 3: every Windows-1252 character, dates before 1900, 30 tables",
     {{"Table1", "data",
       "mdbtools writes 0x81 0x8D 0x8F 0x90 0x9D, which 1252 leaves undefined, as ?"},
      {"Table1_desc", "data", "the same"},
      {"Table14", "data", "the same"},
      {"Table14_desc", "data", "the same"},
      {"Table6", "data", "mdbtools writes dates before 1900 as 1900-01-00"},
      {"Table6_desc", "data", "the same"}}},
    {"access/delColTestV2000.mdb.gz", "Jet 4: columns deleted after rows were written"},
    {"access/overflowTestV2000.mdb.gz", "Jet 4: rows moved to another page when they grew"},
    {"access/test2V2000.mdb.gz", "Jet 4: memos kept in a long-value row, 80 columns"},
    {"access/long-memo.jet4.mdb.gz", "Jet 4: a memo of 5,000 characters over three pages"},
    {"access/testUnicodeCompV2003.mdb.gz", "Jet 4: compressed Unicode text"},
    {"access/fixedNumericTestV2007.accdb.gz", "ACE 2007: Decimal columns"},
    {"access/testEmoticonsV2010.accdb.gz",
     "ACE 2010: characters outside the BMP (surrogate pairs)",
     {{"data", "data", "mdbtools writes each half of a surrogate pair as ?"}}},
    {"access/oldDatesV2007.accdb.gz",
     "ACE 2007: dates back to 1492",
     {{"Table1", "DateField", "mdbtools writes dates before 1900 as 1900-01-00"}}},
};

// OLE, binary and GUID columns are not compared; every other type is compared as text.
bool Readable(JetType type) {
  return type != JetType::kOle && type != JetType::kBinary && type != JetType::kGuid;
}

// The file's tables' rows, as ours and as mdb-export read them, sorted
// (mdbtools gives a row moved to another page after the others).
TEST(AccessFiles, EveryTableReadsAsMdbExportReadsIt) {
  for (const AccessFile& file : kFiles) {
    SCOPED_TRACE(std::string(file.name) + ": " + file.what);
    test_support::TempDir dir;
    const std::string bytes = Unpacked(dir, file.name);
    // The same name Unpacked gave the copy, for mdb-tables and mdb-export to open.
    const std::string path =
        dir.File(fs::path(file.name).filename().replace_extension("").string());
    // Our reader parses the bytes in memory, while mdbtools reads the file on disk.
    const AccessDatabase database(bytes);
    const std::vector<std::string> tables = database.TableNames();
    const test_support::ToolRun listed = test_support::RunCommand("mdb-tables -1 '" + path + "'");
    // mdb-tables -1 prints one name per line. The trailing newline leaves an empty last part,
    // which pop_back drops.
    std::vector<std::string> expected_tables = Split(listed.output, "\n");
    expected_tables.pop_back();
    // Compared as sets: the order of the tables does not matter, and duplicates collapse.
    EXPECT_EQ(std::set<std::string>(tables.begin(), tables.end()),
              std::set<std::string>(expected_tables.begin(), expected_tables.end()));
    // Counts every cell compared, over all tables. A file whose columns were all skipped fails at
    // the end, instead of passing without having compared anything.
    std::size_t values = 0;
    for (const std::string& name : tables) {
      SCOPED_TRACE("table " + name);
      const auto table = database.Table(name);
      const auto exported = ExportedRows(path, name);
      ASSERT_FALSE(exported.empty());
      std::vector<std::size_t> wanted;    // our columns read
      std::vector<std::size_t> their_at;  // each one's place in mdb-export's header
      // Picks the columns to compare and maps each one to mdb-export's column of the same name. If
      // our column 2 is the fourth name in mdb-export's header, `wanted` gets 2 and `their_at`
      // gets 3.
      for (std::size_t c = 0; c < table.Columns().size(); ++c) {
        const auto& column = table.Columns()[c];
        const bool known = std::any_of(file.known.begin(), file.known.end(), [&](const Known& k) {
          return name == k.table && column.name == k.column;
        });
        if (!Readable(column.type) || column.calculated || known) continue;
        const auto at = std::find(exported[0].begin(), exported[0].end(), column.name);
        // Every column kept must be one mdb-export also gives, matched by exact name.
        ASSERT_NE(at, exported[0].end()) << column.name;
        wanted.push_back(c);
        their_at.push_back(static_cast<std::size_t>(at - exported[0].begin()));
      }
      std::vector<std::string> ours;
      price_list::access::ForEachRowText(database.File(), table, wanted, std::size_t{1} << 20U,
                                         [&](std::vector<std::optional<std::string>>& row) {
                                           // A row becomes each wanted cell followed by kCellEnd,
                                           // with kNull for no value. This is the same form built
                                           // from mdb-export's cells below.
                                           std::string line;
                                           for (const auto& value : row)
                                             line += (value ? *value : std::string(1, kNull)) +
                                                     kCellEnd;
                                           ours.push_back(line);
                                         });
      std::vector<std::string> theirs;
      for (std::size_t r = 1; r < exported.size(); ++r) {
        std::string line;
        for (const std::size_t at : their_at) {
          // A row with fewer cells than the header yields "<missing>". No read value is written
          // that way, so the gap shows up in the diff.
          line += (at < exported[r].size() ? exported[r][at] : "<missing>") + kCellEnd;
        }
        theirs.push_back(line);
      }
      // Sorting compares the rows regardless of order but still counts duplicates.
      std::sort(ours.begin(), ours.end());
      std::sort(theirs.begin(), theirs.end());
      EXPECT_EQ(ours, theirs);
      // The row count must also match the table's own stated count, so a row both readers skip is
      // still caught.
      EXPECT_EQ(ours.size(), table.StatedRows());
      values += ours.size() * wanted.size();
    }
    EXPECT_GT(values, 0U);
  }
}

// Returns the text of a SourceError thrown by `read`. Any other exception passes on to the test. A
// read that throws nothing returns a marker that no expected message begins with.
std::string Message(const std::function<void()>& read) {
  try {
    read();
  } catch (const SourceError& e) {
    return e.what();
  }
  return "<read without a refusal>";
}

// Every table read whole, every column that holds text.
void ReadEverything(const std::string& bytes) {
  const AccessDatabase database(bytes);
  for (const std::string& name : database.TableNames()) {
    const auto table = database.Table(name);
    // All columns are read, the ones Readable leaves out included, so a column our reader cannot
    // read makes the whole read throw.
    std::vector<std::size_t> all;
    for (std::size_t c = 0; c < table.Columns().size(); ++c) all.push_back(c);
    // The rows are thrown away; only a refusal matters here.
    price_list::access::ForEachRowText(database.File(), table, all, std::size_t{1} << 20U,
                                       [](std::vector<std::optional<std::string>>&) {});
  }
}

// What our reader does not read is refused for what it is, with the way
// round it; the header's fields are masked, so each mutant flips the stored
// byte, which flips the masked value alike.
TEST(AccessFiles, WhatIsNotReadIsRefusedForWhatItIs) {
  test_support::TempDir dir;
  const std::string jet3 = Unpacked(dir, "access/testV1997.mdb.gz");
  const std::string jet4 = Unpacked(dir, "legacy/product-V2000.mdb");
  // Takes a copy and XORs one byte of it: with(jet3, 0x42, 'A') flips byte 0x42 by 0x41.
  auto with = [](std::string bytes, std::size_t at, char flip) {
    bytes[at] = static_cast<char>(bytes[at] ^ flip);
    return bytes;
  };
  struct Case {
    const char* what;
    std::function<void()> read;
    const char* said;
  };
  // Each `AccessDatabase{...}` is a discarded temporary, so it is the opening alone that must
  // refuse.
  const Case cases[] = {
      {"a Jet 3 file with a password", [&] { AccessDatabase{with(jet3, 0x42, 'A')}; },
       "it is an Access database protected by a password, which corvanta-import cannot read. "
       "Open it in Microsoft Access, export table Product as an Excel workbook (.xlsx) or as a "
       "text file (.csv), and import that file instead"},
      {"a Jet 4 file with a password", [&] { AccessDatabase{with(jet4, 0x43, 'B')}; },
       "it is an Access database protected by a password"},
      {"an encrypted file", [&] { AccessDatabase{with(jet4, 0x3E, 1)}; },
       "it is an encrypted Access database"},
      {"a version after ACE's", [&] { AccessDatabase{with(jet4, 0x14, 0x21)}; },
       "it is an Access database of a version it does not know"},
      {"no Access file", [&] { AccessDatabase{with(jet4, 5, 'x')}; },
       "it is not an Access database"},
      {"a file without table Product", [&] { AccessDatabase{jet3}.Table("Product"); },
       "it has no table Product"},
      {"a calculated field",
       [&] { ReadEverything(Unpacked(dir, "access/calcFieldTestV2010.accdb.gz")); },
       "its column LastFirst is a calculated field, which corvanta-import does not read. Open "
       "it in Microsoft Access, export the table as an Excel workbook (.xlsx), and import that "
       "file instead"},
      {"Date/Time Extended (Access 2019)",
       [&] { ReadEverything(Unpacked(dir, "access/extDateTestV2019.accdb.gz")); },
       "its column DateExt holds values corvanta-import does not read"},
  };
  for (const Case& c : cases) {
    // rfind(said, 0) == 0 holds only when the message begins with `said`. The first case gives the
    // whole message; the others give its beginning.
    EXPECT_EQ(Message(c.read).rfind(c.said, 0), 0U) << c.what << ": " << Message(c.read);
  }
}

// The first page holding `marker` (a column's name, UCS-2 in Jet 4) whose
// type is `type`: where a mutant is made.
std::size_t PageWith(const std::string& bytes, std::size_t page_size, char type,
                     const std::string& marker) {
  // Page 0 is never searched and only whole pages are looked at. A returned 0 therefore always
  // means no page was found.
  for (std::size_t at = page_size; at + page_size <= bytes.size(); at += page_size) {
    if (bytes[at] == type && bytes.substr(at, page_size).find(marker) != std::string::npos) {
      return at;
    }
  }
  ADD_FAILURE() << "no page with the marker";
  return 0;
}

// Each ASCII character followed by a zero byte, as little-endian UCS-2: "Pa" becomes 'P', 0, 'a',
// 0. This holds only for ASCII.
std::string Ucs2(const std::string& ascii) {
  std::string out;
  for (const char c : ascii) out += std::string{c, '\0'};
  return out;
}

// Little-endian, low byte first: 0x1FFF is stored as 0xFF, 0x1F.
void Put16(std::string& bytes, std::size_t at, unsigned value) {
  bytes[at] = static_cast<char>(value & 0xFFU);
  bytes[at + 1] = static_cast<char>(value >> 8U);
}

// The low half is stored first, so 0x00FFFFFF is stored as FF FF FF 00.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
  Put16(bytes, at, value & 0xFFFFU);
  Put16(bytes, at + 2, value >> 16U);
}

// Damaged files, each as a damage that has been seen or that a reader must
// not trust: every one refused as damaged, never read past its end, looped
// on or allowed to fill memory.
TEST(AccessFiles, DamagedFilesAreRefusedAsDamaged) {
  test_support::TempDir dir;
  const std::string sound = Unpacked(dir, "legacy/product-V2000.mdb");
  const std::string memo = Unpacked(dir, "access/long-memo.jet4.mdb.gz");
  // Both files damaged here are Jet 4 or later, whose pages are 4096 bytes.
  constexpr std::size_t kPage = 4096;
  // The page whose first byte is 0x02 and which holds "PartNumber" in UCS-2: table Product's
  // definition, given as a byte offset.
  const std::size_t definition = PageWith(sound, kPage, 0x02, Ucs2("PartNumber"));
  // The page number is the byte offset divided by the page size.
  const auto definition_page = static_cast<std::uint32_t>(definition / kPage);
  // A data page of table Product: one owned by its definition.
  std::size_t data = 0;
  for (std::size_t at = kPage; at + kPage <= sound.size() && data == 0; at += kPage) {
    // A page whose first byte is 0x01 and whose 32-bit value at offset 4 is the definition's page
    // number. Only the first such page is taken.
    if (sound[at] == 0x01 && price_list::Le32(sound, at + 4) == definition_page) data = at;
  }
  // Without such a page `data` stays 0, and the cases that damage it would write into the file's
  // first page.
  ASSERT_NE(data, 0U);
  // The memo's chain is on the file's last three pages (make-long-memo.py).
  const std::size_t memo_last_page = memo.size() - kPage;
  // For a file of 10 pages (40,960 bytes), the last page is at offset 36,864 and the chain starts
  // at page 7.
  const auto memo_first_page = static_cast<std::uint32_t>(memo.size() / kPage - 3);
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const std::string* file;
  };
  // Each case writes an out-of-range value where the reader finds a page, a count or an offset.
  // For example, 0x1FFF is 8,191, past the end of a 4,096-byte page, and 0x7FFF is 32,767.
  const Case cases[] = {
      {"cut after the catalog", [](std::string& b) { b.resize(3 * kPage); }, &sound},
      {"cut inside its last page", [](std::string& b) { b.resize(b.size() - 2000); }, &memo},
      {"a definition continued on itself",
       [&](std::string& b) { Put32(b, definition + 4, definition_page); }, &sound},
      {"a definition continued past the file",
       [&](std::string& b) { Put32(b, definition + 4, 0x00FFFFFF); }, &sound},
      {"65,535 columns", [&](std::string& b) { Put16(b, definition + 45, 0xFFFF); }, &sound},
      {"4 billion indexes before the columns",
       [&](std::string& b) { Put32(b, definition + 51, 0xFFFFFFFF); }, &sound},
      {"its page map in a page past the file",
       [&](std::string& b) { Put32(b, definition + 55, 0xFFFFFF00); }, &sound},
      {"a row beginning past its page", [&](std::string& b) { Put16(b, data + 14, 0x1FFF); },
       &sound},
      {"a row count past its page", [&](std::string& b) { Put16(b, data + 12, 0x7FFF); }, &sound},
      {"a row with more columns than bytes",
       [&](std::string& b) {
         // The row's start is the low 13 bits of the 16-bit value at offset 14 of the page, added
         // to the page's offset.
         const std::size_t row = data + (price_list::Le16(b, data + 14) & 0x1FFFU);
         Put16(b, row, 0xFFFF);
       },
       &sound},
      {"a memo's chain back to its start",
       [&](std::string& b) {
         const std::size_t row = memo_last_page + price_list::Le16(b, memo_last_page + 14);
         // The chain's first page number, shifted left 8 bits: page 7 is stored as 0x700.
         Put32(b, row, memo_first_page << 8U);
       },
       &memo},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so no damage carries into the next case.
    std::string bytes = *c.file;
    c.damage(bytes);
    const std::string said = Message([&] { ReadEverything(bytes); });
    // Every damage must be refused with a message beginning "it is damaged". A read that finishes
    // without a refusal fails on the marker text.
    EXPECT_EQ(said.rfind("it is damaged", 0), 0U) << c.what << ": " << said;
  }
}

}  // namespace
