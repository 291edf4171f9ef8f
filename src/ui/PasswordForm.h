// The password dialog: a note, one masked field, OK and Cancel. The window reaches it through
// QtPasswordPrompt, so that tests can answer the prompt without a modal wait.
#pragma once

#include <QDialog>

#include "ui/UnitCommands.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace lwb {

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

// Shows TPasswordForm modally over the window, with the normal cursor while it is up.
class QtPasswordPrompt : public UnitPasswordPrompt {
 public:
  explicit QtPasswordPrompt(QWidget* parent) : parent_(parent) {}
  bool Ask(const std::string& note, const std::string& label, std::string& text) override;

 private:
  QWidget* parent_;
};

}  // namespace lwb
