/*
 * Keeps the installed platform objects and the message-box handler in file-level globals, and the
 * accessors raise kErrInternal when one is missing. MsgBox fills an empty title from the app.
 * Dispatch runs a handler, reports any uncaught failure through MsgBox, then ends the program with
 * status 1.
 */
#include "toolkit/platform.h"

#include <exception>
#include <utility>

#include "toolkit/runtime_library.h"
#include "toolkit/toolkit_errors.h"

namespace toolkit {
namespace {

Platform g_platform;
MessageBoxHandler g_message_box_handler;

template <typename T>
T& Installed(T* object, const char* what) {
  if (object == nullptr) {
    throw RuntimeError(kErrInternal, std::string("No ") + what + " is installed");
  }
  return *object;
}

}  // namespace

Platform InstallPlatform(const Platform& platform) { return std::exchange(g_platform, platform); }

Clipboard& clipboard() { return Installed(g_platform.clipboard, "clipboard"); }
Screen& screen() { return Installed(g_platform.screen, "screen"); }
App& app() { return Installed(g_platform.app, "application object"); }

void End(int exit_status) { Installed(g_platform.program, "program object").End(exit_status); }

// Unlike End, this never raises: with no program installed the program counts as not ended.
bool Ended() { return g_platform.program != nullptr && g_platform.program->Ended(); }

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  return std::exchange(g_message_box_handler, std::move(handler));
}

int MsgBox(const std::string& prompt, int buttons, const std::string& title) {
  if (!g_message_box_handler) {
    throw RuntimeError(kErrInternal, "No message box handler is installed");
  }
  MessageBoxRequest request{prompt, buttons, title};
  // Only an empty title is replaced, and only when an app is installed; otherwise it stays empty.
  if (request.title.empty() && g_platform.app != nullptr) request.title = g_platform.app->Title();
  return g_message_box_handler(request);
}

void Dispatch(const std::function<void()>& handler) {
  constexpr int kExitAfterFailure = 1;
  if (Ended()) return;
  try {
    handler();
    return;
  } catch (const RuntimeError& error) {
    ShowStandardErrorReport(error.Number(), error.Description());
  } catch (const std::exception& error) {
    ShowStandardErrorReport(kErrInternal, error.what());
  }
  // Reached only after a caught failure; the success path returns at once.
  End(kExitAfterFailure);
}

void ShowStandardErrorReport(long number, const std::string& description) {
  MsgBox(StandardErrorReportText(number, description), kMsgBoxCritical);
}

}  // namespace toolkit
