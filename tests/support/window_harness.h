#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "search_window/frm_search.h"
#include "toolkit/platform.h"
#include "toolkit/qt/qt_form.h"
#include "toolkit/qt/qt_platform.h"

namespace test_support {

// Answers every message box at once with OK and remembers what it showed,
// so no test ever waits on a modal loop.
class MessageBoxRecorder {
 public:
  MessageBoxRecorder() {
    previous_ = toolkit::SetMessageBoxHandler([this](const toolkit::MessageBoxRequest& request) {
      shown.push_back(request);
      if (on_show) on_show(request);
      return toolkit::kMsgBoxAnswerOk;
    });
  }
  ~MessageBoxRecorder() { toolkit::SetMessageBoxHandler(previous_); }
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  std::vector<toolkit::MessageBoxRequest> shown;
  // Runs while the box is "on the screen": checks of what the window looks
  // like behind a modal box go here.
  std::function<void(const toolkit::MessageBoxRequest&)> on_show;

 private:
  toolkit::MessageBoxHandler previous_;
};

// The real window on real Qt widgets, over a folder of the test's own that
// stands in for the executable's folder.
class WindowHarness {
 public:
  explicit WindowHarness(const std::string& app_folder)
      : platform(app_folder), form(frmSearch::Design()), window(form) {}

  // Load and show; false when Load failed (the program would have ended).
  bool Load() {
    const bool shown = form.LoadAndShow();
    if (shown) {
      form.Widget()->activateWindow();
      QApplication::processEvents();
    }
    return shown;
  }

  template <typename T = QWidget>
  T* Find(const char* name) const {
    return form.Widget()->findChild<T*>(name);
  }

  QWidget* Focused() const { return QApplication::focusWidget(); }
  std::string FocusedName() const {
    QWidget* w = Focused();
    return w != nullptr ? w->objectName().toStdString() : "";
  }

  toolkit::qt::QtPlatform platform;
  MessageBoxRecorder boxes;
  toolkit::qt::QtForm form;
  frmSearch window;
};

}  // namespace test_support
