#include "toolkit/qt/qt_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QShowEvent>
#include <QWidget>
#include <algorithm>

#include "toolkit/qt/app_icon.h"
#include "toolkit/qt/qt_controls.h"
#include "toolkit/qt/qt_platform.h"
#include "toolkit/toolkit_errors.h"

namespace toolkit::qt {

// ---- the window ----------------------------------------------------------------

class QtForm::Window : public QWidget {
 public:
  explicit Window(QtForm& form)
      : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                             Qt::MSWindowsFixedSizeDialogHint),
        form_(form) {}

 protected:
  // Focus marks from the start, not only once a key has moved the focus:
  // the window opens with the focus on an option button, and a person
  // typing at once must see where the keys go. (Qt shows them only after a
  // Tab, and forgets them again on every activation.)
  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) ShowFocusMarks();
  }
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    ShowFocusMarks();
  }

  void closeEvent(QCloseEvent* event) override {
    if (Ended()) {
      event->accept();
      return;
    }
    int cancel = 0;
    Dispatch([this, &cancel] { form_.Unload.Raise(cancel); });
    if (cancel != 0 && !Ended()) {
      event->ignore();
    } else {
      event->accept();
    }
  }

 private:
  void ShowFocusMarks() {
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget* focused = focusWidget()) focused->update();
  }

  QtForm& form_;
};

QtForm::QtForm(const FormDesign& design) : window_(std::make_unique<Window>(*this)) {
  window_->setObjectName(QString::fromStdString(design.name));
  window_->setWindowTitle(QString::fromStdString(design.caption));
  window_->setWindowIcon(AppIcon());
  window_->setFixedSize(TwipsToPixels(design.client_width), TwipsToPixels(design.client_height));
  // The designed font, set on the window itself: a platform theme (qt6ct,
  // gtk3) or the desktop that sets the application's font afterwards
  // changes only what has no font of its own, and every caption keeps its box.
  window_->setFont(DesignedFont());

  std::map<std::string, QWidget*> containers;
  std::vector<const ControlDesign*> by_tab(design.controls.size());
  std::transform(design.controls.begin(), design.controls.end(), by_tab.begin(),
                 [](const ControlDesign& c) { return &c; });
  std::stable_sort(
      by_tab.begin(), by_tab.end(),
      [](const ControlDesign* a, const ControlDesign* b) { return a->tab_index < b->tab_index; });

  // Frames first, so the controls inside them find their container.
  std::vector<const ControlDesign*> frames_first = by_tab;
  std::stable_partition(frames_first.begin(), frames_first.end(),
                        [](const ControlDesign* c) { return c->kind == ControlKind::kFrame; });

  for (const ControlDesign* c : frames_first) {
    QWidget* parent = window_.get();
    if (!c->container.empty()) parent = containers.at(c->container);
    BuiltControl built = BuildControl(*c, parent);
    if (c->kind == ControlKind::kFrame) containers[c->name] = built.widget;
    controls_[c->name] = std::move(built.control);
  }

  // A label names the control it stands by, for assistive technology (a
  // footnote mark in its caption is not part of the name).
  for (const ControlDesign& c : design.controls) {
    if (c.labels.empty()) continue;
    auto* label = window_->findChild<QLabel*>(QString::fromStdString(c.name));
    QWidget* named = window_->findChild<QWidget*>(QString::fromStdString(c.labels));
    if (label == nullptr || named == nullptr) continue;
    label->setBuddy(named);
    QString name = QString::fromStdString(c.caption);
    if (name.endsWith(QStringLiteral(" *"))) name.chop(2);
    named->setAccessibleName(name);
  }

  QWidget* previous = nullptr;
  for (const ControlDesign* c : by_tab) {
    auto* focusable = dynamic_cast<FocusableControl*>(controls_.at(c->name).get());
    if (focusable == nullptr) continue;
    tab_order_.push_back(focusable);
    QWidget* widget = window_->findChild<QWidget*>(QString::fromStdString(c->name));
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

QtForm::~QtForm() = default;

Control& QtForm::ControlNamed(const std::string& name) {
  const auto it = controls_.find(name);
  if (it == controls_.end()) {
    throw RuntimeError(kErrInternal, "The window has no control named " + name);
  }
  return *it->second;
}

QWidget* QtForm::Widget() const { return window_.get(); }

bool QtForm::LoadAndShow() {
  Dispatch([this] { Load.Raise(); });
  if (Ended()) return false;
  for (FocusableControl* control : tab_order_) {
    const auto* option = dynamic_cast<const OptionButton*>(control);
    if (!control->Enabled() || (option != nullptr && !option->Value())) continue;
    control->SetFocus();
    break;
  }
  window_->show();
  return true;
}

int Run(QtForm& form) {
  if (!form.LoadAndShow()) return 1;
  return QApplication::exec();
}

}  // namespace toolkit::qt
