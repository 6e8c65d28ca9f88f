#pragma once

#include <functional>
#include <optional>
#include <string>

#include "toolkit/platform.h"

class QApplication;
class QFont;
class QMessageBox;
class QString;

namespace toolkit::qt {

// Sets the application-wide look the window is designed for: the Fusion
// style and a default font whose metrics fit every caption in its designed
// box at 96 DPI.
void ConfigureApplication(QApplication& application);

// The font every caption was designed to fit in.
QFont DesignedFont();

// The Qt implementation of the toolkit's global objects. Constructing one
// installs it (and QMessageBox as the message-box handler); destroying it
// puts back what was there before.
class QtPlatform : public Clipboard, public Screen, public App, public Program {
 public:
  // `app_path` overrides the executable's folder (tests run the window over a
  // folder of their own); by default it is the folder of the running program.
  explicit QtPlatform(std::optional<std::string> app_path = std::nullopt);
  ~QtPlatform() override;
  QtPlatform(const QtPlatform&) = delete;
  QtPlatform& operator=(const QtPlatform&) = delete;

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

// Shows a real, modal QMessageBox; the text is shown as plain text.
int ShowQMessageBox(const MessageBoxRequest& request);

// The width a window manager's title bar needs for `title`, with the
// window's icon and buttons.
int TitleBarWidth(const QString& title);
// Makes a message box at least as wide as its title bar needs.
void KeepTitleVisible(QMessageBox& box);

}  // namespace toolkit::qt
