#pragma once

#include <string>

// The command-line tools as a user runs them, for the tools' tests.
namespace test_support {

struct ToolRun {
  int status;          // the exit status; -1 when the command did not exit
  std::string output;  // standard output and error together
};

// Runs `command` in a shell.
ToolRun RunCommand(const std::string& command);

// Table Product of a price list, a row a line in file order:
// "PartNumber|D2IReference|ListPrice|PartDescription", "<none>" for no value.
std::string ProductRows(const std::string& path);

}  // namespace test_support
