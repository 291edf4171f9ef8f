/*
 * Builds the modal password dialog and the prompt that shows it. Ask makes a fresh dialog on each
 * call, replaces the default texts with the caller's note, label and starting text, runs it, and
 * hands back what was typed.
 */
#include "ui/PasswordForm.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "widgets/DesktopDialogs.h"
#include "widgets/ScreenScale.h"

namespace lwb {

TPasswordForm::TPasswordForm(QWidget* parent) : QDialog(parent) {
  setObjectName("PasswordForm");
  setWindowTitle("Password Required");
  // A fixed dialog with no caption-bar buttons: it ends through OK or Cancel (Esc).
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setModal(true);

  LabelPasswordNote = new QLabel(
      "Your saved password does not work on this unit, please enter the working password to continue.", this);
  LabelPasswordNote->setObjectName("LabelPasswordNote");
  LabelPasswordNote->setWordWrap(true);
  // Plain text, so the caller's note is shown literally.
  LabelPasswordNote->setTextFormat(Qt::PlainText);
  LabelPassword = new QLabel("Password:", this);
  LabelPassword->setObjectName("LabelPassword");
  EditPassword = new QLineEdit(this);
  EditPassword->setObjectName("EditPassword");
  EditPassword->setEchoMode(QLineEdit::Password);
  LabelPassword->setBuddy(EditPassword);
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setObjectName("ButtonOK");
  // Pressing Enter in the field presses OK.
  ButtonOK->setDefault(true);
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* grid = new QGridLayout(this);
  grid->addWidget(LabelPasswordNote, 0, 0, 1, 2);
  grid->addWidget(LabelPassword, 1, 0);
  grid->addWidget(EditPassword, 1, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);
  grid->addLayout(buttons, 2, 0, 1, 2);
  LabelPasswordNote->setMinimumWidth(Scaled(340));
  // The width is fixed and the height follows the layout, so the note wraps within the width.
  setFixedWidth(Scaled(380));
}

bool QtPasswordPrompt::Ask(const std::string& note, const std::string& label, std::string& text) {
  TPasswordForm form(parent_);
  form.LabelPasswordNote->setText(QString::fromStdString(note));
  form.LabelPassword->setText(QString::fromStdString(label));
  form.EditPassword->setText(QString::fromStdString(text));
  // Resizes the dialog to fit the caller's note, which may wrap to more lines than the default
  // note.
  form.adjustSize();
  // A unit command shows the hourglass; the dialog is answered with the normal cursor.
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  const bool ok = dialogs_.RunModal(form) == QDialog::Accepted;
  QGuiApplication::restoreOverrideCursor();
  // The typed text is written back on Cancel as well; only the return value says whether it was
  // accepted.
  text = form.EditPassword->text().toStdString();
  form.EditPassword->clear();
  return ok;
}

}  // namespace lwb
