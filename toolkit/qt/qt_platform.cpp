#include "toolkit/qt/qt_platform.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyleFactory>
#include <exception>

#include "base/runtime_error.h"

namespace toolkit::qt {

namespace {
constexpr const char* kApplicationTitle = "Corvanta Product Search";
}  // namespace

void ConfigureApplication(QApplication& application) {
  application.setApplicationName(kApplicationTitle);
  if (QStyle* fusion = QStyleFactory::create("Fusion")) application.setStyle(fusion);
  QApplication::setFont(DesignedFont());
}

QFont DesignedFont() {
  // Liberation Sans has the metrics of the classic desktop sans-serif; at 10
  // logical pixels every caption fits its designed box, and Qt's high-DPI
  // scaling keeps it so at any scale.
  QFont font("Liberation Sans");
  font.setPixelSize(10);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QtPlatform::QtPlatform(std::optional<std::string> app_path) : app_path_(std::move(app_path)) {
  previous_ = InstallPlatform(Platform{this, this, this, this});
  previous_handler_ = SetMessageBoxHandler(ShowQMessageBox);
}

QtPlatform::~QtPlatform() {
  if (pointer_ != kPointerDefault) QGuiApplication::restoreOverrideCursor();
  InstallPlatform(previous_);
  SetMessageBoxHandler(previous_handler_);
}

void QtPlatform::Clear() { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }

void QtPlatform::SetText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text), QClipboard::Clipboard);
}

void QtPlatform::SetMousePointer(int pointer) {
  const bool hourglass = pointer == kPointerHourglass;
  const bool was_hourglass = pointer_ == kPointerHourglass;
  if (hourglass && !was_hourglass) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  if (!hourglass && was_hourglass) QGuiApplication::restoreOverrideCursor();
  pointer_ = pointer;
}

int QtPlatform::MousePointer() const { return pointer_; }

std::string QtPlatform::Path() const {
  if (app_path_) return *app_path_;
  return QCoreApplication::applicationDirPath().toStdString();
}

std::string QtPlatform::Title() const { return kApplicationTitle; }

void QtPlatform::End(int exit_status) {
  if (ended_) return;
  ended_ = true;
  exit_status_ = exit_status;
  QCoreApplication::exit(exit_status);
}

bool QtPlatform::Ended() const { return ended_; }

int ShowQMessageBox(const MessageBoxRequest& request) {
  const QMessageBox::Icon icon =
      (request.buttons & kMsgBoxCritical) != 0 ? QMessageBox::Critical : QMessageBox::NoIcon;
  QString prompt = QString::fromStdString(request.prompt);
  prompt.replace("\r\n", "\n");
  QMessageBox box(icon, QString::fromStdString(request.title), prompt, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setObjectName("msgBox");
  box.setTextFormat(Qt::PlainText);  // typed text is never read as markup
  KeepTitleVisible(box);
  box.exec();
  return kMsgBoxAnswerOk;
}

int TitleBarWidth(const QString& title) {
  // A window manager draws the title in a larger, often bold font, beside
  // the window's icon and buttons.
  QFont title_font = QApplication::font();
  title_font.setPixelSize(title_font.pixelSize() > 0 ? title_font.pixelSize() * 3 / 2 : 15);
  title_font.setBold(true);
  constexpr int kIconAndButtons = 120;
  return QFontMetrics(title_font).horizontalAdvance(title) + kIconAndButtons;
}

void KeepTitleVisible(QMessageBox& box) {
  // A message box sizes itself to its text alone; a spacer as wide as the
  // title bar needs keeps a short message from cutting its title.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()), 0, QSizePolicy::Minimum,
                                QSizePolicy::Expanding),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace toolkit::qt
