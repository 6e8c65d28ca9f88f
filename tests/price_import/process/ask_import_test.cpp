// corvanta-import --ask as a shop's manager meets it: the answers typed at
// its questions (piped in), against the options a command-line user would
// type for the same answers. Both must store the same list.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

std::string Rows(const std::string& path) { return test_support::ProductRows(path); }

// The price list being replaced.
const std::vector<test_support::ProductRow> kOldList = {{"P-1", "1.00", "Part"},
                                                        {"P-2", "1.00", "Part"}};

struct AskCase {
  const char* name;
  const char* file_name;
  std::string bytes;     // the supplier's file ("" when `make` writes it)
  const char* make;      // a shell command writing it into the folder ("" for none)
  const char* answers;   // typed at the questions, in order (the last "y" imports)
  const char* options;   // what a command-line user types for the same answers
  const char* question;  // a question the manager is asked on the way
  const char* stored;    // the list afterwards
};

// A supplier's name and title above the header, a total below the table,
// in Windows-1252 with semicolons, as a spreadsheet program saves it.
const std::string kTitledCsv =
    "Fournisseur SA;;\r\nTarif 2026;;\r\n;;\r\nR\xE9"
    "f.;D\xE9signation;Prix unitaire HT\r\nP-1;\xC9"
    "crou M8;1.10\r\nP-2;Vis;1.20\r\n;Total;2.30\r\n";

const std::vector<AskCase>& Cases() {
  static const std::vector<AskCase> kCases = {
      {"a title above the header and a total below the table", "tarif.csv", kTitledCsv, "",
       "y\ny\ny\n", "--skip-bad-rows --header-row 4",
       "1 row has no part number (line 7; at the end",
       "P-1|<none>|1.10|Écrou M8\nP-2|<none>|1.20|Vis"},
      {"UTF-8 but for one byte", "mixed.csv",
       "PartNumber,ListPrice,PartDescription\nP-1,1.10,Vis \xE9toile\nP-2,1.20,Écrou\n", "",
       "y\ny\n", "--encoding windows-1252", "Read it as Windows-1252 (Western European)? [y/N]",
       "P-1|<none>|1.10|Vis étoile\nP-2|<none>|1.20|Ã‰crou"},
      {"no column named as ours", "export.csv", "Nom,Tarif,Info\nP-1,1.10,Vis\nP-2,1.20,Clou\n", "",
       "1\n1\n1\ny\n",
       "--column PartNumber=Nom --column ListPrice=Tarif --column PartDescription=Info",
       "Which column holds the part number?\n  1) 'Nom'\n  2) 'Tarif'\n  3) 'Info'",
       "P-1|<none>|1.10|Vis\nP-2|<none>|1.20|Clou"},
      {"a price column the list lacks", "noprice.csv", "Ref,Description\nP-1,Vis\nP-2,Clou\n", "",
       "1\ny\ny\n", "--without ListPrice --accept-changes",
       "  1) none: every part at the price 0.00", "P-1|<none>|0.00|Vis\nP-2|<none>|0.00|Clou"},
      {"a workbook whose sheets name no part number", "tarif.xlsx", "",
       "import openpyxl; wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Notes'; "
       "ws.append(['Prices valid from May']); ws = wb.create_sheet('Tarif'); "
       "ws.append(['Nom', 'Prix', 'Libellé']); ws.append(['P-1', 1.1, 'Vis']); "
       "ws.append(['P-2', 1.2, 'Clou']); wb.save('tarif.xlsx')",
       "2\n1\ny\n", "--sheet Tarif --column PartNumber=Nom", "Which sheet holds the price list?",
       "P-1|<none>|1.1|Vis\nP-2|<none>|1.2|Clou"},
      {"every price a hundred times the old one", "x100.csv",
       "PartNumber,ListPrice,PartDescription\nP-1,100.00,Part\nP-2,100.00,Part\n", "", "y\ny\n",
       "--accept-changes", "Replace the price list anyway? [y/N]",
       "P-1|<none>|100.00|Part\nP-2|<none>|100.00|Part"},
  };
  return kCases;
}

class AskImport : public testing::Test {
 protected:
  // The case's file in `dir`, and two copies of the old list.
  std::string Prepare(const AskCase& c) {
    if (!c.bytes.empty()) WriteBytes(dir.File(c.file_name), c.bytes);
    if (*c.make != '\0') {
      const ToolRun made =
          RunCommand("cd " + dir.Path() + " && /usr/bin/python3 -c \"" + c.make + "\"");
      EXPECT_EQ(made.status, 0) << made.output;
    }
    for (const std::string& list : {asked, typed}) {
      std::filesystem::remove(list);
      test_support::WriteProductsFile(list, kOldList);
    }
    before = ReadBytes(asked);
    return dir.File(c.file_name);
  }
  ToolRun Ask(const std::string& source, const std::string& answers) {
    return RunCommand("printf '" + answers + "' | " + test_support::ImportCommand() + " --ask '" +
                      source + "' --into " + asked);
  }

  test_support::TempDir dir;
  std::string asked = dir.File("asked.mdb");
  std::string typed = dir.File("typed.mdb");
  std::string before;
};

// Each answer stands for options: answered, the import stores what the
// options typed store, and only after the last "y".
TEST_F(AskImport, TheAnswersStoreWhatTheSameOptionsTypedStore) {
  for (const AskCase& c : Cases()) {
    const std::string source = Prepare(c);
    const ToolRun run = Ask(source, c.answers);
    EXPECT_EQ(run.status, 0) << c.name << "\n" << run.output;
    EXPECT_NE(run.output.find(c.question), std::string::npos) << c.name << "\n" << run.output;
    const ToolRun options = RunCommand(test_support::ImportCommand() + " '" + source + "' " +
                                       c.options + " --into " + typed);
    EXPECT_EQ(options.status, 0) << c.name << "\n" << options.output;
    EXPECT_EQ(Rows(asked), c.stored) << c.name;
    EXPECT_EQ(Rows(typed), c.stored) << c.name;
  }
}

// A manager reads it: our column names, options and escape codes never show;
// the summary and the result are said once.
TEST_F(AskImport, TheConsoleSpeaksAManagersWords) {
  for (const AskCase& c : Cases()) {
    const ToolRun run = Ask(Prepare(c), c.answers);
    // A file's own header may say PartNumber: it is quoted as the file has it.
    std::string said = run.output;
    for (const std::string quoted : {"'PartNumber'", "'ListPrice'", "'PartDescription'"}) {
      for (std::size_t at; (at = said.find(quoted)) != std::string::npos;) {
        said.erase(at, quoted.size());
      }
    }
    for (const char* internal :
         {"PartNumber", "ListPrice", "PartDescription", "D2IReference", "--", "\x1b", "Dry run"}) {
      EXPECT_EQ(said.find(internal), std::string::npos) << c.name << ": " << internal << "\n"
                                                        << run.output;
    }
    const auto count = [&](const std::string& what) {
      std::size_t n = 0;
      for (std::size_t at = run.output.find(what); at != std::string::npos;
           at = run.output.find(what, at + 1)) {
        ++n;
      }
      return n;
    };
    EXPECT_EQ(count("Imported "), 1U) << c.name << "\n" << run.output;
    EXPECT_LE(count("Compared with the list it replaces"), 1U) << c.name << "\n" << run.output;
    EXPECT_EQ(count("The first parts as they would be stored"), 1U) << c.name << "\n" << run.output;
  }
}

// No, no answer at all (the input ends) or none of the choices: nothing
// changes, and the manager is told so.
TEST_F(AskImport, NoAnswerOrNoChangesNothing) {
  for (const AskCase& c : Cases()) {
    const std::string source = Prepare(c);
    for (const char* answers : {"", "n\n", "\n\n\n\n\n"}) {
      const ToolRun run = Ask(source, answers);
      EXPECT_EQ(run.status, 1) << c.name << " answered '" << answers << "'\n" << run.output;
      EXPECT_NE(run.output.find("Nothing was imported; " + asked + " is as it was."),
                std::string::npos)
          << c.name << "\n"
          << run.output;
      EXPECT_EQ(ReadBytes(asked), before) << c.name << " answered '" << answers << "'";
    }
  }
}

// The file replaced, or rewritten in place, while the last question waits:
// the "y" imports nothing, since what it would import is not what was shown.
TEST_F(AskImport, AFileChangedWhileTheQuestionWaitsIsNotImported) {
  const std::string source = dir.File("list.csv");
  const std::string changed = dir.File("changed.csv");
  const std::vector<std::string> changes = {"mv -f '" + changed + "' '" + source + "'",
                                            "cat '" + changed + "' > '" + source + "'"};
  // The change is made once the question is on the screen (the answers go
  // through a pipe that stays open until then).
  std::string script =
      "cd '" + dir.Path() + "' && rm -f answers said && mkfifo answers\n" +
      test_support::ImportCommand() + " --ask '" + source + "' --into '" + asked +
      "' <answers >said 2>&1 &\n"
      "import=$!\n"
      "exec 3>answers\n"
      "for i in $(seq 1 600); do grep -q '\\[y/N\\]' said && break; sleep 0.1; done\n";
  for (const std::string& change : changes) {
    WriteBytes(source, "PartNumber,ListPrice,PartDescription\nP-1,1.10,Part\nP-2,1.20,Part\n");
    WriteBytes(changed, "PartNumber,ListPrice,PartDescription\nP-1,9.10,New\nP-2,9.20,New\n");
    test_support::WriteProductsFile(asked, kOldList);
    // (Written a while ago: a file just written is read once it stands still.)
    for (const std::string& file : {source, changed}) {
      std::filesystem::last_write_time(
          file, std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    }
    before = ReadBytes(asked);
    std::string decide = script;
    decide += change;
    decide +=
        "\n"
        "echo y >&3\n"
        // The input ends there: Windows' "Press a key" reads its end.
        "exec 3>&-\n"
        "wait $import; status=$?\n"
        "cat said\n"
        "exit $status\n";
    WriteBytes(dir.File("decide.sh"), decide);
    const ToolRun run = RunCommand("bash '" + dir.File("decide.sh") + "'");
    EXPECT_EQ(run.status, 1) << change << "\n" << run.output;
    EXPECT_NE(run.output.find("Import 2 parts into"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("it changed while you were deciding"), std::string::npos)
        << change << "\n"
        << run.output;
    EXPECT_EQ(ReadBytes(asked), before) << change;
    std::filesystem::remove(asked);
  }
}

}  // namespace
