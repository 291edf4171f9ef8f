// The data overview: one processed study on one screen (unit and site, hose and lane counts, class and
// speed tables, three quality meters). Its buttons are answered by the main window, which binds its
// own handlers to them; the frame only fills its controls.
#pragma once

#include <QWidget>

#include "views/DataOverviewModel.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTextEdit;

namespace lwb {

class DeviceData;
struct MeterSettings;

class TFrameDataOverview : public QWidget {
  Q_OBJECT

 public:
  explicit TFrameDataOverview(QWidget* parent = nullptr);

  // Fills the frame from the study; meters may be null (no meter panel). Returns 1 when the study holds
  // no counter memory (every figure is blanked), else 0.
  int ShowStudyOverview(DeviceData* study, const MeterSettings* meters);
  DeviceData* Study() const { return study_; }

  // ---- controls ----
  QFrame* PanelData;
  QLabel* Label9;
  QLabel* StaticTextUnitType;
  QLabel* Label5;
  QLabel* StaticTextUnitID;
  QLabel* Label6;
  QLabel* StaticTextSerialNumber;
  QLabel* Label1;
  QLabel* StaticTextLocation;
  QLabel* Label2;
  QLabel* StaticTextComments;
  QLabel* Label3;
  QLabel* StaticTextHoseSetup;
  QLabel* LabelHoseCounts[4];       // LabelHoseACounts .. LabelHoseDCounts
  QLabel* StaticTextHoseCounts[4];  // StaticTextHoseACounts .. StaticTextHoseDCounts
  QLabel* LabelClassScheme;
  QLabel* StaticTextClassScheme;
  QLabel* LabelPostedSpeed;
  QLabel* StaticTextPostedSpeed;

  QFrame* PanelCounts;
  QLabel* LabelTotalVehicles;
  QLabel* StaticTextTotalVehicles;
  QLabel* LabelDirectionVehicles[4];       // LabelDirectionAVehicles .. D
  QLabel* StaticTextDirectionVehicles[4];  // StaticTextDirectionAVehicles .. D
  QLabel* LabelClassSummary;
  QTableWidget* AdvStringGridClasses;
  QLabel* LabelSpeedSummary;
  QTableWidget* AdvStringGridSpeeds;
  QLabel* LabelRedundantHelp;

  QGroupBox* AdvPanelQualityMeters;
  QLabel* LabelDataQuality;
  QLabel* StaticTextDataQuality;
  QLabel* LabelClassificationQuality;
  QLabel* StaticTextClassQuality;
  QLabel* LabelChannelQuality;
  QLabel* StaticTextChannelQuality;
  QPushButton* BitmapButtonDataQualityHelp;

  QFrame* PanelButtons;
  QPushButton* ButtonEditHeader;
  QPushButton* ButtonPrint;
  QPushButton* ButtonExport;
  QPushButton* ButtonSave;
  QPushButton* ButtonClose;

 public slots:
  // Empty: the main window's handlers bound to these buttons do the work.
  void ButtonEditHeaderClick() {}
  void ButtonPrintClick() {}
  void ButtonExportClick() {}
  void ButtonSaveClick() {}
  void ButtonCloseClick() {}
  void BitmapButtonDataQualityHelpClick() {}

 private:
  void Blank();
  void ShowContent(const overview::OverviewContent& content);
  void ShowMeters(const overview::QualityFigures& figures, const MeterSettings* meters);
  void SetClassLayoutControlsVisible(bool visible);

  DeviceData* study_ = nullptr;
};

// Writes the quality-meter help into the main window's help text: the rich text is emptied, then each
// section gets its heading in bold, two empty lines and its lines in regular weight; the text is left
// read-only.
void WriteMeterHelp(QTextEdit& edit);

}  // namespace lwb
