#include <windows.h>

#include "search_window/frm_search.h"
#include "toolkit/win32/win32_form.h"
#include "toolkit/win32/win32_platform.h"

// The Windows program: the same window over Windows' own controls, its price
// list beside the .exe.
int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*command_line*/,
                    int show_command) {
  toolkit::win32::Win32Platform platform;
  toolkit::win32::Win32Form form(frmSearch::Design());
  frmSearch window(form);
  return toolkit::win32::Run(form, show_command);
}
