#pragma once

#include <functional>
#include <optional>
#include <string>

#include "toolkit/platform.h"

// The toolkit's global objects over the Windows API. Windows' types stay in
// the .cpp files: a window handle is passed as a void*.
namespace toolkit::win32 {

// Constructing one installs it (and MessageBoxW as the message-box handler);
// destroying it puts back what was there before.
class Win32Platform : public Clipboard, public Screen, public App, public Program {
 public:
  // `app_path` overrides the executable's folder (tests run the window over a
  // folder of their own); by default it is the folder of the running program.
  explicit Win32Platform(std::optional<std::string> app_path = std::nullopt);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  // Clipboard
  void Clear() override;
  void SetText(const std::string& text) override;

  // Screen
  void SetMousePointer(int pointer) override;
  int MousePointer() const override;

  // App
  std::string Path() const override;
  std::string Title() const override;

  // Program
  void End(int exit_status) override;
  bool Ended() const override;
  int ExitStatus() const { return exit_status_; }

 private:
  std::optional<std::string> app_path_;
  int pointer_ = kPointerDefault;
  bool ended_ = false;
  int exit_status_ = 0;
  Platform previous_;
  MessageBoxHandler previous_handler_;
};

// Whether the hourglass is set: the window shows it over itself.
bool HourglassShown();

// The window message boxes are owned by (the program's window once shown).
void SetMessageBoxOwner(void* window);

// Shows a real, modal MessageBoxW.
int ShowMessageBox(const MessageBoxRequest& request);

}  // namespace toolkit::win32
