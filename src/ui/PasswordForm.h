// The password dialog: a note, one masked field, OK and Cancel. The window reaches it through
// QtPasswordPrompt, which runs it through DesktopDialogs, so that tests can answer the prompt without a
// modal wait.
#pragma once

#include <QDialog>

#include "ui/UnitCommands.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lwb {

class DesktopDialogs;

class TPasswordForm : public QDialog {
  Q_OBJECT

 public:
  explicit TPasswordForm(QWidget* parent = nullptr);

  QLabel* LabelPasswordNote;
  QLabel* LabelPassword;
  QLineEdit* EditPassword;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
};

// Shows TPasswordForm modally over `parent`, with the normal cursor while it is up.
class QtPasswordPrompt : public UnitPasswordPrompt {
 public:
  QtPasswordPrompt(DesktopDialogs& dialogs, QWidget* parent) : dialogs_(dialogs), parent_(parent) {}
  bool Ask(const std::string& note, const std::string& label, std::string& text) override;

 private:
  DesktopDialogs& dialogs_;
  QWidget* parent_;
};

}  // namespace lwb
