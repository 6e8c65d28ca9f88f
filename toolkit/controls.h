#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/event.h"
#include "toolkit/runtime_library.h"

// The controls the window is written against. A backend (Qt) implements
// them; the window never sees the backend's types.
namespace toolkit {

// Events are public members named as the platform names them (Click, Change,
// KeyUp, Load, Unload), so that a handler reads as its design:
// txtPartNbr.KeyUp.Bind(...).

// The one key code the window looks at.
inline constexpr int kKeyEnter = 13;
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

class Control {
 public:
  virtual ~Control() = default;
  virtual std::string Name() const = 0;
  // False greys the control; it takes no input or focus.
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
};

class FocusableControl : public Control {
 public:
  // Moves the keyboard focus here. Raises error 5 when the control is disabled.
  virtual void SetFocus() = 0;
};

class Label : public Control {
 public:
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // Whether `caption` fits the label's box on one line in the label's font.
  virtual bool Fits(const std::string& caption) const = 0;
};
class Frame : public Control {};

class CommandButton : public FocusableControl {
 public:
  Event<> Click;  // NOLINT(readability-identifier-naming)
};

class OptionButton : public FocusableControl {
 public:
  // True when selected.
  virtual bool Value() const = 0;
  // Raised when the button becomes the selected one of its group.
  Event<> Click;  // NOLINT(readability-identifier-naming)
};

class TextBox : public FocusableControl {
 public:
  virtual std::string Text() const = 0;
  // Raises Change, also when called from code.
  virtual void SetText(const std::string& text) = 0;
  Event<> Change;  // NOLINT(readability-identifier-naming)
  // Key released: key code (13 for Enter, 0 for any other key) by
  // reference, modifier mask.
  Event<int&, int> KeyUp;  // NOLINT(readability-identifier-naming)
};

// The texts of one results row: its own text and its two cells.
struct ListRow {
  std::string text;
  std::string sub_item1;
  std::string sub_item2;
};

// Rows handed to a list in one go. The list asks for the texts of the cells
// it shows (or copies) when it needs them, so a million rows cost the list
// nothing until they are on the screen.
class ListRowSource {
 public:
  static constexpr int kColumns = 3;

  virtual ~ListRowSource() = default;
  virtual std::size_t Count() const = 0;
  // The text of row `row` (from 0) in `column`: 0 the row's own text, 1 and 2
  // its two cells.
  virtual std::string Cell(std::size_t row, int column) const = 0;
  ListRow Row(std::size_t row) const { return {Cell(row, 0), Cell(row, 1), Cell(row, 2)}; }
};

class ListItems {
 public:
  virtual ~ListItems() = default;
  virtual std::size_t Count() const = 0;
  virtual void Clear() = 0;
  // The list shows these rows, in place of any it showed: it is told once,
  // not once per row.
  virtual void ShowRows(std::shared_ptr<const ListRowSource> rows) = 0;
  // Positions (from 0) of the selected rows, in list order (not the order
  // they were clicked).
  virtual std::vector<std::size_t> SelectedRows() const = 0;
  // The texts of row `row` (from 0).
  virtual ListRow Row(std::size_t row) const = 0;
};

inline constexpr int kAlignLeft = 0;
inline constexpr int kAlignRight = 1;

class ColumnHeader {
 public:
  virtual ~ColumnHeader() = default;
  virtual Twips Width() const = 0;
  virtual void SetWidth(Twips width) = 0;
  virtual void SetAlignment(int alignment) = 0;
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
};

class ListView : public FocusableControl {
 public:
  virtual ListItems& Items() = 0;
  // ColumnHeaders(n), n from 1.
  virtual ColumnHeader& ColumnHeaders(int n) = 0;
  // The list's outer width.
  virtual Twips Width() const = 0;
  // The list's one display option: a click selects the whole row.
  virtual void SetFullRowSelect(bool on) = 0;
  // Ctrl+C (the platform's copy key) pressed in the list.
  Event<> CopyKey;  // NOLINT(readability-identifier-naming)
};

// The window: its events and its controls by name.
class Form {
 public:
  virtual ~Form() = default;
  virtual Control& ControlNamed(const std::string& name) = 0;

  template <typename T>
  T& Get(const std::string& name) {
    return dynamic_cast<T&>(ControlNamed(name));
  }

  Event<> Load;  // NOLINT(readability-identifier-naming)
  // Cancel flag by reference: left 0, the unload proceeds.
  Event<int&> Unload;  // NOLINT(readability-identifier-naming)
};

}  // namespace toolkit
