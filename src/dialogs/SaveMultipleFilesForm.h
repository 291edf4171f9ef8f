// "Multiple File Export...": names every output file of a CSV or WSDOT export at once from a base name
// and an output folder. The export command calls FillFilenameGrid, sets LastExportFolder, shows the
// dialog and, after OK, reads ChosenFolder and the rows (FileRows, FileNames).
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "dialogs/SaveMultipleFilesModel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace lwb {

class DesktopDialogs;
class DeviceData;
class RangeSelection;
namespace platform {
class UiServices;
}

class TSaveMultipleFilesForm : public QDialog {
  Q_OBJECT

 public:
  // Messages go through `ui` and the folder chooser through `dialogs`; both must outlive the dialog.
  TSaveMultipleFilesForm(platform::UiServices& ui, DesktopDialogs& dialogs, QWidget* parent = nullptr);

  // Fills the lane names, the base-name list and the grid; returns the number of file rows. `csvSuffixes`
  // gives data-type suffixes (CSV), otherwise direction codes (WSDOT).
  int FillFilenameGrid(const DeviceData* study, const RangeSelection* range, bool csvSuffixes);
  // The same with a given moment for the date-time base name.
  int FillFilenameGrid(const DeviceData* study, const RangeSelection* range, bool csvSuffixes,
                       const KMDateTime& now);

  // After OK: the folder and, per data row, the name, data type and file lane.
  std::string ChosenFolder;
  const std::vector<savefiles::FileRow>& FileRows() const { return list_.Rows; }
  std::vector<std::string> FileNames() const;

  // The last export folder of the program: shown when the dialog opens, set to the chosen folder on OK.
  std::string LastExportFolder;

  QLabel* LabelCurrentDirectory;
  QLineEdit* EditCurrentDirectory;
  QPushButton* ButtonBrowse;
  QLabel* LabelBaseFilename;
  QComboBox* ComboBoxBaseFilename;
  QTableWidget* AdvStringGridFilenames;
  QLabel* LabelHelp;
  QPushButton* ButtonSave;
  QPushButton* ButtonCancel;

 public slots:
  void FormShow();
  void EditBaseFilenameChange();
  void ButtonBrowseClick();
  void ButtonSaveClick();
  void FormClose();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void AdvStringGridFilenamesCellValidate(int row, int column);
  void SetNames(const std::vector<std::string>& names);

  platform::UiServices& ui_;
  DesktopDialogs& dialogs_;
  savefiles::FileList list_;
  bool csvSuffixes_ = true;
  std::string previousBase_;
};

}  // namespace lwb
