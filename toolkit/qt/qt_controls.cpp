#include "toolkit/qt/qt_controls.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <algorithm>
#include <functional>
#include <limits>
#include <set>

#include "toolkit/qt/qt_platform.h"
#include "toolkit/qt/results_model.h"
#include "toolkit/toolkit_errors.h"

namespace toolkit::qt {

namespace {

QRect PixelRect(const ControlDesign& design) {
  return QRect(TwipsToPixels(design.left), TwipsToPixels(design.top), TwipsToPixels(design.width),
               TwipsToPixels(design.height));
}

// The key code a key release reports: 13 for Enter, 0 for any other key
// (the window looks at no other).
int KeyCodeOf(const QKeyEvent& event) {
  const int key = event.key();
  return key == Qt::Key_Return || key == Qt::Key_Enter ? kKeyEnter : 0;
}

int ShiftMaskOf(Qt::KeyboardModifiers modifiers) {
  int mask = 0;
  if (modifiers & Qt::ShiftModifier) mask |= kShiftMask;
  if (modifiers & Qt::ControlModifier) mask |= kCtrlMask;
  if (modifiers & Qt::AltModifier) mask |= kAltMask;
  return mask;
}

// ---- widgets that report what plain Qt widgets do not ----------------------

class LineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;
  std::function<void(int, int)> on_key_up;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!event->isAutoRepeat()) pressed_here_.insert(event->key());
    QLineEdit::keyPressEvent(event);
  }
  // KeyUp only for a key whose press came here too: the release of an Enter
  // that closed a message box, or was pressed on another control, lands here
  // when the focus comes back, and must not search again.
  void keyReleaseEvent(QKeyEvent* event) override {
    QLineEdit::keyReleaseEvent(event);
    if (event->isAutoRepeat() || pressed_here_.erase(event->key()) == 0) return;
    if (on_key_up) on_key_up(KeyCodeOf(*event), ShiftMaskOf(event->modifiers()));
  }
  void focusOutEvent(QFocusEvent* event) override {
    pressed_here_.clear();
    QLineEdit::focusOutEvent(event);
  }

 private:
  std::set<int> pressed_here_;
};

// An option button whose Click comes after the keyboard's move is complete.
// The arrow keys move the selection in a group by clicking the next button
// and then giving it the focus; a Click handler that puts the focus
// elsewhere (in the mode's text box) must run after that, or it is undone.
class OptionWidget : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

  // Runs `click` now, or at the end of the key press being handled.
  static void AfterKeyNavigation(std::function<void()> click) {
    if (key_depth_ == 0) {
      click();
    } else {
      deferred_.push_back(std::move(click));
    }
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    ++key_depth_;
    QRadioButton::keyPressEvent(event);
    --key_depth_;
    if (key_depth_ > 0) return;
    std::vector<std::function<void()>> clicks;
    clicks.swap(deferred_);
    for (const auto& click : clicks) click();
  }

 private:
  static inline int key_depth_ = 0;
  static inline std::vector<std::function<void()>> deferred_;
};

class ReportView : public QTableView {
 public:
  using QTableView::QTableView;
  std::function<void()> on_copy_key;

  // No type-ahead: every row's text starts with blanks, so a typed letter
  // never matches and a Space (which selects the current row) would jump to
  // the next row.
  void keyboardSearch(const QString& /*search*/) override {}

 protected:
  // Home and End go to the first and last row (a plain table view moves
  // within the row); with Shift they extend the selection, with Ctrl they
  // move without selecting, as the arrow keys do.
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : 0;
    if (model() != nullptr && model()->rowCount() > 0) {
      if (action == MoveHome) return model()->index(0, column);
      if (action == MoveEnd) return model()->index(model()->rowCount() - 1, column);
    }
    return QTableView::moveCursor(action, modifiers);
  }

  // A plain table view copies only the current cell on Ctrl+C; here the key
  // belongs to the program.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->matches(QKeySequence::Copy)) {
      event->accept();
      if (on_copy_key) on_copy_key();
      return;
    }
    QTableView::keyPressEvent(event);
  }
};

// ---- adapters from the toolkit interface to the widgets ----------------------

template <typename Base, typename W>
class Adapter : public Base {
 public:
  Adapter(std::string name, W* widget) : name_(std::move(name)), widget_(widget) {}
  std::string Name() const override { return name_; }
  bool Enabled() const override { return widget_->isEnabled(); }
  void SetEnabled(bool enabled) override { widget_->setEnabled(enabled); }

 protected:
  std::string name_;
  W* widget_;
};

template <typename Base, typename W>
class FocusAdapter : public Adapter<Base, W> {
 public:
  using Adapter<Base, W>::Adapter;
  void SetFocus() override {
    if (!this->widget_->isEnabled()) {
      throw RuntimeError(kErrInvalidProcedureCall, "Invalid procedure call or argument");
    }
    this->widget_->setFocus(Qt::OtherFocusReason);
  }
};

class QtLabel : public Adapter<Label, QLabel> {
 public:
  using Adapter::Adapter;
  std::string Caption() const override { return widget_->text().toStdString(); }
  void SetCaption(const std::string& caption) override {
    widget_->setText(QString::fromStdString(caption));
  }
  bool Fits(const std::string& caption) const override {
    return QFontMetrics(widget_->font()).horizontalAdvance(QString::fromStdString(caption)) <=
           widget_->contentsRect().width();
  }
};

class QtFrame : public Adapter<Frame, QGroupBox> {
  using Adapter::Adapter;
};

class QtCommandButton : public FocusAdapter<CommandButton, QPushButton> {
 public:
  QtCommandButton(std::string name, QPushButton* widget) : FocusAdapter(std::move(name), widget) {
    QObject::connect(widget, &QPushButton::clicked,
                     [this] { Dispatch([this] { Click.Raise(); }); });
  }
};

class QtOptionButton : public FocusAdapter<OptionButton, OptionWidget> {
 public:
  // Click is raised for every click, also on the button already selected
  // (selecting an option always ends in its box), and when the arrow keys
  // move the selection to it, as the platform the window was designed for
  // does.
  QtOptionButton(std::string name, OptionWidget* widget) : FocusAdapter(std::move(name), widget) {
    QObject::connect(widget, &QRadioButton::clicked, [this] {
      OptionWidget::AfterKeyNavigation([this] { Dispatch([this] { Click.Raise(); }); });
    });
  }
  bool Value() const override { return widget_->isChecked(); }
};

class QtTextBox : public FocusAdapter<TextBox, LineEdit> {
 public:
  QtTextBox(std::string name, LineEdit* widget) : FocusAdapter(std::move(name), widget) {
    // Typing and pasting: Change as its own event.
    QObject::connect(widget, &QLineEdit::textChanged, [this] {
      if (!setting_text_) Dispatch([this] { Change.Raise(); });
    });
    widget->on_key_up = [this](int key_code, int shift) {
      Dispatch([this, key_code, shift] {
        int code = key_code;
        KeyUp.Raise(code, shift);
      });
    };
  }

  std::string Text() const override { return widget_->text().toStdString(); }

  // Change runs inside the caller's handler, as a procedure call, so a
  // failure in it reaches the caller.
  void SetText(const std::string& text) override {
    setting_text_ = true;
    widget_->setText(QString::fromStdString(text));
    setting_text_ = false;
    Change.Raise();
  }

 private:
  bool setting_text_ = false;
};

class QtColumnHeader : public ColumnHeader {
 public:
  QtColumnHeader(QTableView* view, ResultsModel* model, int column)
      : view_(view), model_(model), column_(column) {}

  // Pixels are whole; the width set in twips is given back as set while the
  // column still has the pixel width it was given, so 1000 twips read back as
  // 1000 and not as 67 pixels' 1005.
  //
  // The last column stretches to the list's visible width, so the columns
  // never overrun the list by its border or its scroll bar; its width reads
  // back as set.
  Twips Width() const override {
    const QHeaderView* header = view_->horizontalHeader();
    const int pixels = header->sectionSize(column_);
    const bool stretched = header->stretchLastSection() && column_ == header->count() - 1;
    if (set_width_ >= 0 && (stretched || TwipsToPixels(set_width_) == pixels)) return set_width_;
    return PixelsToTwips(pixels);
  }
  void SetWidth(Twips width) override {
    if (width < 0) throw RuntimeError(kErrInvalidPropertyValue, "Invalid property value");
    set_width_ = width;
    QHeaderView* header = view_->horizontalHeader();
    if (header->stretchLastSection() && column_ == header->count() - 1) return;
    header->resizeSection(column_, TwipsToPixels(width));
  }
  void SetAlignment(int alignment) override {
    if (alignment != kAlignLeft && alignment != kAlignRight) {
      throw RuntimeError(kErrInvalidPropertyValue, "Invalid property value");
    }
    model_->SetAlignment(column_, alignment == kAlignRight ? Qt::AlignRight : Qt::AlignLeft);
  }
  std::string Text() const override { return model_->HeaderText(column_).toStdString(); }
  void SetText(const std::string& text) override {
    model_->SetHeaderText(column_, QString::fromStdString(text));
  }

 private:
  QTableView* view_;
  ResultsModel* model_;
  int column_;
  Twips set_width_ = -1;
};

class QtListItems : public ListItems {
 public:
  QtListItems(QTableView* view, ResultsModel* model) : view_(view), model_(model) {}

  std::size_t Count() const override { return model_->Count(); }
  void Clear() override { ShowRows(nullptr); }
  void ShowRows(std::shared_ptr<const ListRowSource> rows) override {
    model_->Show(std::move(rows));
    TellRowCount();
  }

  std::vector<std::size_t> SelectedRows() const override {
    std::vector<std::size_t> rows;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
      for (int row = range.top(); row <= range.bottom(); ++row)
        rows.push_back(static_cast<std::size_t>(row));
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
  }

  ListRow Row(std::size_t row) const override {
    if (row >= Count()) throw RuntimeError(kErrIndexOutOfBounds, "Index out of bounds");
    return model_->Row(row);
  }

 private:
  // How many rows the list holds, for assistive technology: a screen reader
  // says it with the list's name when the focus comes to the list.
  void TellRowCount() {
    const std::size_t rows = model_->Count();
    const QString told = rows == 0   ? QStringLiteral("No rows")
                         : rows == 1 ? QStringLiteral("1 row")
                                     : QStringLiteral("%1 rows").arg(rows);
    view_->setAccessibleDescription(told);
    QAccessibleEvent event(view_, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
  }

  QTableView* view_;
  ResultsModel* model_;
};

class QtListView : public FocusAdapter<ListView, ReportView> {
 public:
  QtListView(std::string name, ReportView* view, const std::vector<ColumnDesign>& columns)
      : FocusAdapter(std::move(name), view), model_(new ResultsModel(view)), items_(view, model_) {
    view->setModel(model_);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectItems);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setTabKeyNavigation(false);  // Tab leaves the list, as in every other control
    view->setSortingEnabled(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->verticalHeader()->hide();
    // Fixed row heights: the view never measures a million rows.
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
    view->horizontalHeader()->setHighlightSections(false);
    view->horizontalHeader()->setStretchLastSection(true);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->on_copy_key = [this] { Dispatch([this] { CopyKey.Raise(); }); };
    for (std::size_t i = 0; i < columns.size() && i < ResultsModel::kColumns; ++i) {
      const int column = static_cast<int>(i);
      headers_.push_back(std::make_unique<QtColumnHeader>(view, model_, column));
      headers_.back()->SetText(columns[i].text);
      headers_.back()->SetWidth(columns[i].width);
    }
  }

  ListItems& Items() override { return items_; }

  ColumnHeader& ColumnHeaders(int n) override {
    if (n < 1 || n > static_cast<int>(headers_.size())) {
      throw RuntimeError(kErrIndexOutOfBounds, "Index out of bounds");
    }
    return *headers_[static_cast<std::size_t>(n - 1)];
  }

  Twips Width() const override { return PixelsToTwips(widget_->width()); }

  void SetFullRowSelect(bool on) override {
    widget_->setSelectionBehavior(on ? QAbstractItemView::SelectRows
                                     : QAbstractItemView::SelectItems);
  }

 private:
  ResultsModel* model_;
  QtListItems items_;
  std::vector<std::unique_ptr<QtColumnHeader>> headers_;
};

}  // namespace

BuiltControl BuildControl(const ControlDesign& c, QWidget* parent) {
  const QString caption = QString::fromStdString(c.caption);
  QWidget* widget = nullptr;
  std::unique_ptr<Control> control;
  switch (c.kind) {
    case ControlKind::kLabel: {
      auto* label = new QLabel(caption, parent);
      label->setTextFormat(Qt::PlainText);
      widget = label;
      control = std::make_unique<QtLabel>(c.name, label);
      break;
    }
    case ControlKind::kFrame: {
      auto* frame = new QGroupBox(caption, parent);
      widget = frame;
      control = std::make_unique<QtFrame>(c.name, frame);
      break;
    }
    case ControlKind::kOptionButton: {
      auto* option = new OptionWidget(caption, parent);
      option->setChecked(c.selected);
      widget = option;
      control = std::make_unique<QtOptionButton>(c.name, option);
      break;
    }
    case ControlKind::kTextBox: {
      auto* box = new LineEdit(caption, parent);
      box->setMaxLength(std::numeric_limits<int>::max());  // no length limit
      widget = box;
      control = std::make_unique<QtTextBox>(c.name, box);
      break;
    }
    case ControlKind::kCommandButton: {
      auto* button = new QPushButton(caption, parent);
      button->setAutoDefault(true);  // Enter or Space presses the focused button
      widget = button;
      control = std::make_unique<QtCommandButton>(c.name, button);
      break;
    }
    case ControlKind::kListView: {
      auto* view = new ReportView(parent);
      widget = view;
      control = std::make_unique<QtListView>(c.name, view, c.columns);
      break;
    }
  }
  widget->setObjectName(QString::fromStdString(c.name));
  widget->setGeometry(PixelRect(c));
  widget->setEnabled(c.enabled);
  return {std::move(control), widget};
}

}  // namespace toolkit::qt
