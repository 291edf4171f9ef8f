// Controls and steps the two study setup frames share: the location/comments/posted-speed panel, the
// units-scheme-spacing controls, the axle-factor page, the Cancel/Continue row, and the small steps of
// loading and saving that read or fill them.
#pragma once

#include <QString>
#include <array>
#include <initializer_list>

#include "views/StudySetupModel.h"
#include "widgets/Named.h"

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace lwb {

class TBitmapButton;
class TColorButton;
struct GenericDeviceSettings;
namespace platform {
class UiServices;
}

// The widgets side by side, left-aligned.
QBoxLayout* Row(std::initializer_list<QWidget*> widgets);

// The controls both setup frames show, under the names the frames and their tests use. Each frame
// holds them as members (it derives from this) and builds them with the steps below.
struct SetupControls {
  // Location, comments and posted speed.
  QFrame* PanelCommon = nullptr;
  QLabel* LabelLocation = nullptr;
  QLineEdit* EditLocation = nullptr;
  QLabel* LabelComments = nullptr;
  QLineEdit* EditComments = nullptr;
  QLabel* LabelPostedSpeed = nullptr;
  QLineEdit* EditPostedSpeed = nullptr;
  QLabel* LabelSpeedUnits = nullptr;  // null without a unit label
  QLabel* LabelPostedSpeedNote = nullptr;
  // The page of units, scheme and spacing (each frame adds its dwells) and the axle-factor page.
  QFrame* PanelTimestamp = nullptr;
  QFrame* AdvPanelClassSpacing = nullptr;
  QLabel* LabelMeasure = nullptr;
  QComboBox* ComboBoxMeasure = nullptr;
  QLabel* LabelClassMode = nullptr;
  QComboBox* ComboBoxClassScheme = nullptr;
  QLabel* LabelHoseSpacing = nullptr;
  QLineEdit* EditHoseSpacing = nullptr;
  QLabel* LabelUnits = nullptr;
  QCheckBox* CheckBoxSpacingUnknown = nullptr;
  TBitmapButton* ButtonAxlesPerVehicle = nullptr;
  QFrame* AdvPanelCorrectionFactors = nullptr;
  QLabel* LabelCorrectionTitle = nullptr;
  QLabel* LabelCorrectionNote = nullptr;
  std::array<QLineEdit*, 7> DayEdits{};  // EditSun .. EditSat
  TBitmapButton* ButtonBackToClassSpacing = nullptr;
  // Cancel and Continue.
  QFrame* PanelButtons = nullptr;
  TColorButton* ButtonCancel = nullptr;
  TColorButton* ButtonSave = nullptr;
};

// The location/comments/posted-speed panel in `parent`.
void BuildCommonPanel(SetupControls& c, QWidget* parent, const char* speedNote, bool speedUnitLabel);
// PanelTimestamp in `parent` and its first page, AdvPanelClassSpacing; returns the page's grid.
QGridLayout* BuildClassSpacingPage(SetupControls& c, QWidget* parent);
// The units, scheme and spacing controls on the first page, in rows 0 and 1 of its grid: units and
// scheme, then spacing, "Spacing Unknown" and the axle button.
void BuildSpacingControls(SetupControls& c, QGridLayout* grid);
// The axle-factor page, hidden, after the first page.
void BuildFactorsPage(SetupControls& c, const char* backCaption);
// Cancel and Continue in `parent`.
void BuildButtonRow(SetupControls& c, QWidget* parent);
// "Continue"'s checks of the posted speed and, where it counts, the spacing: false after the message of
// the first one refused.
bool SpeedAndSpacingAccepted(platform::UiServices& ui, bool speedValid, bool spacingValid);

// The scheme items, each with its value attached, and the selection.
void FillSchemeCombo(QComboBox* combo, const setupmodel::SchemeChoice& choice);
// The attached value of the selected item minus 1; -1 when nothing is selected.
int SelectedSchemeIndex(const QComboBox* combo);
// The spacing edit (silver when disabled) and the controls that go with it.
void SetSpacingControlsEnabled(QLineEdit* spacing, std::initializer_list<QWidget*> others, bool enabled);
// Each edit whose value is below the minimum shows the minimum.
void RaiseToMinimum(std::initializer_list<QLineEdit*> edits, int minimum);
// The seven factors; false after the message when one is refused.
bool ReadAxleFactors(const std::array<QLineEdit*, 7>& edits, platform::UiServices& ui,
                     std::array<float, 7>& out);
// Location and comments as 8-bit texts of at most 127 characters.
void StoreTexts(GenericDeviceSettings& settings, const QLineEdit* location, const QLineEdit* comments);

}  // namespace lwb
