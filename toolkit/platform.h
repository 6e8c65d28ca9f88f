#pragma once

#include <functional>
#include <string>

// The global objects and routines of the toolkit: Clipboard, Screen, App,
// MsgBox and End. A backend installs the real ones; tests install their own
// message-box handler so that no modal loop ever waits for a person.
namespace toolkit {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void Clear() = 0;
  // Replaces the clipboard's text.
  virtual void SetText(const std::string& text) = 0;
};

inline constexpr int kPointerDefault = 0;
inline constexpr int kPointerHourglass = 11;

class Screen {
 public:
  virtual ~Screen() = default;
  // 11 shows the hourglass over every window of the program, 0 restores the default.
  virtual void SetMousePointer(int pointer) = 0;
  virtual int MousePointer() const = 0;
};

class App {
 public:
  virtual ~App() = default;
  // The executable's folder, without a closing separator (except "/").
  virtual std::string Path() const = 0;
  // The application's title: the caption of a message box without a title.
  virtual std::string Title() const = 0;
};

class Program {
 public:
  virtual ~Program() = default;
  // Ends the program at once: no further events are raised.
  virtual void End(int exit_status) = 0;
  virtual bool Ended() const = 0;
};

struct Platform {
  Clipboard* clipboard = nullptr;
  Screen* screen = nullptr;
  App* app = nullptr;
  Program* program = nullptr;
};

// Installs the platform objects; returns the ones installed before.
Platform InstallPlatform(const Platform& platform);

// The installed objects, named as the platform's globals are (in lower
// case, beside their classes). Calling one before a backend installed it is
// a programming error and raises kErrInternal.
// NOLINTBEGIN(readability-identifier-naming)
Clipboard& clipboard();
Screen& screen();
App& app();
// NOLINTEND(readability-identifier-naming)

// End: status 0 for a normal end (the Exit button).
void End(int exit_status = 0);
bool Ended();

// ---- MsgBox ---------------------------------------------------------------

inline constexpr int kMsgBoxOkOnly = 0;
inline constexpr int kMsgBoxCritical = 16;
inline constexpr int kMsgBoxAnswerOk = 1;

struct MessageBoxRequest {
  std::string prompt;
  int buttons = kMsgBoxOkOnly;
  std::string title;  // already resolved: the application's title when none was given
};

using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Sets who answers message boxes; returns the handler that was set before.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Modal message box. Without a title the application's title is shown.
int MsgBox(const std::string& prompt, int buttons = kMsgBoxOkOnly, const std::string& title = "");

// Shows the standard error report for a failure nobody trapped.
void ShowStandardErrorReport(long number, const std::string& description);

// Runs an event handler the way the platform does: a RuntimeError (or any
// other failure) that nobody trapped shows the standard error report and ends
// the program with a non-zero status. After End nothing more is dispatched.
// Every backend raises its controls' events through this.
void Dispatch(const std::function<void()>& handler);

}  // namespace toolkit
