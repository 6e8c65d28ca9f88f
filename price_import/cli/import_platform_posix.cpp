/*
 * POSIX forms of the import's system calls: the program's folder, a terminal check, signals sent
 * to one saved handler, and arguments taken as they are, with no title and no Open dialog.
 */
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "base/program_path.h"
#include "price_import/cli/import_platform.h"

namespace price_list::platform {

namespace {

// Set by OnInterrupt; OnSignal calls it, so it must be set before a signal is expected.
void (*g_handler)() = nullptr;
void OnSignal(int /*signal*/) { g_handler(); }

}  // namespace

std::string ProgramFolder() {
  const std::filesystem::path program = base::ProgramFile();
  return program.empty() ? "." : program.parent_path().string();
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

void OnInterrupt(void (*handler)()) {
  g_handler = handler;
  // Zero-initialised, so no flags and an empty mask; the same action is installed for SIGINT,
  // SIGTERM and SIGHUP.
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

std::vector<std::string> Utf8Arguments(int argc, char* argv[]) { return {argv, argv + argc}; }

void ShowTitle(const std::string& /*source*/) {}

// A terminal user names the file on the command line.
std::optional<std::string> ChooseSourceFile() { return std::nullopt; }

}  // namespace price_list::platform
