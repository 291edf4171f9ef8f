// "Start/Stop Time": the dialog shown before every print or export of a study. The user chooses the time
// range, the bin interval and the data types with their lanes, and the weekly-report options (print) or
// the export type with its options (export). Continue writes the choice into the caller's
// RangeSelection and, when exporting, the header texts into its ExportFields.
//
// What the controls show and what Continue writes is decided in RangeSelectionModel; this class copies
// between the controls and those plain values.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "dialogs/RangeSelectionModel.h"
#include "filenameformat/CustomFilenameFormat.h"
#include "study/ExportFields.h"
#include "study/ExportReportSettings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace lwb {

class DesktopDialogs;
class DeviceData;
class RangeSelection;
class TFilenameFormatForm;
namespace platform {
class UiServices;
}

class TRangeSelectionForm : public QDialog {
  Q_OBJECT

 public:
  // Messages go through `ui` and the file-name format dialog runs through `dialogs`; both must outlive
  // the dialog.
  TRangeSelectionForm(platform::UiServices& ui, DesktopDialogs& dialogs, QWidget* parent = nullptr);
  ~TRangeSelectionForm() override;

  // Stores the study, the selection to fill, the mode and (export mode) the header texts to fill; called
  // right before each showing. None of them is owned.
  void Setup(DeviceData* study, RangeSelection* selection, bool exportMode, ExportFields* exportFields);

  // Set by the main window: while set, each export showing takes the file-name options from
  // ExportSettingsCopy.
  bool OptionsLoaded = false;
  ExportSettings ExportSettingsCopy;
  ReportSettings ReportSettingsCopy;  // kept for the main window; the dialog does not read it
  // The template "Edit Custom Format" edits, and the one Continue writes into the selection.
  CustomFilenameFormat CustomTemplate;
  CustomFilenameFormat WorkingTemplate;

  // The file-name format dialog that "Edit Custom Format" opens (the dialog makes its own when none is
  // set).
  TFilenameFormatForm* FilenameFormatForm = nullptr;

  // The rows of the grid as they stand.
  const rangedialog::SelectionRows& Rows() const { return rows_; }

  // ---- controls ----
  QGroupBox* PanelDataSummary;
  QLineEdit* MaskEditDataStartDate;
  QLineEdit* MaskEditDataStartTime;
  QLineEdit* MaskEditDataStopDate;
  QLineEdit* MaskEditDataStopTime;

  QGroupBox* PanelRangeSelection;
  QLabel* LabelNote1;
  QRadioButton* RadioButtonSelectDays;
  QRadioButton* RadioButtonSelectCustom;
  QWidget* PanelSelectByDay;
  QComboBox* ComboBoxStartDate;
  QLineEdit* EditNumDays;
  QWidget* PanelSelectCustom;
  QLineEdit* MaskEditReportDate;
  QLineEdit* MaskEditReportTime;
  QLineEdit* MaskEditReportStopDate;
  QLineEdit* MaskEditReportStopTime;
  QLabel* LabelCustomNote;
  QLabel* LabelInterval;
  QComboBox* ComboBoxInterval;

  QGroupBox* AdvPanelSelection;
  QTableWidget* AdvStringGridSelection;

  QGroupBox* PanelReportOptions;
  QCheckBox* CheckBoxShowComments;
  QCheckBox* CheckBoxHideFilePath;
  QGroupBox* PanelWeeklyReportOptions;
  QComboBox* ComboBoxWeekStart;
  QCheckBox* CheckBoxShowAADT;
  QLabel* LabelAADTCorrectionFactor;
  QLineEdit* EditAADTCorrectionFactor;
  QLabel* LabelADTCalculation;
  QComboBox* ComboBoxADTCalculation;

  QGroupBox* PanelExportOptions;
  QComboBox* ComboBoxExportType;
  QWidget* PanelTimestampOptions;
  QComboBox* ComboBoxTimestampType;
  QWidget* PanelPRNOptions;
  QLineEdit* EditStationNumber;
  QLineEdit* EditIDNumber;
  QLineEdit* EditCity;
  QLineEdit* EditCounty;
  QLineEdit* EditLocation;
  QCheckBox* CheckBoxSplitByDay;
  QLabel* LabelPRNDirection1;
  QComboBox* ComboBoxPRNDirection1;
  QLabel* LabelPRNDirection2;
  QComboBox* ComboBoxPRNDirection2;
  QWidget* PanelFilenameOptions;
  QComboBox* ComboBoxFilenameFormat;
  QLabel* LabelCustomText;
  QLineEdit* EditCustomText;
  QPushButton* ButtonEditCustomFilenameFormat;
  QWidget* PanelGeocountsOptions;
  QCheckBox* CheckBoxGCAutoFilename;
  QLabel* LabelGCStationID;
  QLineEdit* EditGCStationID;
  QPushButton* ButtonGCCopyFromLocation;
  QLabel* LabelGCTrademark;

  QPushButton* ButtonCancel;
  QPushButton* ButtonSave;

 public slots:
  void FormShow();
  void RadioButtonSelectDaysClick();
  void RadioButtonSelectCustomClick();
  void MaskEditReportTimeExit(QLineEdit* box);
  void ComboBoxIntervalChange();
  void ComboBoxExportTypeChange();
  void ComboBoxFilenameFormatChange();
  void ButtonEditCustomFilenameFormatClick();
  void AdvStringGridSelectionCheckBoxClick(int row, bool checked);
  void CheckBoxShowAADTClick();
  void CheckBoxGCAutoFilenameClick();
  void ButtonGCCopyFromLocationClick();
  void EditGCStationIDExit();
  // Continue: writes the selection and closes with OK, or says what is wrong and stays open.
  void ButtonSaveClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void LoadExportOptions();
  void LoadReportOptions();
  void UpdateOptionPanels();
  void ShowRows(const rangedialog::SelectionRows& rows);
  void ClearGrid();
  int32_t SelectedExportCode() const;
  int32_t SelectedInterval() const;
  int32_t ModelNumber() const;
  rangedialog::ContinueInput GatherInput();

  platform::UiServices& ui_;
  DesktopDialogs& dialogs_;
  DeviceData* study_ = nullptr;
  RangeSelection* selection_ = nullptr;
  ExportFields* exportFields_ = nullptr;
  bool exportMode_ = false;
  rangedialog::SelectionRows rows_;
  std::unique_ptr<TFilenameFormatForm> ownFilenameForm_;
};

}  // namespace lwb
