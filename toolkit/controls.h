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

class Label : public Control {};
class Frame : public Control {};

class CommandButton : public FocusableControl {
 public:
  Event<> Click;
};

class OptionButton : public FocusableControl {
 public:
  // True when selected.
  virtual bool Value() const = 0;
  // Raised when the button becomes the selected one of its group.
  Event<> Click;
};

class TextBox : public FocusableControl {
 public:
  virtual std::string Text() const = 0;
  // Raises Change, also when called from code.
  virtual void SetText(const std::string& text) = 0;
  Event<> Change;
  // Key released: key code (13 is Enter) by reference, modifier mask.
  Event<int&, int> KeyUp;
};

// The texts of one results row: its own text and its two cells.
struct ListRow {
  std::string text;
  std::string sub_item1;
  std::string sub_item2;
};

// Rows handed to a list in one go. The list asks for the texts of the rows it
// shows (or copies) when it needs them, so a million rows cost the list
// nothing until they are on the screen.
class ListRowSource {
 public:
  virtual ~ListRowSource() = default;
  virtual std::size_t Count() const = 0;
  // The texts of row `index`, from 0.
  virtual ListRow Row(std::size_t index) const = 0;
};

// Rows already made.
class VectorRows : public ListRowSource {
 public:
  explicit VectorRows(std::vector<ListRow> rows) : rows_(std::move(rows)) {}
  std::size_t Count() const override { return rows_.size(); }
  ListRow Row(std::size_t index) const override { return rows_[index]; }

 private:
  std::vector<ListRow> rows_;
};

class ListItems;

// One row of a list, addressed by position (from 1).
class ListItem {
 public:
  ListItem(ListItems& items, long index) : items_(&items), index_(index) {}
  std::string Text() const;
  void SetText(const std::string& text);
  bool Selected() const;
  // ListSubItems.Add: fills the next cell after the row's text.
  void AddSubItem(const std::string& text);
  // ListSubItems(n).Text, n = 1 or 2.
  std::string SubItemText(int n) const;

 private:
  ListItems* items_;
  long index_;
};

class ListItems {
 public:
  virtual ~ListItems() = default;
  virtual long Count() const = 0;
  virtual void Clear() = 0;
  // Adds an empty row at `index` (1 .. Count()+1) and returns it.
  virtual ListItem Add(long index) = 0;
  ListItem Item(long index);
  // Appends many rows at once: the list is told once, not once per row.
  virtual void AddRows(std::shared_ptr<const ListRowSource> rows) = 0;
  void AddRows(std::vector<ListRow> rows) {
    AddRows(std::make_shared<VectorRows>(std::move(rows)));
  }
  // Positions of the selected rows, in list order (not the order they were clicked).
  virtual std::vector<long> SelectedIndexes() const = 0;

  // Row access for ListItem. Each raises error 35600 for a position out of range.
  virtual ListRow Row(long index) const = 0;
  virtual void SetRowText(long index, const std::string& text) = 0;
  virtual void AddRowSubItem(long index, const std::string& text) = 0;
  virtual bool RowSelected(long index) const = 0;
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
  Event<> CopyKey;
};

// The window: its events and its controls by name.
class Form {
 public:
  virtual ~Form() = default;
  virtual std::string Caption() const = 0;
  virtual Control& ControlNamed(const std::string& name) = 0;

  template <typename T>
  T& Get(const std::string& name) {
    return dynamic_cast<T&>(ControlNamed(name));
  }

  Event<> Load;
  // Cancel flag by reference: left 0, the unload proceeds.
  Event<int&> Unload;
};

}  // namespace toolkit
