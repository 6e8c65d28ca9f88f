// corvanta-import SOURCE [--into PATH] [options]
//
// Puts a price list into the program's Products.mdb: a CSV or TSV file, a
// spreadsheet's sheet, or table Product of an Access file. The old file is
// replaced only when every row went in, and never by an empty list unless
// asked to.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "price_import/cli/ask_import.h"
#include "price_import/cli/import_arguments.h"
#include "price_import/cli/import_platform.h"
#include "price_import/cli/import_run.h"
#include "price_import/sandbox/reader_process.h"

namespace {

// The source the command line names: the argument that is no option nor
// an option's value.
std::optional<std::string> SourceNamed(const std::vector<std::string>& arguments) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!argument.starts_with("--")) return argument;
    if (price_list::OptionTakesValue(argument)) ++i;
  }
  return std::nullopt;
}

bool Has(const std::vector<std::string>& arguments, const char* option) {
  return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

#if defined(_WIN32)
void WaitBeforeClosing() {
  std::printf("\nPress a key to close this window.\n");
  std::fflush(stdout);
  price_list::platform::WaitForKey();
}
#endif

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> all = price_list::platform::Utf8Arguments(argc, argv);
  std::vector<std::string> arguments(all.begin() + 1, all.end());
#if defined(_WIN32)
  if (!arguments.empty() && arguments.front() == price_list::kReaderChildArgument) {
    return price_list::RunReaderChild({arguments.begin() + 1, arguments.end()});
  }
  // Started in a console of its own (a file dropped on it, the Start menu,
  // Send to): nobody reads a console that closes as soon as the import ends,
  // and nobody there types options.
  const bool own_console = price_list::platform::ConsoleOfItsOwn();
#else
  const bool own_console = false;
#endif
  const bool ask = own_console || Has(arguments, "--ask");
  const bool usage =
      Has(arguments, "--help") || Has(arguments, "-h") || Has(arguments, "--version");
  if (ask && !usage && !SourceNamed(arguments)) {
    // No file dropped: the standard Open dialog, where the system has one.
    if (const std::optional<std::string> chosen = price_list::platform::ChooseSourceFile()) {
      arguments.insert(arguments.begin(), *chosen);
    }
  }
#if defined(_WIN32)
  if (ask && !usage && !SourceNamed(arguments)) {
    std::printf("No file was chosen; nothing was imported.\n");
    WaitBeforeClosing();
    return price_list::kExitFailure;
  }
#endif
  int status = 0;
  if (ask && !Has(arguments, "--dry-run")) {
    if (const auto source = SourceNamed(arguments)) price_list::platform::ShowTitle(*source);
    if (!Has(arguments, "--ask")) arguments.emplace_back("--ask");
    status = price_list::AskThenImport(arguments);
  } else {
#if defined(_WIN32)
    price_list::SetImportArguments(arguments);
#endif
    std::string program = all.front();
    std::vector<char*> utf8_argv{program.data()};
    for (std::string& argument : arguments) utf8_argv.push_back(argument.data());
    price_list::ImportArguments args;
    if (const std::optional<int> done = price_list::ParseImportArguments(
            static_cast<int>(utf8_argv.size()), utf8_argv.data(), args)) {
      status = *done;
    } else {
      price_list::platform::OnInterrupt(price_list::StopRequested);
      status = args.dry_run ? price_list::DryRun(args).status : price_list::Import(args);
    }
  }
#if defined(_WIN32)
  // --ask is how the Start menu, Send to and a drop start it: whatever
  // console it is in, the window stays until its answer has been read.
  if (ask) WaitBeforeClosing();
#endif
  return status;
}
