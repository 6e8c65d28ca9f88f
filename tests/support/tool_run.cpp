#include "tests/support/tool_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/fixture_db.h"

namespace test_support {

namespace {

ToolRun RunOnce(const std::string& command) {
  ToolRun run{0, ""};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  for (std::size_t at = run.output.find("\r\n"); at != std::string::npos;
       at = run.output.find("\r\n", at)) {
    run.output.erase(at, 1);
  }
  return run;
}

}  // namespace

ToolRun RunCommand(const std::string& command) {
  ToolRun run = RunOnce(command);
  // Once in some hundreds of starts on a busy machine, Wine ends a program
  // it was starting with status 1 before the program runs, saying nothing.
  // The import never fails without saying why (the Linux run holds it to
  // that), so such a start is made again, once, and said in the log.
  if (ImportIsWindows() && command.starts_with(ImportCommand()) && run.status == 1 &&
      run.output.empty()) {
    std::fprintf(stderr, "(Wine gave status 1 and no output; started again: %s)\n",
                 command.c_str());
    run = RunOnce(command);
  }
  return run;
}

std::string ImportCommand() {
  const char* command = std::getenv("CORVANTA_IMPORT_COMMAND");
  return command != nullptr && *command != '\0' ? command : CORVANTA_IMPORT_EXE;
}

bool ImportIsWindows() { return ImportCommand() != CORVANTA_IMPORT_EXE; }

std::string ProductRows(const std::string& path) {
  return QueryText(path,
                   "SELECT group_concat(PartNumber || '|' || coalesce(D2IReference, '<none>') || "
                   "'|' || coalesce(ListPrice, '<none>') || '|' || coalesce(PartDescription, "
                   "'<none>'), char(10)) FROM (SELECT * FROM Product ORDER BY rowid)");
}

}  // namespace test_support
