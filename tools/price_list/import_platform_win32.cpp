// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#include <conio.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <iostream>

#include "toolkit/utf8_path.h"
#include "tools/price_list/import_platform.h"

namespace price_list::platform {

namespace {

void (*g_handler)() = nullptr;
UINT g_console_page = 0;  // the console's own, given back at exit

void RestoreConsolePage() { ::SetConsoleOutputCP(g_console_page); }

// Ctrl+C and Ctrl+Break set the flag and the import stops by itself. The
// console closing, the user logging off or Windows shutting down end the
// process once this returns: the file half-written is left beside the
// list, and the next import removes it.
BOOL WINAPI OnConsoleEvent(DWORD /*event*/) {
  g_handler();
  return TRUE;
}

}  // namespace

std::FILE* OpenStream(const std::string& path) {
  if (path == "-") {
    ::_setmode(::_fileno(stdin), _O_BINARY);
    return stdin;
  }
  return ::_wfopen(toolkit::Utf8Path(path).c_str(), L"rb");
}

std::wstring ThisProgramPath() {
  std::wstring module(MAX_PATH, L'\0');
  while (true) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
    if (length < module.size()) {
      module.resize(length);
      return module;
    }
    module.resize(module.size() * 2);
  }
}

std::string ProgramFolder() {
  const std::wstring program = ThisProgramPath();
  if (program.empty()) return ".";
  return toolkit::Utf8String(std::filesystem::path(program).parent_path());
}

bool StandardErrorIsTerminal() { return ::_isatty(::_fileno(stderr)) != 0; }

void OnInterrupt(void (*handler)()) {
  g_handler = handler;
  ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

std::vector<std::string> Utf8Arguments(int /*argc*/, char* /*argv*/[]) {
  // The narrow arguments are in the ANSI code page, which cannot spell every
  // file name: the wide command line can. The messages are UTF-8; the
  // console shows them so, and gets its own code page back at the end.
  g_console_page = ::GetConsoleOutputCP();
  if (g_console_page != 0 && ::SetConsoleOutputCP(CP_UTF8) != 0) std::atexit(RestoreConsolePage);
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) {
    arguments.push_back(toolkit::Utf8String(std::filesystem::path(wide[i])));
  }
  ::LocalFree(wide);
  return arguments;
}

bool ConsoleOfItsOwn() {
  DWORD processes[2] = {};
  return ::GetConsoleProcessList(processes, 2) == 1;
}

std::string ReadAnswer() {
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

void WaitForKey() {
  if (::_isatty(::_fileno(stdin)) != 0) {
    ::_getch();
    return;
  }
  std::string line;
  std::getline(std::cin, line);
}

}  // namespace price_list::platform
