#pragma once

#include <string>
#include <vector>

#include "toolkit/runtime_library.h"

// A window as designed: what a backend needs to build it. Positions are in
// twips from the container's top-left corner (the client area, or a frame's
// outer corner for the controls inside it).
namespace toolkit {

enum class ControlKind { kLabel, kFrame, kOptionButton, kTextBox, kCommandButton, kListView };

struct ColumnDesign {
  std::string text;
  Twips width;
};

struct ControlDesign {
  std::string name;
  ControlKind kind;
  std::string container;  // "" for the window itself, else a frame's name
  std::string caption;
  Twips left, top, width, height;
  int tab_index;
  bool enabled = true;
  bool selected = false;                // option buttons
  std::vector<ColumnDesign> columns{};  // list views
  std::string labels{};                 // labels: the control they name, for assistive technology
};

struct FormDesign {
  std::string name;
  std::string caption;
  Twips client_width, client_height;
  std::vector<ControlDesign> controls;
};

}  // namespace toolkit
