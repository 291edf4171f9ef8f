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

struct CommonPanel {
  QFrame* Panel;
  QLabel* LabelLocation;
  QLineEdit* EditLocation;
  QLabel* LabelComments;
  QLineEdit* EditComments;
  QLabel* LabelPostedSpeed;
  QLineEdit* EditPostedSpeed;
  QLabel* LabelSpeedUnits;  // null without a unit label
  QLabel* LabelPostedSpeedNote;
};
CommonPanel BuildCommonPanel(QWidget* parent, const char* speedNote, bool speedUnitLabel);

struct SpacingControls {
  QLabel* LabelMeasure;
  QComboBox* ComboBoxMeasure;
  QLabel* LabelClassMode;
  QComboBox* ComboBoxClassScheme;
  QLabel* LabelHoseSpacing;
  QLineEdit* EditHoseSpacing;
  QLabel* LabelUnits;
  QCheckBox* CheckBoxSpacingUnknown;
  TBitmapButton* ButtonAxlesPerVehicle;
};
SpacingControls BuildSpacingControls(QWidget* parent);
// Rows 0 and 1 of the page: units and scheme, then spacing, "Spacing Unknown" and the axle button.
void PlaceSpacingControls(QGridLayout* grid, const SpacingControls& s);

struct FactorsPage {
  QFrame* Panel;
  QLabel* Title;
  QLabel* Note;
  std::array<QLineEdit*, 7> Days;
  TBitmapButton* Back;
};
FactorsPage BuildFactorsPage(QWidget* parent, const char* backCaption);

struct ButtonRow {
  QFrame* Panel;
  TColorButton* Cancel;
  TColorButton* Save;
};
ButtonRow BuildButtonRow(QWidget* parent);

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
