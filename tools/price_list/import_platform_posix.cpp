/*
 * Gives the price-list import its POSIX side: "-" opens standard input, the program's folder comes
 * from the /proc/self/exe link (or "." when it cannot be read), and SIGINT, SIGTERM and SIGHUP all
 * call the one handler kept in g_handler.
 */
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "tools/price_list/import_platform.h"

namespace price_list::platform {

namespace {

void (*g_handler)() = nullptr;
void OnSignal(int /*signal*/) { g_handler(); }

}  // namespace

std::FILE* OpenStream(const std::string& path) {
  return path == "-" ? stdin : std::fopen(path.c_str(), "rbe");
}

std::string ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) != 0; }

void OnInterrupt(void (*handler)()) {
  // The handler is stored before any signal is routed to OnSignal, so a signal that arrives at
  // once finds it set.
  g_handler = handler;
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
