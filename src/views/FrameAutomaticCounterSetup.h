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
#include "views/SetupFrameParts.h"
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

class TFrameAutomaticCounterSetup : public QWidget, public StudySetupFrame, public SetupControls {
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
  const GenericDeviceSettings& SetupResult() const override { return Draft.Settings; }
  const ProcessingSettings& ProcessingResult() const override { return Draft.Processing; }
  const LAYOUT_DATA& LayoutResult() const override { return SetupLayout; }
  int SchemeIndexResult() const override { return Draft.SchemeIndex; }
  void FreePicture() { CleanPicture = QImage(); }

  // ---- fields ----
  bool Updating = false;
  QImage CleanPicture;  // the current picture without letters
  int32_t SavedHeight = 0;
  int32_t LastMeasureIndex = 0;
  setupmodel::SetupDraft Draft;
  LAYOUT_DATA SetupLayout;

  // ---- controls ----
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
  QLabel* LabelDwellA;
  QLineEdit* EditDwellA;
  QLabel* LabelDwellAUnits;
  QLabel* LabelDwellB;
  QLineEdit* EditDwellB;
  QLabel* LabelDwellBUnits;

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
  // The stored spacing the edit shows while its text is left as loaded, so that a unit round trip
  // (100 cm shown as 39 in) loses nothing.
  uint32_t shownSpacingCm_ = 0;
};

}  // namespace lwb
