// The frame router of the main window. One route table, filled once after the frames are made, says
// for every frame which panel it lives in (and places it there), whether the router shows and hides
// that panel, whether it is a working frame (at most one open at a time) and what its show, OK and
// Cancel steps are; the router only looks frames up in it. The OK steps that need no window are plain
// functions (views/FrameOkSteps.h).
#include <QLayout>
#include <QPushButton>
#include <utility>

#include "device/LWBBase.h"
#include "platform/UiServices.h"
#include "study/DeviceData.h"
#include "ui/DeviceFrames.h"
#include "ui/MainForm.h"
#include "ui/PanelPositions.h"
#include "ui/SmallFrames.h"
#include "views/FrameAutomaticCounterSetup.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/FrameClassificationRules.h"
#include "views/FrameOkSteps.h"
#include "views/FrameTimestampGraphical.h"
#include "views/FrameTimestampList.h"
#include "views/PanelFrame.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

namespace {

void Front(FloatingPanel* panel) {
  panel->show();
  panel->raise();
}

}  // namespace

// One row per frame: the one place that says which panel a frame lives in. Adding a frame is making it
// (in the Create...Frames of its topic) and adding its row here; CreateRoutes then places it.
void TMainForm::CreateRoutes() {
  using R = FrameRoute;
  routes_ = {
      // The device frames share the communications panel, which is always on screen.
      R{.frame = FrameNotConnected1, .panel = PanelCommunications},
      R{.frame = FrameAutomaticCounter1, .panel = PanelCommunications},
      R{.frame = FrameTurningMovementCounter1, .panel = PanelCommunications},
      R{.frame = FrameGenericDevice1, .panel = PanelCommunications},
      R{.frame = FrameUnknownDevice1, .panel = PanelCommunications, .working = true},
      R{.frame = FrameDatabaseView1, .panel = PanelDatabase},
      R{.frame = FrameStudySelection1, .panel = PanelDataDetail, .showsPanel = true, .working = true},
      R{.frame = FrameDataOverview1,
        .panel = PanelDataDetail,
        .showsPanel = true,
        .show = &TMainForm::ShowOverviewStep,
        .ok = &TMainForm::OverviewOkStep},
      R{.frame = FrameAutomaticCounterSetup1,
        .panel = PanelDataSetup,
        .showsPanel = true,
        .working = true,
        .show = &TMainForm::ShowTwoChannelSetupStep,
        .ok = &TMainForm::SetupOkStep,
        .cancel = &TMainForm::SetupCancelStep,
        .schemeListUser = true},
      R{.frame = FrameAutomaticCounterSetup4Channel1,
        .panel = PanelDataSetup,
        .showsPanel = true,
        .working = true,
        .show = &TMainForm::ShowFourChannelSetupStep,
        .ok = &TMainForm::SetupOkStep,
        .cancel = &TMainForm::SetupCancelStep,
        .schemeListUser = true},
      // Its panel is not shown: the turning-movement setup is not served by this program.
      R{.frame = FrameTurningMovementCounterSetup1, .panel = PanelDataSetup, .working = true},
      R{.frame = FrameAutomaticCounterConfiguration1,
        .panel = PanelDeviceConfiguration,
        .showsPanel = true,
        .working = true,
        .ok = &TMainForm::ConfigurationOkStep,
        .cancel = &TMainForm::ConfigurationCancelStep},
      R{.frame = FrameHPGTables1,
        .panel = PanelDeviceConfiguration,
        .showsPanel = true,
        .working = true,
        .show = &TMainForm::FrameHPGTables1Show,
        .ok = &TMainForm::TablesOkStep,
        .cancel = &TMainForm::TablesCancelStep},
      R{.frame = FramePreferences1,
        .panel = PanelPreferences,
        .showsPanel = true,
        .working = true,
        .show = &TMainForm::ShowPreferencesStep,
        .ok = &TMainForm::PreferencesOkStep,
        .cancel = &TMainForm::PreferencesCancelStep,
        .schemeListUser = true},
      // Frames the router never shows: their panels are opened by their own commands.
      R{.frame = FrameAutomaticCounterLiveView1, .panel = PanelLiveData},
      R{.frame = FrameTurningMovementLiveView1, .panel = PanelLiveData},
      R{.frame = FrameTimestampGraphical1, .panel = AdvPanelTimestampGraphical},
      R{.frame = FrameTimestampList1, .panel = AdvPanelTimestampList},
      R{.frame = FrameDebug1, .panel = AdvPanelDebug},
      R{.frame = FrameClassificationRules1, .panel = AdvPanelClassificationRules},
  };
  for (const FrameRoute& route : routes_) {
    route.panel->AddFrame(route.frame);
    route.frame->hide();
  }
}

const TMainForm::FrameRoute* TMainForm::RouteOf(const QWidget* frame) const {
  for (const FrameRoute& route : routes_)
    if (route.frame == frame) return &route;
  return nullptr;
}

void TMainForm::ShowPanelFrame(QWidget* frame) {
  if (frame == nullptr) return;
  // Showing a frame again discards its unsaved edits too.
  if (openFrame_) ClosePanelFrame(openFrame_, FrameClose::Close);
  const FrameRoute* route = RouteOf(frame);
  frame->show();
  frame->raise();
  if (route && route->show)
    (this->*route->show)();
  else if (route && route->showsPanel)
    Front(route->panel);
  // The panel takes the size of the frame as it is filled now.
  if (FloatingPanel* panel = PanelOf(frame); panel && panel->layout()) panel->layout()->activate();
  if (route == nullptr || route->working) openFrame_ = frame;
}

void TMainForm::CancelSchemeListUsers() {
  const FrameRoute* route = RouteOf(openFrame_);
  if (route && route->schemeListUser) ClosePanelFrame(openFrame_, FrameClose::Cancel);
}

void TMainForm::ClosePanelFrame(QWidget* frame, FrameClose mode) {
  if (frame == nullptr) return;
  const FrameRoute* route = RouteOf(frame);
  if (mode == FrameClose::Ok) {
    // A refusal keeps the frame open.
    if (route && route->ok && !(this->*route->ok)(frame)) return;
    if (route && route->showsPanel) route->panel->hide();
    // Every OK puts the preferences away as well.
    PanelPreferences->hide();
  } else {
    if (mode == FrameClose::Cancel && route && route->cancel) (this->*route->cancel)(frame);
    if (route && route->working && route->showsPanel) route->panel->hide();
  }
  frame->hide();
  QWidget* open = std::exchange(openFrame_, nullptr);
  if (open == nullptr || open == frame) return;
  // Another working frame was open. Whose panel went with this close (the overview's Close takes the
  // setup and the preferences along) is closed too; one still on screen stays the open frame, so the
  // next working frame still closes it.
  const FrameRoute* openRoute = RouteOf(open);
  if (openRoute && openRoute->showsPanel && openRoute->panel->isHidden())
    ClosePanelFrame(open, FrameClose::Close);
  else
    openFrame_ = open;
}

// ---- show steps ----

void TMainForm::ShowOverviewStep() {
  Front(PanelDataDetail);
  if (showAdditionalDetails_) {
    FrameDebug1ShowStudyStatistics();
    FrameDebug1->show();
    Front(AdvPanelDebug);
  }
  SetStudyCommandsEnabled(true);
}

void TMainForm::ShowTwoChannelSetupStep() {
  ShowSetupStep(FrameAutomaticCounterSetup4Channel1);
}

void TMainForm::ShowFourChannelSetupStep() {
  ShowSetupStep(FrameAutomaticCounterSetup1);
}

void TMainForm::ShowSetupStep(QWidget* otherSetup) {
  otherSetup->hide();
  Front(PanelDataSetup);
  // The setup frames are wider than the room right of the panel's place: the whole frame comes into view.
  if (PanelDataSetup->layout()) PanelDataSetup->layout()->activate();
  positions_->FitInWindow(PanelDataSetup);
}

void TMainForm::ShowPreferencesStep() {
  FramePreferences1->LoadPreferences();
  Front(PanelPreferences);
}

void TMainForm::FrameHPGTables1Show() {
  // The unit's tables fill the grids while the request runs (the tables-read event).
  if (RequestUnitCommand(base_.CommandBlock().readTables, true) == 0) Front(PanelDeviceConfiguration);
}

// ---- OK steps (false keeps the frame open) ----

bool TMainForm::OverviewOkStep(QWidget*) {
  SetStudyCommandsEnabled(false);
  FrameDataOverview1ButtonCloseClick();
  AdvPanelDebug->hide();
  if (AdvPanelTimestampGraphical->isVisible()) {
    FrameTimestampGraphical1ButtonCloseClick();
    AdvPanelTimestampGraphical->hide();
  }
  AdvPanelTimestampList->hide();
  if (base_.currentStudy) base_.currentStudy->Clear();
  PanelDataSetup->hide();
  return true;
}

bool TMainForm::SetupOkStep(QWidget* frame) {
  StudySetupFrame* setup = SetupOf(frame);
  DeviceData* study = base_.currentStudy;
  // A refusal keeps the frame open: nothing is copied.
  if (setup && !setup->ButtonSaveClick()) return false;
  if (setup && study) {
    if (!ApplyStudySetup(*study, *setup, base_.schemeList, ui_)) return false;
    SetStatusText(kStatusDevice, "Processing data, please wait...");
    ui_.SetWaitCursor(true);
    study->ProcessData(true, &ui_);
    ShowDataOverview();
    ui_.SetWaitCursor(false);
  }
  SetStatusText(kStatusDevice, "");
  return true;
}

bool TMainForm::ConfigurationOkStep(QWidget*) {
  return FrameAutomaticCounterConfiguration1->ButtonSaveClick() && ApplyDeviceConfigurationFrame();
}

bool TMainForm::TablesOkStep(QWidget*) {
  // A cell that is no number keeps the tables open; nothing was sent.
  return FrameHPGTables1->ButtonSaveClick() && ApplySimulatorTablesFrame();
}

bool TMainForm::PreferencesOkStep(QWidget*) {
  if (!FramePreferences1->ButtonSaveClick()) return false;
  ApplyPreferences(base_, FramePreferences1->Preferences());
  GiveRangeDialogSettings();
  return true;
}

// ---- Cancel steps ----

void TMainForm::SetupCancelStep(QWidget* frame) {
  if (StudySetupFrame* setup = SetupOf(frame)) setup->ButtonCancelClick();
}

void TMainForm::ConfigurationCancelStep(QWidget*) {
  FrameAutomaticCounterConfiguration1->ButtonCancelClick();
}

void TMainForm::TablesCancelStep(QWidget*) {
  FrameHPGTables1->ButtonCancelClick();
}

void TMainForm::PreferencesCancelStep(QWidget*) {
  FramePreferences1->ButtonCancelClick();
}

// ---- the shared OK and Cancel ----

QWidget* TMainForm::FrameOfControl(QObject* control) {
  auto* widget = qobject_cast<QWidget*>(control);
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
    FloatingPanel* panel = PanelOf(w);
    if (panel && w->parentWidget() == panel->Body()) return w;
  }
  return nullptr;
}

void TMainForm::FrameOkButtonClickFrom(QObject* sender) {
  QWidget* frame = FrameOfControl(sender);
  if (frame == nullptr) return;
  if (frame == FrameDataOverview1) PromptSaveUnsavedData();
  ClosePanelFrame(frame, FrameClose::Ok);
}

void TMainForm::FrameCancelButtonClickFrom(QObject* sender) {
  QWidget* frame = FrameOfControl(sender);
  if (frame == nullptr) return;
  ClosePanelFrame(frame, FrameClose::Cancel);
}

void TMainForm::FrameOkButtonClick() {
  FrameOkButtonClickFrom(sender());
}

void TMainForm::FrameCancelButtonClick() {
  FrameCancelButtonClickFrom(sender());
}

}  // namespace lwb
