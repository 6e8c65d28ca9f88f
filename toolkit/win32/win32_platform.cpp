/*
 * Provides the clipboard, the mouse pointer, the program's folder and title, program end, and
 * modal message boxes over the Windows API. Constructing Win32Platform installs the one object as
 * all four services and ShowMessageBox as the message-box handler; destroying it restores the
 * previous ones. Two globals are shared with the window code: the hourglass flag, which the window
 * reads on WM_SETCURSOR, and the owner window, which is used both for message boxes and for
 * opening the clipboard.
 */
#include "toolkit/win32/win32_platform.h"

#include <windows.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <thread>

#include "base/program_path.h"
#include "base/runtime_error.h"
#include "base/utf16_win32.h"
#include "base/utf8_path.h"

namespace toolkit::win32 {

namespace {

constexpr const char* kApplicationTitle = "Corvanta Product Search";

// Another program may hold the clipboard for a moment (a clipboard manager
// reading what we put there): try again for a while before saying so.
constexpr int kClipboardAttempts = 50;
// 50 tries 20 ms apart give the other program about a second.
constexpr auto kClipboardRetry = std::chrono::milliseconds(20);
constexpr const char* kClipboardBusy =
    "Another program is using the clipboard, so nothing was copied. Press Copy again.";

bool g_hourglass = false;
HWND g_owner = nullptr;

// After the last failed try it shows the busy message and returns false, and the caller copies
// nothing.
bool OpenTheClipboard() {
  for (int attempt = 0; attempt < kClipboardAttempts; ++attempt) {
    if (::OpenClipboard(g_owner) != 0) return true;
    std::this_thread::sleep_for(kClipboardRetry);
  }
  MsgBox(kClipboardBusy, kMsgBoxCritical, "Copy");
  return false;
}

}  // namespace

Win32Platform::Win32Platform(std::optional<std::string> app_path) : app_path_(std::move(app_path)) {
  previous_ = InstallPlatform(Platform{this, this, this, this});
  previous_handler_ = SetMessageBoxHandler(ShowMessageBox);
}

Win32Platform::~Win32Platform() {
  // This is cleared so that no later window keeps showing the hourglass.
  g_hourglass = false;
  InstallPlatform(previous_);
  SetMessageBoxHandler(previous_handler_);
}

void Win32Platform::Clear() {
  if (!OpenTheClipboard()) return;
  ::EmptyClipboard();
  ::CloseClipboard();
}

// The text as CF_UNICODETEXT, its line ends as given (CR LF): Windows makes
// the other text formats from it for programs that ask for them.
void Win32Platform::SetText(const std::string& text) {
  const std::wstring wide = base::Utf16(text);
  // The +1 makes room for the terminating null: "ab" takes 3 wide characters, which is 6 bytes.
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory == nullptr) throw std::bad_alloc();
  void* locked = ::GlobalLock(memory);
  if (locked == nullptr) {
    ::GlobalFree(memory);
    throw std::bad_alloc();
  }
  std::memcpy(locked, wide.c_str(), bytes);
  ::GlobalUnlock(memory);
  // The text is copied before the clipboard is opened, so the clipboard is held only briefly. If
  // it cannot be opened, the memory is freed.
  if (!OpenTheClipboard()) {
    ::GlobalFree(memory);
    return;
  }
  ::EmptyClipboard();
  // On success the clipboard owns the memory, so it is freed only when SetClipboardData fails.
  if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
  ::CloseClipboard();
}

void Win32Platform::SetMousePointer(int pointer) {
  pointer_ = pointer;
  // The window's WM_SETCURSOR reads g_hourglass. SetCursor shows the change at once, without
  // waiting for the mouse to move.
  g_hourglass = pointer == kPointerHourglass;
  ::SetCursor(::LoadCursorW(nullptr, g_hourglass ? IDC_WAIT : IDC_ARROW));
}

int Win32Platform::MousePointer() const { return pointer_; }

std::string Win32Platform::Path() const {
  if (app_path_) return *app_path_;
  // A program at a drive's root keeps its separator (C:\, not C:).
  const std::filesystem::path program = base::ProgramFile();
  // If ProgramFile is empty, the current folder "." is used.
  return program.empty() ? "." : base::Utf8String(program.parent_path());
}

std::string Win32Platform::Title() const { return kApplicationTitle; }

void Win32Platform::End(int exit_status) {
  // Only the first End counts. Later calls keep its status and post no second quit message.
  if (ended_) return;
  ended_ = true;
  exit_status_ = exit_status;
  ::PostQuitMessage(exit_status);
}

bool Win32Platform::Ended() const { return ended_; }

bool HourglassShown() { return g_hourglass; }

void SetMessageBoxOwner(void* window) { g_owner = static_cast<HWND>(window); }

int ShowMessageBox(const MessageBoxRequest& request) {
  const UINT icon = (request.buttons & kMsgBoxCritical) != 0 ? MB_ICONERROR : 0;
  // The window owns the box only while it is visible. Otherwise the box is task-modal and has no
  // owner.
  const HWND owner = g_owner != nullptr && ::IsWindowVisible(g_owner) != 0 ? g_owner : nullptr;
  ::MessageBoxW(owner, base::Utf16(request.prompt).c_str(), base::Utf16(request.title).c_str(),
                MB_OK | icon | (owner == nullptr ? MB_TASKMODAL : MB_APPLMODAL));
  // The answer is always OK, since only an OK button is shown.
  return kMsgBoxAnswerOk;
}

}  // namespace toolkit::win32
