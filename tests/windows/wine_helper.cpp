// What the Windows end-to-end test asks of Windows from inside Wine:
//   wine_helper clipboard        the clipboard's CF_UNICODETEXT, as UTF-8 bytes
//                                with its line ends as they are (Wine turns CR
//                                LF into LF when it hands text to X11)
//   wine_helper clear            empties the clipboard
//   wine_helper texts TITLE      the texts of the controls of the top-level
//                                window titled TITLE (a message box's text),
//                                one a line, as UTF-8
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int PrintClipboard() {
  for (int attempt = 0; ::OpenClipboard(nullptr) == 0; ++attempt) {
    if (attempt == 50) return 2;
    ::Sleep(20);
  }
  const HANDLE data = ::GetClipboardData(CF_UNICODETEXT);
  if (data != nullptr) {
    const auto* text = static_cast<const wchar_t*>(::GlobalLock(data));
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
    ::GlobalUnlock(data);
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(utf8.data(), 1, std::strlen(utf8.c_str()), stdout);
  }
  ::CloseClipboard();
  return 0;
}

int ClearClipboard() {
  if (::OpenClipboard(nullptr) == 0) return 2;
  ::EmptyClipboard();
  ::CloseClipboard();
  return 0;
}

void PrintUtf8(const std::wstring& text) {
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), length, nullptr, nullptr);
  std::printf("%s\n", utf8.c_str());
}

BOOL CALLBACK PrintText(HWND control, LPARAM /*unused*/) {
  wchar_t text[4096] = {};
  ::GetWindowTextW(control, text, 4096);
  if (text[0] != 0) PrintUtf8(text);
  return TRUE;
}

int PrintTexts(const wchar_t* title) {
  const HWND window = ::FindWindowW(nullptr, title);
  if (window == nullptr) return 2;
  ::EnumChildWindows(window, PrintText, 0);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t* argv[]) {
  if (argc == 2 && std::wcscmp(argv[1], L"clipboard") == 0) return PrintClipboard();
  if (argc == 2 && std::wcscmp(argv[1], L"clear") == 0) return ClearClipboard();
  if (argc == 3 && std::wcscmp(argv[1], L"texts") == 0) return PrintTexts(argv[2]);
  std::fprintf(stderr, "usage: wine_helper clipboard | clear | texts TITLE\n");
  return 2;
}
