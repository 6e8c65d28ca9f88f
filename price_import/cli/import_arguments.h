#pragma once

#include <optional>
#include <string>

#include "price_import/sources/price_list_source.h"

// corvanta-import's command line.
namespace price_list {

struct ImportArguments {
  std::string source;  // a path, or "-" for standard input
  std::string target;  // the price list to write
  bool skip_bad_rows = false;
  bool allow_empty = false;
  bool dry_run = false;
  bool accept_changes = false;  // import even a list that looks like a mistake
  std::string report;           // where to write the differences as CSV ("" for nowhere)
  SourceOptions source_options;
  std::string prices_date;  // ISO
  // For a manager who does not use a console (a file dropped on the program
  // or its Start menu shortcut): say what the import would do, ask instead
  // of advising options, and import only on "y" (ask_import.h).
  bool ask = false;
};

// Reads the arguments into `args`, filling in the defaults (the target
// beside the program, the source file's date). Returns the exit status when
// the command is done already: 0 after --help or --version (printed to
// standard output), 2 after a usage error (said on standard error).
std::optional<int> ParseImportArguments(int argc, char* argv[], ImportArguments& args);

// Whether `option` ("--into") takes the argument after it as its value.
bool OptionTakesValue(const std::string& option);

}  // namespace price_list
