// The main window's study setup: the two setup frames in the setup panel, the layout chooser they and
// the preferences screen share, and the choice of frame for a study (after a download and for "Data
// Settings").
#include <QPushButton>

#include "device/LWBBase.h"
#include "ui/MainForm.h"
#include "views/FrameAutomaticCounterSetup.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/FramePreferences.h"
#include "views/LayoutSelectionForm.h"
#include "views/StudySetupModel.h"
#include "widgets/ColorButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

void TMainForm::CreateSetupFrames() {
  auto* two = new TFrameAutomaticCounterSetup(ui_, base_.schemeList);
  auto* four = new TFrameAutomaticCounterSetup4Channel(ui_, base_.schemeList);
  FrameAutomaticCounterSetup1 = two;
  FrameAutomaticCounterSetup4Channel1 = four;
  for (QWidget* frame : {static_cast<QWidget*>(two), static_cast<QWidget*>(four)}) {
    PanelDataSetup->AddFrame(frame);
    frame->hide();
  }
  // "Continue" and "Cancel" end in the frame router.
  for (QPushButton* ok : {static_cast<QPushButton*>(two->ButtonSave), static_cast<QPushButton*>(four->ButtonSave)})
    connect(ok, &QPushButton::clicked, this, &TMainForm::FrameOkButtonClick);
  for (QPushButton* cancel :
       {static_cast<QPushButton*>(two->ButtonCancel), static_cast<QPushButton*>(four->ButtonCancel)})
    connect(cancel, &QPushButton::clicked, this, &TMainForm::FrameCancelButtonClick);
}

void TMainForm::SetLayoutChooser(TLayoutSelectionForm* chooser) {
  if (auto* four = qobject_cast<TFrameAutomaticCounterSetup4Channel*>(FrameAutomaticCounterSetup4Channel1))
    four->SetLayoutChooser(chooser);
  if (FramePreferences1) FramePreferences1->SetLayoutChooser(chooser);
}

StudySetupFrame* TMainForm::SetupFrameFor(const DeviceData& study) {
  QWidget* frame = setupmodel::UseTwoChannelSetup(base_.preferences, study) ? FrameAutomaticCounterSetup1
                                                                            : FrameAutomaticCounterSetup4Channel1;
  return dynamic_cast<StudySetupFrame*>(frame);
}

void TMainForm::ShowStudySetup(DeviceData* study, const LAYOUT_DATA& layout, const std::string& fileSchemeName,
                               const ClassificationScheme* fileScheme, int schemeIndex,
                               const GenericDeviceSettings& setup, const ProcessingSettings& processing) {
  if (study == nullptr) return;
  StudySetupFrame* frame = SetupFrameFor(*study);
  if (frame == nullptr) return;
  frame->LoadSetup(study, &layout, fileSchemeName, fileScheme, schemeIndex,
                   static_cast<int>(base_.preferences.DwellCalcSpacing), &setup, &processing);
  ShowPanelFrame(dynamic_cast<QWidget*>(frame));
}

}  // namespace lwb
