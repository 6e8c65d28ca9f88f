// clang-format off
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>
// clang-format on
#include <conio.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <iostream>

#include "base/program_path.h"
#include "base/utf8_path.h"
#include "price_import/cli/import_platform.h"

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

std::string ProgramFolder() {
  const std::filesystem::path program = base::ProgramFile();
  return program.empty() ? "." : base::Utf8String(program.parent_path());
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
    arguments.push_back(base::Utf8String(std::filesystem::path(wide[i])));
  }
  ::LocalFree(wide);
  return arguments;
}

bool ConsoleOfItsOwn() {
  DWORD processes[2] = {};
  return ::GetConsoleProcessList(processes, 2) == 1;
}

void ShowTitle(const std::string& source) {
  const std::wstring name = base::Utf8Path(source).filename().wstring();
  ::SetConsoleTitleW((L"Import a price list: " + name).c_str());
}

namespace {

// Where the folder chosen last is kept, for the user who chose it.
constexpr const wchar_t* kSettingsKey = L"Software\\Corvanta\\Product Search";
constexpr const wchar_t* kLastFolderValue = L"ImportFolder";

std::wstring LastFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  DWORD bytes = static_cast<DWORD>(folder.size() * sizeof(wchar_t));
  if (::RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, kLastFolderValue, RRF_RT_REG_SZ, nullptr,
                     folder.data(), &bytes) != ERROR_SUCCESS) {
    return {};
  }
  folder.resize(::wcsnlen(folder.c_str(), folder.size()));
  return folder;
}

void KeepLastFolder(const std::wstring& folder) {
  ::RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, kLastFolderValue, REG_SZ, folder.c_str(),
                    static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

std::optional<std::string> ChooseSourceFile() {
  // Long paths fit: the dialog says so when a name is longer than this.
  std::wstring file(32768, L'\0');
  const std::wstring initial = LastFolder();
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = ::GetConsoleWindow();
  dialog.lpstrFilter =
      L"Price lists (*.csv, *.txt, *.tsv, *.xlsx, *.xls, *.ods, *.fods, *.mdb, *.accdb)\0"
      L"*.csv;*.txt;*.tsv;*.xlsx;*.xls;*.ods;*.fods;*.mdb;*.accdb\0"
      L"All files (*.*)\0*.*\0";
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = initial.empty() ? nullptr : initial.c_str();
  dialog.lpstrTitle = L"Import a price list: choose the supplier's file";
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
  if (::GetOpenFileNameW(&dialog) == 0) return std::nullopt;
  file.resize(::wcsnlen(file.c_str(), file.size()));
  const std::filesystem::path chosen(file);
  KeepLastFolder(chosen.parent_path().wstring());
  return base::Utf8String(chosen);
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
