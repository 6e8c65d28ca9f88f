// The reader child on Windows: the import started again with
// kReaderChildArgument and its own arguments, reading the source in its Job
// Object and writing frames to its standard output (reader_process.h).
// clang-format off
#include <windows.h>
// clang-format on

#include <string>
#include <vector>

#include "price_import/cli/import_arguments.h"
#include "price_import/sandbox/reader_process.h"
#include "price_import/sources/access/access_source.h"
#include "price_import/sources/source_kind.h"
#include "price_import/sources/spreadsheet/spreadsheet_source.h"

namespace price_list {

int RunReaderChild(const std::vector<std::string>& arguments) {
  // Ctrl+C reaches every program on the console: the import stops the
  // reader itself and says it was interrupted, not that the file is damaged.
  ::SetConsoleCtrlHandler(nullptr, TRUE);
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  std::vector<std::string> argv_text = {"corvanta-import"};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : argv_text) argv.push_back(argument.data());
  ImportArguments args;
  if (ParseImportArguments(static_cast<int>(argv.size()), argv.data(), args)) return 2;
  FrameWriter out(reinterpret_cast<std::intptr_t>(::GetStdHandle(STD_OUTPUT_HANDLE)));
  const SourceKind kind = DetectSourceKind(args.source);
  if (kind == SourceKind::kAccess) {
    return RunReader(
        kAccessWhat, [&](FrameWriter& frames) { ReadAccessRecords(args.source, frames); }, out);
  }
  return RunReader(
      kSpreadsheetWhat,
      [&](FrameWriter& frames) {
        ReadSheetRecords(args.source, kind, args.source_options, frames);
      },
      out);
}

}  // namespace price_list
