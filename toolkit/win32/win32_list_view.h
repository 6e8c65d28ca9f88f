#pragma once

// clang-format off
#include <windows.h>
// clang-format on

#include "toolkit/form_design.h"
#include "toolkit/win32/win32_controls.h"

namespace toolkit::win32 {

// The results list over a virtual report-view list (LVS_OWNERDATA) already
// made as `handle`: its columns as designed, its rows asked for as shown.
BuiltControl BuildListView(const ControlDesign& design, HWND handle);

}  // namespace toolkit::win32
