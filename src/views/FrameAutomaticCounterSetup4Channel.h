// The study setup screen: location and comments, posted speed and units, the road picture with the
// channel of each hose, lane names and travel directions, hose spacing, classification scheme, dwells
// and the axle factors per weekday. The main window fills it with LoadSetup after a download and for
// "Data Settings"; "Continue" goes to the frame router, which calls ButtonSaveClick and takes the four
// results. The frame works on its own copies and never changes a study.
#pragma once

#include <QComboBox>
#include <QWidget>
#include <array>
#include <string>

#include "views/LayoutGraphic.h"
#include "views/PanelFrame.h"
#include "views/SetupFrameParts.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QAction;

namespace lwb {

class ClassificationSchemeList;
class PaintBox;
class TBitmapButton;
class TColorButton;
class TLayoutSelectionForm;
namespace platform {
class UiServices;
}

// The travel-direction list of a lane: its two items are drawn as arrows only, in the list and on the
// closed combo.
class TravelDirectionCombo : public QComboBox {
 public:
  explicit TravelDirectionCombo(QWidget* parent = nullptr);
  // The seven-point arrow of an item (0 to the right, 1 to the left) inside a rectangle.
  static void DrawArrow(QPainter& painter, const QRect& rect, int item);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TFrameAutomaticCounterSetup4Channel : public QWidget, public StudySetupFrame, public SetupControls {
  Q_OBJECT

 public:
  // Messages go through `ui`; the scheme list is the application's. Both must outlive the frame.
  TFrameAutomaticCounterSetup4Channel(platform::UiServices& ui, const ClassificationSchemeList& schemes,
                                      QWidget* parent = nullptr);
  ~TFrameAutomaticCounterSetup4Channel() override;

  // The layout chooser made at start-up; "Change Layout" does nothing without one.
  void SetLayoutChooser(TLayoutSelectionForm* chooser) { chooser_ = chooser; }

  void LoadSetup(DeviceData* study, const LAYOUT_DATA* layout, const std::string& fileSchemeName,
                 const ClassificationScheme* fileScheme, int schemeIndex, int minSpacingCm,
                 const GenericDeviceSettings* setup, const ProcessingSettings* processing) override;
  // Applies the exit rules of the speed, spacing and dwell edits, checks the values and moves the
  // remaining edits into the working copies. False (with a message) when a value is refused or the
  // user keeps the frame open.
  bool ButtonSaveClick() override;
  void ButtonCancelClick() override {}
  const GenericDeviceSettings& SetupResult() const override { return Draft.Settings; }
  const ProcessingSettings& ProcessingResult() const override { return Draft.Processing; }
  const LAYOUT_DATA& LayoutResult() const override { return SetupLayout; }
  int SchemeIndexResult() const override { return Draft.SchemeIndex; }
  void FreePicture() {}
  // Whether the next paint draws the picture anew because the hose under the mouse or a channel changed.
  bool HoverChanged() const { return hoverChanged_; }

  // ---- fields ----
  int32_t SavedHeight = 0;
  int32_t LastMeasureIndex = 0;
  std::array<QComboBox*, 4> DirectionCombos{};
  std::array<TravelDirectionCombo*, 4> TravelCombos{};
  int32_t SavedChannelMap[4] = {};
  setupmodel::SetupDraft Draft;
  LayoutGraphic SetupLayout;

  // ---- controls ----
  QFrame* PanelHoseSetup;
  QLabel* LabelLayoutTitle;
  PaintBox* PaintBoxLayout;
  TBitmapButton* ButtonSelectLayout;
  QLabel* LabelHelp1;
  QLabel* LabelHelp2;
  QComboBox* ComboBoxDirection1;
  QComboBox* ComboBoxDirection2;
  QComboBox* ComboBoxDirection3;
  QComboBox* ComboBoxDirection4;
  TravelDirectionCombo* ComboBoxTravelDirection1;
  TravelDirectionCombo* ComboBoxTravelDirection2;
  TravelDirectionCombo* ComboBoxTravelDirection3;
  TravelDirectionCombo* ComboBoxTravelDirection4;
  QLabel* LabelLayoutSavedAsSingleLaneNote;
  QLabel* LabelDwell;
  QLineEdit* EditDwell;
  QLabel* LabelDwellUnits;
  QLabel* LabelDwell2;
  QLineEdit* EditDwell2;
  QLabel* LabelDwell2Units;
  TBitmapButton* BitmapButtonCalculateDwell;
  QCheckBox* CheckBoxDirectionalVolume;
  QMenu* PopupMenuChannels;
  std::array<QAction*, 4> ChannelItems{};  // ChannelA1 .. ChannelD1
  std::array<QAction*, 3> SwapItems{};     // SwapWith1 .. SwapWith3
  int PopupTag = 0;                        // the hose of the last click

 public slots:
  void ComboBoxMeasureChange();
  void CheckBoxSpacingUnknownClick();
  void EditHoseSpacingExit();
  void EditHoseSpacingChange();
  void EditPostedSpeedExit();
  void EditDwellExit();
  void BitmapButtonCalculateDwellClick();
  void CheckBoxDirectionalVolumeClick();
  void ButtonAxlesPerVehicleClick();
  void ButtonBackToClassSpacingClick();
  void ButtonSelectLayoutClick();
  void PanelHoseSetupMouseMove() {}

 public:
  // The road picture (points in the paint box's own coordinates).
  void PaintBoxLayoutPaint(QPainter& painter);
  void PaintBoxLayoutMouseMove(const QPointF& point);
  void PaintBoxLayoutMouseDown(const QPointF& point, const QPoint& globalPoint);
  void ChannelClick(int channel);  // ChannelA1Click .. ChannelD1Click
  void SwapWithClick(int item);    // SwapWith1Click .. SwapWith3Click (0-based item)
  void BuildChannelMenu(int hose);
  void ComboBoxDirectionChange(QComboBox* sender);
  void ComboBoxTravelDirectionChange(QComboBox* sender);
  // After a chooser's OK: the chosen layout with this frame's channels.
  void ApplyChosenLayout(const LAYOUT_DATA& chosen);

 private:
  void BuildControls();
  void UpdateSpacingControls();
  void DisableSpacingControls();
  void EnableSpacingControls();
  void UpdateDwellLabels();
  void UpdateSingleLaneNote();
  void FollowTravelItems();
  void FillLaneControls();
  // Places and shows the lane combos beside the lanes of the last render.
  void PlaceLaneCombos();
  void RenderPicture();
  bool Metric() const { return Draft.Settings.Metric != 0; }
  bool TravelCombosShown() const;
  void SetUnitLabels(int index);
  // Whether the posted speed as typed can be stored.
  bool SpeedValid() const;

  platform::UiServices& ui_;
  const ClassificationSchemeList& schemes_;
  TLayoutSelectionForm* chooser_ = nullptr;
  bool loaded_ = false;
  // The hose under the mouse (0 none), and whether the picture must be drawn anew at the next paint.
  int hoverHose_ = 0;
  bool hoverChanged_ = false;
  bool painting_ = false;
};

}  // namespace lwb
