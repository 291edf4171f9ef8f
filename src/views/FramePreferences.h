// The preferences screen: seven tabs ("Gap Bins" hidden) filled from a fresh copy of the stored
// preferences each time the main window shows it. Nothing is written while the user edits; Save
// checks the screen, copies it into the copy and writes that to the settings store, Cancel drops it.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "filenameformat/CustomFilenameFormat.h"
#include "study/Bins.h"
#include "study/Preferences.h"
#include "study/QualityMeter.h"
#include "study/RoadLayout.h"
#include "views/PanelFrame.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

namespace lwb {

namespace platform {
class UiServices;
}
class ClassificationSchemeList;
class OverviewHost;
class DesktopDialogs;
class TLayoutSelectionForm;
struct BinInfo;

class TFramePreferences : public QWidget, public PreferencesFrame {
  Q_OBJECT

 public:
  // Messages go through `ui`, which must outlive the frame.
  // Messages go through `ui` and the choosers and nested dialogs through `dialogs`; both must outlive
  // the frame.
  TFramePreferences(platform::UiServices& ui, DesktopDialogs& dialogs, QWidget* parent = nullptr);
  ~TFramePreferences() override;

  // Where the preferences are kept (the application's registry root) and the application's scheme list
  // (not owned; may be null). Set by the main window before the first showing.
  void SetSources(const std::string& registryRoot, const ClassificationSchemeList* schemes);
  void SetHost(OverviewHost* host) { host_ = host; }

  // ---- PreferencesFrame ----
  void LoadPreferences() override;
  // Checks the screen (a refusal names the field, writes nothing and keeps the screen open), copies it
  // into the frame's preferences and writes them to the settings store. True when they were saved.
  bool ButtonSaveClick() override;
  void ButtonCancelClick() override {}
  const PreferencesData& Preferences() const override { return *EditedPrefs; }

  // The application's layout chooser (not owned); without one the frame makes its own when needed.
  void SetLayoutChooser(TLayoutSelectionForm* chooser) { layoutChooser_ = chooser; }

  // ---- the frame's copies ----
  SpeedBins EditedSpeedBins;
  GapBins EditedGapBins;
  MeterSettings EditedMeters;
  std::optional<PreferencesData> EditedPrefs;
  CustomFilenameFormat EditedFilenameFormat;
  LAYOUT_DATA DefaultLayout6100;
  LAYOUT_DATA DefaultLayout6300;
  int LastMeasureIndex = 0;

  // ---- controls ----
  QTabWidget* AdvPageControl;
  QWidget* AdvTabSheetGeneral;
  QWidget* AdvTabSheetProcessing;
  QWidget* AdvTabSheetSpeedBins;
  QWidget* AdvTabSheetGapBins;
  QWidget* AdvTabSheetExports;
  QWidget* AdvTabSheetSecurity;
  QWidget* AdvTabSheetQualityMeters;
  QPushButton* ButtonSave;
  QPushButton* ButtonCancel;

  // General
  QLineEdit* EditDataDir;
  QPushButton* ButtonBrowse;
  QLineEdit* EditExportDir;
  QPushButton* ButtonExportBrowse;
  QLineEdit* EditCompanyName;
  QCheckBox* CheckBoxAutoUpdate;
  QCheckBox* CheckBoxAutoDownloadUpdate;
  QPushButton* ButtonUpdateCheck;
  QCheckBox* CheckBoxLimitedReleaseUpdates;
  QGroupBox* GroupBoxFileAssociations;  // hidden
  QCheckBox* CheckBoxAssocLWB;
  QCheckBox* CheckBoxAssocLWK;

  // Processing Defaults
  QComboBox* ComboBoxMeasure;
  QLineEdit* EditDefaultHoseSpacing;
  QLabel* LabelUnits;
  QLineEdit* EditDwell;
  QComboBox* ComboBoxScheme;
  QPushButton* BitmapButton6100Layout;
  QPushButton* BitmapButton6300Layout;
  QLineEdit* EditAxleFactors[7];  // EditSun .. EditSat
  QCheckBox* AdvOfficeCheckBoxOldStyleCounterSetup;
  QLineEdit* EditDwellSpacing;
  QLabel* LabelDwellSpacingUnits;
  QCheckBox* CheckBoxAllowMultiStudy;  // hidden and disabled

  // Speed Bins
  QLineEdit* EditNumSpeedBins;
  QComboBox* ComboBoxSpeedBinType;
  QTableWidget* AdvStringGridSpeedBins;
  QPushButton* BitmapButtonSpeedBinDefaults;

  // Gap Bins (hidden tab)
  QLineEdit* EditNumGapBins;
  QTableWidget* AdvStringGridGapBins;
  QPushButton* BitmapButtonGapBinDefaults;

  // Reports & Exports
  QComboBox* ComboBoxExportType;
  QComboBox* ComboBoxInterval;
  QComboBox* ComboBoxTimestampType;
  QLineEdit* EditNumAxleSpacings;
  QLabel* LabelFilenameFormat;
  QComboBox* ComboBoxFilenameFormat;
  QLabel* LabelCustomText;
  QLineEdit* EditCustomText;
  QCheckBox* CheckBoxSplitByDay;
  QPushButton* ButtonEditCustomFilenameFormat;
  QComboBox* ComboBoxWeekStart;
  QCheckBox* CheckBoxCallExternalProgram;
  QCheckBox* CheckBoxCallExternalMultiple;
  QLabel* LabelExternalProgram;
  QLineEdit* EditExternalProgram;
  QPushButton* BitmapButtonExternalProgram;
  QLabel* LabelExternalProgramParameters;
  QLineEdit* EditExternalProgramParameters;

  // Security
  QLineEdit* EditDefaultUnitPassword;

  // Quality Meters
  QComboBox* ComboBoxQualityMeterType;
  QCheckBox* AdvOfficeCheckBoxQualityMeterEnabled;
  QTableWidget* AdvStringGridQualityMeters;
  QPushButton* BitmapButtonQualityMeterDefaults;

 public slots:
  void ComboBoxMeasureChange();
  void ButtonBrowseClick();
  void ButtonExportBrowseClick();
  void ButtonUpdateCheckClick();
  void CheckBoxAutoUpdateClick();
  void ComboBoxExportTypeChange();
  void ComboBoxFilenameFormatChange();
  void CheckBoxSplitByDayClick() {}
  void ButtonEditCustomFilenameFormatClick();
  void AdvTabSheetExportsShow();
  void BitmapButtonExternalProgramClick();
  void CheckBoxCallExternalProgramClick();
  void BitmapButton6100LayoutClick();
  void BitmapButton6300LayoutClick();

  void EditNumSpeedBinsChange();
  void ComboBoxSpeedBinTypeChange();
  void BitmapButtonSpeedBinDefaultsClick();
  void EditNumGapBinsChange();
  void FillGapBinsGrid();
  void BitmapButtonGapBinDefaultsClick();
  void ComboBoxQualityMeterTypeChange();
  void AdvOfficeCheckBoxQualityMeterEnabledClick();
  void BitmapButtonQualityMeterDefaultsClick();
  // Stores a colour picked for a level (row 0..5) in column 2 (background) or 3 (font).
  void AdvStringGridQualityMetersColorSelect(int row, int column, const QColor& color);

 private:
  void BuildGeneralTab();
  void BuildProcessingTab();
  void BuildSpeedBinsTab();
  void BuildGapBinsTab();
  void BuildExportsTab();
  void BuildSecurityTab();
  void BuildQualityMetersTab();

  // A bin grid of either table (speed or gap) and the edits made in it.
  void FillBinGrid(QTableWidget* grid, BinInfo* bins, int count,
                   const std::function<std::string(int)>& binText);
  void BinGridChanged(QTableWidgetItem* item, BinInfo* bins, const std::function<std::string(int)>& binText);
  // The bin count typed into an edit, kept in 1..255; returns the count.
  int BinCountFromEdit(QLineEdit* edit);
  BinInfo* ShownSpeedBins();
  std::string SpeedBinText(int index) const;

  void MeterGridChanged(QTableWidgetItem* item);
  void MeterGridClicked(int row, int column);
  void PaintMeterRow(int row);
  void ChooseDefaultLayout(int numHoses, LAYOUT_DATA& layout);
  // A message box naming the store file; false.
  bool ReportStoreFailure(const std::string& what);

  platform::UiServices& ui_;
  DesktopDialogs& dialogs_;
  OverviewHost* host_ = nullptr;
  std::string registryRoot_;
  const ClassificationSchemeList* schemes_ = nullptr;
  TLayoutSelectionForm* layoutChooser_ = nullptr;
  std::unique_ptr<TLayoutSelectionForm> ownChooser_;
  bool filling_ = false;  // controls are being filled from code: no edit handlers run
};

}  // namespace lwb
