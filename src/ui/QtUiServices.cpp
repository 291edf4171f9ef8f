/*
 * Qt-backed user-interface services. ShowMessage maps the platform's button and icon sets onto a
 * QMessageBox and maps the pressed button back. SetWaitCursor counts the override cursors it
 * pushed, and that count drives both the arrow shown over a waiting message and the cleanup in the
 * destructor. ProcessMessages pumps Qt events and then the extra pump.
 */
#include "ui/QtUiServices.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace lwb {

using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

QtUiServices::~QtUiServices() {
  // The override cursor belongs to the application object, so without one nothing is popped.
  if (QGuiApplication::instance())
    while (waitDepth_-- > 0) QGuiApplication::restoreOverrideCursor();
}

MessageResult QtUiServices::ShowMessage(const std::string& text, const std::string& caption,
                                        MessageButtons buttons, MessageIcon icon) {
  QMessageBox box(parent_);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  // Plain text, so characters such as "<" in a message are shown as they are and not read as
  // markup.
  box.setTextFormat(Qt::PlainText);
  switch (icon) {
    case MessageIcon::None:
      box.setIcon(QMessageBox::NoIcon);
      break;
    case MessageIcon::Information:
      box.setIcon(QMessageBox::Information);
      break;
    case MessageIcon::Warning:
      box.setIcon(QMessageBox::Warning);
      break;
    case MessageIcon::Error:
      box.setIcon(QMessageBox::Critical);
      break;
    case MessageIcon::Question:
      box.setIcon(QMessageBox::Question);
      break;
  }
  switch (buttons) {
    case MessageButtons::Ok:
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case MessageButtons::OkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case MessageButtons::YesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case MessageButtons::YesNoKeep:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      // YesNoKeep differs from YesNo only in making No the default button.
      box.setDefaultButton(QMessageBox::No);
      break;
    case MessageButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    case MessageButtons::RetryCancel:
      box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
      break;
  }
  // A message must be readable even while the wait cursor is up.
  const bool waiting = waitDepth_ > 0;
  // The arrow is pushed on top of the wait cursor and popped afterwards, which leaves the wait
  // cursor and the count as they were.
  if (waiting) QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const int pressed = box.exec();
  if (waiting) QGuiApplication::restoreOverrideCursor();
  switch (pressed) {
    case QMessageBox::Yes:
      return MessageResult::Yes;
    case QMessageBox::No:
      return MessageResult::No;
    case QMessageBox::Cancel:
      return MessageResult::Cancel;
    case QMessageBox::Retry:
      return MessageResult::Retry;
    // Ok and any other value land here: Ok gives Ok for Ok and OkCancel boxes, while any other
    // value gives Cancel for a RetryCancel box and No for a Yes/No box.
    default:
      if (buttons == MessageButtons::RetryCancel) return MessageResult::Cancel;
      return buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoKeep ? MessageResult::No
                                                                                      : MessageResult::Ok;
  }
}

void QtUiServices::SetWaitCursor(bool on) {
  if (on) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ++waitDepth_;
  } else if (waitDepth_ > 0) {
    QGuiApplication::restoreOverrideCursor();
    --waitDepth_;
  }
}

void QtUiServices::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (extraPump_) extraPump_();
}

}  // namespace lwb
