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
  fourChannelSetup_ = four;
  for (QWidget* frame : std::initializer_list<QWidget*>{two, four}) {
    PanelDataSetup->AddFrame(frame);
    frame->hide();
  }
  // "Continue" and "Cancel" end in the frame router.
  for (QPushButton* ok : std::initializer_list<QPushButton*>{two->ButtonSave, four->ButtonSave})
    connect(ok, &QPushButton::clicked, this, &TMainForm::FrameOkButtonClick);
  for (QPushButton* cancel : std::initializer_list<QPushButton*>{two->ButtonCancel, four->ButtonCancel})
    connect(cancel, &QPushButton::clicked, this, &TMainForm::FrameCancelButtonClick);
}

void TMainForm::SetLayoutChooser(TLayoutSelectionForm* chooser) {
  if (fourChannelSetup_) fourChannelSetup_->SetLayoutChooser(chooser);
  if (FramePreferences1) FramePreferences1->SetLayoutChooser(chooser);
}

QWidget* TMainForm::SetupWidgetFor(const DeviceData& study) const {
  return setupmodel::UseTwoChannelSetup(base_.preferences, study) ? FrameAutomaticCounterSetup1
                                                                  : FrameAutomaticCounterSetup4Channel1;
}

StudySetupFrame* TMainForm::SetupFrameFor(const DeviceData& study) {
  return SetupFormOf(SetupWidgetFor(study));
}

void TMainForm::ShowStudySetup(DeviceData* study, const LAYOUT_DATA& layout, const std::string& fileSchemeName,
                               const ClassificationScheme* fileScheme, int schemeIndex,
                               const GenericDeviceSettings& setup, const ProcessingSettings& processing) {
  if (study == nullptr) return;
  QWidget* widget = SetupWidgetFor(*study);
  StudySetupFrame* frame = SetupFormOf(widget);
  if (frame == nullptr) return;
  frame->LoadSetup(study, &layout, fileSchemeName, fileScheme, schemeIndex,
                   static_cast<int>(base_.preferences.DwellCalcSpacing), &setup, &processing);
  ShowPanelFrame(widget);
}

}  // namespace lwb
