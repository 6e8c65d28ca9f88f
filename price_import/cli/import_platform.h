#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// What the import asks of the operating system beyond the engine's own
// (product_db/platform_file.h), in one place per system:
// import_platform_posix.cpp on Linux, import_platform_win32.cpp on Windows.
// Paths and texts are UTF-8.
namespace price_list::platform {

// The folder the running program is in.
std::string ProgramFolder();

bool StandardErrorIsTerminal();

// Calls `handler` (which must only set a flag) when the user asks the
// import to stop: Ctrl+C, or the terminal or console going away.
void OnInterrupt(void (*handler)());

// The program's arguments as UTF-8, and the console set to show UTF-8.
std::vector<std::string> Utf8Arguments(int argc, char* argv[]);

// The window's title while an import asks: the source's file name, so that
// a manager with two imports open knows which is which (Windows' console;
// nothing elsewhere).
void ShowTitle(const std::string& source);

// A price list file chosen in the system's Open dialog (Windows: starting in
// the folder chosen last); nullopt when none was chosen or the system has
// no such dialog.
std::optional<std::string> ChooseSourceFile();

#if defined(_WIN32)
// Whether the program was started in a console of its own (a file dropped
// on it, a shortcut), not from a command prompt it shares.
bool ConsoleOfItsOwn();
// Returns once a key is pressed (a line is read, when the input is no
// console).
void WaitForKey();
#endif

}  // namespace price_list::platform
