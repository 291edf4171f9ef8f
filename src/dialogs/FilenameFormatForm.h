// "Custom Filename Format": edits one file-name template and shows the name it gives for sample values
// as the user types. Callers copy their template into `Template`, show the dialog and copy it back
// after OK.
#pragma once

#include <QDialog>

#include "dialogs/FilenameFormatModel.h"
#include "filenameformat/CustomFilenameFormat.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lwb {

class TFilenameFormatForm : public QDialog {
  Q_OBJECT

 public:
  explicit TFilenameFormatForm(QWidget* parent = nullptr);

  // The template being edited; every change of a control writes it at once.
  CustomFilenameFormat Template;
  // What the range dialog sets before showing: export type, first lane name, first direction choice.
  filenamedialog::SampleSource Sample;
  // The day the sample name is made for; unset means today.
  KMDateTime SampleDay;

  QLabel* LabelFilenameFormat;
  QLineEdit* EditFilenameFormat;
  QCheckBox* CheckBoxRemoveLeadingZeros;
  QGroupBox* AdvGroupBoxDirText;
  QLabel* LabelDir1Text;
  QLineEdit* EditDir1Text;
  QLabel* LabelDir2Text;
  QLineEdit* EditDir2Text;
  QGroupBox* AdvGroupBoxDataTypeText;
  QLineEdit* EditTypeTextVolume;
  QLineEdit* EditTypeTextClass;
  QLineEdit* EditTypeTextSpeed;
  QLineEdit* EditTypeTextAllInOne;
  QLabel* LabelSampleFilename;
  QLabel* StaticTextSampleFilename;
  QPushButton* BitmapButtonOK;
  QPushButton* BitmapButtonCancel;
  QGroupBox* AdvGroupBoxHelp;
  QLabel* LabelTagHelp;
  QLabel* LabelHelpNoteExtension;

 public slots:
  void FormShow();
  void EditFilenameFormatChange();
  void CheckBoxRemoveLeadingZerosClick();
  void EditDir1TextChange();
  void EditDir2TextChange();
  void EditTypeTextVolumeChange();
  void EditTypeTextClassChange();
  void EditTypeTextSpeedChange();
  void EditTypeTextAllInOneChange();
  void UpdateSampleFilename();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace lwb
