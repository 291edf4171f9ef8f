// The main window's study setup: the two setup frames in the setup panel, the layout chooser they and
// the preferences screen share, and the choice of frame for a study (after a download and for "Data
// Settings").
#include <QPushButton>

#include "device/LWBBase.h"
#include "ui/MainForm.h"
#include "ui/SetupFrameFactory.h"
#include "views/FrameAutomaticCounterSetup.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/FramePreferences.h"
#include "views/LayoutSelectionForm.h"
#include "views/StudySetupModel.h"
#include "widgets/ColorButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

// Returns a new frame on each call; CreateSetupFrames calls it once and keeps the pointer in
// FrameAutomaticCounterSetup1.
TFrameAutomaticCounterSetup* SetupFrameFactory::MakeTwoChannel(platform::UiServices& ui,
                                                               const ClassificationSchemeList& schemes) {
  return new TFrameAutomaticCounterSetup(ui, schemes);
}

TFrameAutomaticCounterSetup4Channel* SetupFrameFactory::MakeFourChannel(platform::UiServices& ui,
                                                                       const ClassificationSchemeList& schemes) {
  return new TFrameAutomaticCounterSetup4Channel(ui, schemes);
}

// Makes both setup frames from the same scheme list. It sends the Save and Cancel buttons of both
// frames to one pair of frame-router handlers, so the router decides what follows.
void TMainForm::CreateSetupFrames(SetupFrameFactory& factory) {
  auto* two = FrameAutomaticCounterSetup1 = factory.MakeTwoChannel(ui_, base_.schemeList);
  auto* four = FrameAutomaticCounterSetup4Channel1 = factory.MakeFourChannel(ui_, base_.schemeList);
  // "Continue" and "Cancel" end in the frame router.
  for (QPushButton* ok : std::initializer_list<QPushButton*>{two->ButtonSave, four->ButtonSave})
    connect(ok, &QPushButton::clicked, this, &TMainForm::FrameOkButtonClick);
  for (QPushButton* cancel : std::initializer_list<QPushButton*>{two->ButtonCancel, four->ButtonCancel})
    connect(cancel, &QPushButton::clicked, this, &TMainForm::FrameCancelButtonClick);
}

// Only the four-channel frame and the preferences screen take the chooser. The null check lets
// this run whether or not the preferences frame exists yet.
void TMainForm::SetLayoutChooser(TLayoutSelectionForm* chooser) {
  FrameAutomaticCounterSetup4Channel1->SetLayoutChooser(chooser);
  if (FramePreferences1) FramePreferences1->SetLayoutChooser(chooser);
}

// The choice rests on setupmodel::UseTwoChannelSetup over the preferences and the study; any study
// it turns down gets the four-channel frame.
QWidget* TMainForm::SetupWidgetFor(const DeviceData& study) const {
  if (setupmodel::UseTwoChannelSetup(base_.preferences, study)) return FrameAutomaticCounterSetup1;
  return FrameAutomaticCounterSetup4Channel1;
}

// Turns a widget back into its setup interface. A null pointer, or any widget other than the two
// setup frames, gives nullptr, so callers must check.
StudySetupFrame* TMainForm::SetupOf(const QWidget* frame) const {
  if (frame != nullptr && frame == FrameAutomaticCounterSetup1) return FrameAutomaticCounterSetup1;
  if (frame != nullptr && frame == FrameAutomaticCounterSetup4Channel1) return FrameAutomaticCounterSetup4Channel1;
  return nullptr;
}

// Loads the study into whichever setup frame fits it, then shows that frame in the panel. A null
// study, or no matching frame, leaves the panel as it is.
void TMainForm::ShowStudySetup(DeviceData* study, const LAYOUT_DATA& layout, const std::string& fileSchemeName,
                               const ClassificationScheme* fileScheme, int schemeIndex,
                               const GenericDeviceSettings& setup, const ProcessingSettings& processing) {
  if (study == nullptr) return;
  QWidget* widget = SetupWidgetFor(*study);
  StudySetupFrame* frame = SetupOf(widget);
  if (frame == nullptr) return;
  // After a download the window still waits for the unit here.
  FillFrameDuringWait(widget, [&] {
    // Runs inside FillFrameDuringWait; the dwell-calculation spacing preference is narrowed to int
    // for the frame.
    frame->LoadSetup(study, &layout, fileSchemeName, fileScheme, schemeIndex,
                     static_cast<int>(base_.preferences.DwellCalcSpacing), &setup, &processing);
  });
  // The frame is shown only after it holds the study, so it does not appear with the previous
  // study's values.
  ShowPanelFrame(widget);
}

}  // namespace lwb
