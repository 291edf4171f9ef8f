// The frame router of the main window. One route table, filled once after the frames are made, says
// for every frame which panel it lives in, whether it is a working frame (at most one open at a time)
// and what its show, OK and Cancel steps are; the router only looks frames up in it. The OK steps
// that need no window are plain functions (views/FrameOkSteps.h).
#include <QLayout>
#include <QPushButton>

#include "device/LWBBase.h"
#include "platform/UiServices.h"
#include "study/DeviceData.h"
#include "ui/DeviceFrames.h"
#include "ui/MainForm.h"
#include "ui/PanelPositions.h"
#include "ui/SmallFrames.h"
#include "views/FrameAutomaticCounterSetup.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/FrameOkSteps.h"
#include "views/PanelFrame.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

namespace {

void Front(FloatingPanel* panel) {
  panel->show();
  panel->raise();
}

}  // namespace

// One row per frame; adding a frame adds its row here. Frames are read through their members at each
// look-up, so a frame made again later is still found.
void TMainForm::CreateRoutes() {
  using R = FrameRoute;
  // frame, panel, working, show step, OK step, Cancel step, holds a choice from the scheme list
  routes_ = {
      R{[this]() -> QWidget* { return FrameNotConnected1; }, nullptr, false, nullptr, nullptr, nullptr,
        false},
      R{[this]() -> QWidget* { return FrameAutomaticCounter1; }, nullptr, false, nullptr, nullptr, nullptr,
        false},
      R{[this]() -> QWidget* { return FrameTurningMovementCounter1; }, nullptr, false, nullptr, nullptr,
        nullptr, false},
      R{[this]() -> QWidget* { return FrameGenericDevice1; }, nullptr, false, nullptr, nullptr, nullptr,
        false},
      R{[this]() -> QWidget* { return FrameUnknownDevice1; }, nullptr, true, nullptr, nullptr, nullptr,
        false},
      R{[this]() -> QWidget* { return FrameDatabaseView1; }, nullptr, false, nullptr, nullptr, nullptr,
        false},
      R{[this]() -> QWidget* { return FrameDataOverview1; }, PanelDataDetail, false,
        &TMainForm::ShowOverviewStep, &TMainForm::OverviewOkStep, nullptr, false},
      R{[this]() -> QWidget* { return FrameStudySelection1; }, PanelDataDetail, true, nullptr, nullptr,
        nullptr, false},
      R{[this]() -> QWidget* { return FrameAutomaticCounterSetup1; }, PanelDataSetup, true,
        &TMainForm::ShowTwoChannelSetupStep, &TMainForm::SetupOkStep, &TMainForm::SetupCancelStep, true},
      R{[this]() -> QWidget* { return FrameAutomaticCounterSetup4Channel1; }, PanelDataSetup, true,
        &TMainForm::ShowFourChannelSetupStep, &TMainForm::SetupOkStep, &TMainForm::SetupCancelStep, true},
      // Its panel is not shown: the turning-movement setup is not served by this program.
      R{[this]() -> QWidget* { return FrameTurningMovementCounterSetup1; }, nullptr, true, nullptr, nullptr,
        nullptr, false},
      R{[this]() -> QWidget* { return FrameAutomaticCounterConfiguration1; }, PanelDeviceConfiguration, true,
        nullptr, &TMainForm::ConfigurationOkStep, &TMainForm::ConfigurationCancelStep, false},
      R{[this]() -> QWidget* { return FrameHPGTables1; }, PanelDeviceConfiguration, true,
        &TMainForm::FrameHPGTables1Show, &TMainForm::TablesOkStep, &TMainForm::TablesCancelStep, false},
      R{[this]() -> QWidget* { return FramePreferences1; }, PanelPreferences, true,
        &TMainForm::ShowPreferencesStep, &TMainForm::PreferencesOkStep, &TMainForm::PreferencesCancelStep,
        true},
  };
}

const TMainForm::FrameRoute* TMainForm::RouteOf(const QWidget* frame) const {
  for (const FrameRoute& route : routes_)
    if (route.frame() == frame) return &route;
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
  else if (route && route->panel)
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
    if (route && route->panel) route->panel->hide();
  } else {
    if (mode == FrameClose::Cancel && route && route->cancel) (this->*route->cancel)(frame);
    if (route && route->working && route->panel) route->panel->hide();
  }
  frame->hide();
  openFrame_ = nullptr;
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
