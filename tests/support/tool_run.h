#pragma once

#include <string>

// The command-line tools as a user runs them, for the tools' tests.
namespace test_support {

struct ToolRun {
  int status;          // the exit status; -1 when the command did not exit
  std::string output;  // standard output and error together
};

// Runs `command` in a shell. The Windows import's lines end in CR LF, as
// Windows' text files do: they are read as lines ending in LF.
ToolRun RunCommand(const std::string& command);

// The import as the tests run it: this build's corvanta-import, or, when
// CORVANTA_IMPORT_COMMAND is set, that command (the Windows build's
// corvanta-import.exe under Wine), so that the same tables of cases check
// both.
std::string ImportCommand();
// Whether ImportCommand() is the Windows program: cases that hang on what
// only Linux has (file modes, links, signals) are left to the Linux run.
bool ImportIsWindows();

// Table Product of a price list, a row a line in file order:
// "PartNumber|D2IReference|ListPrice|PartDescription", "<none>" for no value.
std::string ProductRows(const std::string& path);

}  // namespace test_support
