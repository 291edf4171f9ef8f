// The older study setup screen for two-hose counters: five check boxes describe the layout, one of five
// pictures shows it with the letters of hoses A and B, one button swaps the two channels, and
// "Continue" rebuilds the layout from the standard preset of the checked kind. The main window uses it
// in place of the four-channel screen when the preferences ask for it (see UseTwoChannelSetup).
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <string>

#include "views/PanelFrame.h"
#include "views/TwoChannelSetupModel.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;

namespace lwb {

class ClassificationSchemeList;
class TBitmapButton;
class TColorButton;
namespace platform {
class UiServices;
}

// One of the five layout pictures (150 x 100 design pixels) at a scale, without letters.
QImage TwoChannelPicture(twochannel::Kind kind, double scale);

class TFrameAutomaticCounterSetup : public QWidget, public StudySetupFrame {
  Q_OBJECT

 public:
  // Messages go through `ui`; the scheme list is the application's. Both must outlive the frame.
  TFrameAutomaticCounterSetup(platform::UiServices& ui, const ClassificationSchemeList& schemes,
                              QWidget* parent = nullptr);
  ~TFrameAutomaticCounterSetup() override;

  void LoadSetup(DeviceData* study, const LAYOUT_DATA* layout, const std::string& fileSchemeName,
                 const ClassificationScheme* fileScheme, int schemeIndex, int minSpacingCm,
                 const GenericDeviceSettings* setup, const ProcessingSettings* processing) override;
  bool ButtonSaveClick() override;
  void ButtonCancelClick() override { FreePicture(); }
  const GenericDeviceSettings& SetupResult() const override { return SetupSettings; }
  const ProcessingSettings& ProcessingResult() const override { return SetupProcessing; }
  const LAYOUT_DATA& LayoutResult() const override { return SetupLayout; }
  int SchemeIndexResult() const override { return SchemeIndex; }
  void FreePicture() { CleanPicture = QImage(); }

  // ---- fields ----
  bool Updating = false;
  QImage CleanPicture;  // the current picture without letters
  int32_t SavedHeight = 0;
  int32_t LastMeasureIndex = 0;
  DeviceData* Study = nullptr;
  GenericDeviceSettings SetupSettings;
  ProcessingSettings SetupProcessing;
  LAYOUT_DATA SetupLayout;
  int32_t SchemeIndex = -1;

  // ---- controls ----
  QFrame* PanelCommon;
  QLabel* LabelLocation;
  QLineEdit* EditLocation;
  QLabel* LabelComments;
  QLineEdit* EditComments;
  QLabel* LabelPostedSpeed;
  QLineEdit* EditPostedSpeed;
  QLabel* LabelPostedSpeedNote;
  QFrame* PanelHoseSetup;
  QLabel* Label4;
  QLabel* Label3;
  QLabel* ImageHoseSetup;
  QCheckBox* CheckBoxSingleLane;
  QCheckBox* CheckBoxMultiLane;
  QCheckBox* CheckBoxMedian;
  QCheckBox* CheckBoxSingleHose;
  QCheckBox* CheckBoxShortLong;
  TBitmapButton* ButtonToggleAB;
  QComboBox* ComboBoxDirection1;
  QComboBox* ComboBoxDirection2;
  QFrame* PanelTimestamp;
  QFrame* AdvPanelClassSpacing;
  QLabel* LabelDwellA;
  QLineEdit* EditDwellA;
  QLabel* LabelDwellAUnits;
  QLabel* LabelDwellB;
  QLineEdit* EditDwellB;
  QLabel* LabelDwellBUnits;
  QLabel* LabelMeasure;
  QComboBox* ComboBoxMeasure;
  QLabel* LabelClassMode;
  QComboBox* ComboBoxClassScheme;
  QLabel* LabelHoseSpacing;
  QLineEdit* EditHoseSpacing;
  QLabel* LabelUnits;
  QCheckBox* CheckBoxSpacingUnknown;
  TBitmapButton* ButtonAxlesPerVehicle;
  QFrame* AdvPanelCorrectionFactors;
  std::array<QLineEdit*, 7> DayEdits{};  // EditSun .. EditSat
  TBitmapButton* ButtonBackToClassSpacing;
  QFrame* PanelButtons;
  TColorButton* ButtonCancel;
  TColorButton* ButtonSave;

 public slots:
  void ComboBoxMeasureChange();
  void CheckBoxSpacingUnknownClick();
  void EditDwellExit();
  void ButtonToggleABClick();
  void ComboBoxDirection1Change();
  void ButtonAxlesPerVehicleClick();
  void ButtonBackToClassSpacingClick();

 public:
  // The user set a layout box (the five handlers: Single Lane .. Short/Long Hose).
  void CheckBoxClick(twochannel::Box box);
  void UpdateLayoutPicture();
  void DrawHoseLetters();

 private:
  void BuildControls();
  twochannel::Boxes CurrentBoxes() const;
  void ShowBoxes(const twochannel::Boxes& boxes);
  void FollowMedian(bool userCheckedMedian);
  void DisableSpacingControls();
  void EnableSpacingControls();
  void FillLaneTwo(int laneOneItem);
  bool Metric() const;
  double PictureScale() const;

  platform::UiServices& ui_;
  const ClassificationSchemeList& schemes_;
  std::array<QCheckBox*, twochannel::kBoxCount> boxes_{};
  std::array<QComboBox*, 2> laneCombos_{};
  // The stored speed and spacing the edits show while their texts are left as loaded, so that a unit
  // round trip (97 km/h shown as 60 mph) loses nothing.
  uint8_t shownSpeedKmh_ = 0;
  uint32_t shownSpacingCm_ = 0;
};

}  // namespace lwb
