// "What to do?": the question asked when opening a data file whose classification scheme and the
// stored scheme list disagree. A message and up to three choices; the caller sets the caption, the
// message and the button texts, shows the dialog and reads Choice.
#pragma once

#include <QDialog>
#include <cstdint>

class QLabel;
class QWidget;

namespace lwb {

class TBitmapButton;

class TSchemePromptForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSchemePromptForm(QWidget* parent = nullptr);
  ~TSchemePromptForm() override;

  QWidget* AdvPanel1 = nullptr;
  QLabel* LabelMessageText = nullptr;
  TBitmapButton* BitmapButtonFileScheme = nullptr;  // Choice 0
  TBitmapButton* BitmapButtonListScheme = nullptr;  // Choice 1
  TBitmapButton* BitmapButtonUpdate = nullptr;      // Choice 2

  // The button pressed in the last showing: 0 file's scheme, 1 scheme from the list, 2 update the list.
  // Each showing starts at 0, so closing the dialog without a button gives 0.
  uint32_t Choice = 0;

  // Sets caption, message and the three button texts; a button with an empty text is hidden.
  void Prepare(const QString& caption, const QString& message, const QString& fileScheme,
               const QString& listScheme, const QString& update);

 public slots:
  void BitmapButtonFileSchemeClick();
  void BitmapButtonListSchemeClick();
  void BitmapButtonUpdateClick();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace lwb
