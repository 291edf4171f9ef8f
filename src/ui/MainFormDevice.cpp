// The counter connection in the main window: connecting and disconnecting, the communication thread's
// events, the device panels, the unit commands of the bottom bar and the Communications menu, and the
// rule that nothing re-enters while the window waits for the thread.
#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "device/CommThread.h"
#include "device/LWBBase.h"
#include "device/ProtocolStatus.h"
#include "platform/UiServices.h"
#include "study/DeviceData.h"
#include "study/Preferences.h"
#include "ui/DeviceFrames.h"
#include "ui/DevicePanelModel.h"
#include "ui/MainForm.h"
#include "ui/PasswordForm.h"
#include "ui/SmallFrames.h"
#include "ui/QtUiServices.h"
#include "ui/UnitCommands.h"
#include "views/FrameAutomaticCounterSetup.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/FrameOkSteps.h"
#include "views/PanelFrame.h"
#include "widgets/BitmapButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// What the window keeps for the connection besides its published fields.
struct TMainForm::DeviceState {
  QtPasswordPrompt dialog;
  UnitPasswordPrompt* prompt = nullptr;  // a replacement of the dialog (tests); null: the dialog
  QActionGroup* gate = nullptr;          // the commands that may not run while the window waits
  int waits = 0;
  bool closePending = false;
  QList<QPointer<QWidget>> disabled;  // controls a wait disabled, enabled again when it ends
  bool downloadFailed = false;        // the progress panel shows a failed download
  unsigned unitReports = 0;           // the thread's reports of the unit read, unreadable or gone
  // The running or last firmware update: whether its upload began, its last message and progress, and
  // whether the progress panel shows its failure (kept there until the user closes it or starts anew).
  bool firmwareStarted = false;
  std::string firmwareMessage;
  UPLOAD_PROGRESS firmwareProgress;
  bool firmwareFailed = false;

  DeviceState(DesktopDialogs& dialogs, QWidget* window) : dialog(dialogs, window) {}
};

void TMainForm::DeviceStateDeleter::operator()(DeviceState* state) const {
  delete state;
}

// One wait for the communication thread: the hourglass, and no command that would re-enter. Waits
// nest; the cursor goes back to what it was, also when the thread's calls raised it meanwhile.
class TMainForm::DeviceWait {
 public:
  explicit DeviceWait(TMainForm& form)
      : form_(form), qt_(dynamic_cast<QtUiServices*>(&form.ui_)), depth_(qt_ ? qt_->WaitCursorDepth() : 0) {
    form_.BeginDeviceWait();
    form_.ui_.SetWaitCursor(true);
  }
  ~DeviceWait() {
    if (qt_) {
      while (qt_->WaitCursorDepth() > depth_) qt_->SetWaitCursor(false);
    } else {
      form_.ui_.SetWaitCursor(false);
    }
    form_.EndDeviceWait();
  }
  DeviceWait(const DeviceWait&) = delete;
  DeviceWait& operator=(const DeviceWait&) = delete;

 private:
  TMainForm& form_;
  QtUiServices* qt_;
  int depth_;
};

// ---------------------------------------------------------------------------------------------------
// Set-up

void TMainForm::CreateDeviceFrames() {
  FrameAutomaticCounter1 = new TFrameAutomaticCounter;
  FrameGenericDevice1 = new TFrameGenericDevice;
  FrameAutomaticCounterConfiguration1 = new TFrameAutomaticCounterConfiguration;
  FrameHPGTables1 = new TFrameHPGTables;
  FrameAutomaticCounterLiveView1 = new TFrameAutomaticCounterLiveView;
  FrameDatabaseView1 = new TFrameDatabaseView;
}

void TMainForm::BindDeviceCommands() {
  device_.reset(new DeviceState(dialogs_, this));
  device_->gate = new QActionGroup(this);
  device_->gate->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
  for (QAction* a : {Open1, RecentFileList->menuAction(), Save1, PrintReports1, ExportData1, SaveDataVersion3,
                     Preferences1, Exit1, ScanForUnit1, Connect1->menuAction(), Disconnect1, ConfigureUnit1,
                     ResetUnit1, ShowLive1})
    device_->gate->addAction(a);

  SetConnectedLook(false);
  TFrameNotConnected* nc = FrameNotConnected1;
  connect(nc->ButtonScan, &QPushButton::clicked, this, &TMainForm::FrameNotConnected1ButtonScanClick);
  connect(nc->ButtonConnect, &QPushButton::clicked, this, &TMainForm::FrameNotConnected1ButtonConnectClick);
  connect(ScanForUnit1, &QAction::triggered, this, &TMainForm::FrameNotConnected1ButtonScanClick);
  connect(Disconnect1, &QAction::triggered, this, &TMainForm::Disconnect1Click);
  connect(Connect1, &QMenu::triggered, this, &TMainForm::ComPortItemClick);
  connect(ButtonDownloadAbort, &QPushButton::clicked, this, &TMainForm::ButtonDownloadAbortClick);
  connect(PanelLiveData, &FloatingPanel::Closed, this, &TMainForm::PanelLiveDataClose);
  connect(TimerOperatorTimedOut, &QTimer::timeout, this, &TMainForm::TimerOperatorTimedOutTimer);
  connect(TimerAutoCloseMessagePanel, &QTimer::timeout, this, &TMainForm::TimerAutoCloseMessagePanelTimer);

  // The unit commands: each menu action runs the command, its bar button runs the action.
  connect(ResetUnit1, &QAction::triggered, this, &TMainForm::ButtonResetUnitClick);
  connect(DownloadData1, &QAction::triggered, this, &TMainForm::ButtonDownloadDataClick);
  connect(ConfigureUnit1, &QAction::triggered, this, &TMainForm::ButtonUnitSettingsClick);
  connect(ShowLive1, &QAction::triggered, this, &TMainForm::ButtonShowLiveClick);
  BindBarButton(ButtonResetUnit, ResetUnit1);
  BindBarButton(ButtonDownloadData, DownloadData1);
  BindBarButton(ButtonUnitSettings, ConfigureUnit1);
  BindBarButton(ButtonShowLive, ShowLive1);
  connect(FrameAutomaticCounterLiveView1->ButtonRestartLive, &QPushButton::clicked, this,
          &TMainForm::FrameAutomaticCounterLiveView1ButtonRestartLiveClick);
  connect(FrameAutomaticCounterLiveView1->ButtonLeaveLive, &QPushButton::clicked, this,
          &TMainForm::FrameAutomaticCounterLiveView1ButtonLeaveLiveClick);
  connect(ButtonFirmwareUpdate, &QPushButton::clicked, this, &TMainForm::ButtonFirmwareUpdateClick);

  for (QPushButton* b : {FrameAutomaticCounterConfiguration1->ButtonSave, FrameHPGTables1->ButtonSave})
    connect(b, &QPushButton::clicked, this, &TMainForm::FrameOkButtonClick);
  for (QPushButton* b : {FrameAutomaticCounterConfiguration1->ButtonCancel, FrameHPGTables1->ButtonCancel})
    connect(b, &QPushButton::clicked, this, &TMainForm::FrameCancelButtonClick);
}

void TMainForm::BindBarButton(TBitmapButton* button, QAction* action) {
  connect(button, &QPushButton::clicked, action, &QAction::trigger);
  barButtons_.push_back({action, button});
}

void TMainForm::SetUnitCommand(QAction* action, bool on) {
  action->setEnabled(on);
  for (const auto& [command, button] : barButtons_)
    if (command == action) button->setVisible(on);
}

void TMainForm::SetUnitPasswordPrompt(UnitPasswordPrompt* prompt) {
  device_->prompt = prompt;
}

UnitPasswordPrompt& TMainForm::PasswordPromptInUse() {
  return device_->prompt ? *device_->prompt : device_->dialog;
}

// ---------------------------------------------------------------------------------------------------
// Waits

bool TMainForm::DeviceBusy() const {
  return device_ && device_->waits > 0;
}

namespace {

// The controls of a frame that a wait disables: its buttons, check boxes and combos.
QList<QWidget*> WaitControlsOf(QWidget* root) {
  QList<QWidget*> controls;
  for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) controls.push_back(b);
  for (QComboBox* c : root->findChildren<QComboBox*>()) controls.push_back(c);
  return controls;
}

}  // namespace

void TMainForm::HoldForWait(const QList<QWidget*>& controls) {
  for (QWidget* w : controls) {
    if (!w->isEnabled()) continue;
    w->setEnabled(false);
    device_->disabled.push_back(w);
  }
}

void TMainForm::BeginDeviceWait() {
  if (device_->waits++ > 0) return;
  device_->gate->setEnabled(false);
  // The window's own buttons and every button of the working frames; the progress panel keeps Abort,
  // and Download stays: pressed during a download it only shows the progress.
  QList<QWidget*> controls = {ButtonOpen, ButtonPreferences, ButtonClose, ButtonResetUnit, ButtonUnitSettings,
                              ButtonShowLive, ButtonFirmwareUpdate};
  for (FloatingPanel* panel : Panels())
    if (panel != PanelProgress) controls += WaitControlsOf(panel->Body());
  HoldForWait(controls);
}

void TMainForm::FillFrameDuringWait(QWidget* frame, const std::function<void()>& fill) {
  if (!DeviceBusy()) {
    fill();
    return;
  }
  // The wait gives the frame's controls back for the filling (a control it disabled would otherwise
  // look disabled to the frame already and be enabled again by the end of the wait), then holds the
  // ones the frame left enabled.
  QList<QPointer<QWidget>>& held = device_->disabled;
  for (auto it = held.begin(); it != held.end();) {
    if (*it && frame->isAncestorOf(*it)) {
      (*it)->setEnabled(true);
      it = held.erase(it);
    } else {
      ++it;
    }
  }
  fill();
  HoldForWait(WaitControlsOf(frame));
}

void TMainForm::EndDeviceWait() {
  if (--device_->waits > 0) return;
  device_->gate->setEnabled(true);
  for (const QPointer<QWidget>& w : device_->disabled)
    if (w) w->setEnabled(true);
  device_->disabled.clear();
  if (device_->closePending) {
    device_->closePending = false;
    QTimer::singleShot(0, this, &QWidget::close);
  }
}

bool TMainForm::DeferCloseWhileBusy() {
  if (!DeviceBusy()) return false;
  device_->closePending = true;
  return true;
}

// ---------------------------------------------------------------------------------------------------
// Connecting

void TMainForm::SetConnectedLook(bool connected) {
  FrameNotConnected1->ButtonConnect->setText(connected ? "Disconnect" : "Connect");
  Disconnect1->setEnabled(connected);
  Connect1->menuAction()->setEnabled(!connected);
  ScanForUnit1->setEnabled(!connected);
}

void TMainForm::FrameNotConnected1ButtonScanClick() {
  if (scanBusy_) return;
  scanBusy_ = true;
  FrameNotConnected1->LabelTitle->hide();
  device_->firmwareFailed = false;  // the user connects again, as the failure advised
  {
    DeviceWait wait(*this);
    if (base_.Connect(0) != 0)
      SetStatusText(kStatusDevice, "All ports scanned, no device detected.");
    else
      SetConnectedLook(true);
  }
  scanBusy_ = false;
}

void TMainForm::FrameNotConnected1ButtonConnectClick() {
  if (base_.CommThread() != nullptr) {
    // A live view still running ends with the connection (one the unit left stays, saying so).
    if (IsRaised(base_.CommandBlock().liveActive)) PanelLiveDataClose();
    DeviceWait wait(*this);
    if (base_.Disconnect() == 0) SetConnectedLook(false);
    return;
  }
  const int32_t port = base_.selectedPort;
  if (port <= 0) return;
  FrameNotConnected1->LabelTitle->hide();
  device_->firmwareFailed = false;  // the user connects again, as the failure advised
  DeviceWait wait(*this);
  if (base_.Connect(port) == 0) SetConnectedLook(true);
}

void TMainForm::ComPortItemClick(QAction* item) {
  const int port = item ? item->data().toInt() : 0;
  if (port <= 0) return;
  QComboBox* combo = FrameNotConnected1->ComboBoxComPort;
  const int index = combo->findData(port);
  if (index < 0) return;
  combo->setCurrentIndex(index);
  base_.selectedPort = port;
  FrameNotConnected1ButtonConnectClick();
}

void TMainForm::Disconnect1Click() {
  FrameNotConnected1ButtonConnectClick();
}

void TMainForm::ButtonDownloadAbortClick() {
  RaiseRequest(base_.CommandBlock().abortDownload);
}

void TMainForm::PanelLiveDataClose() {
  PanelLiveData->hide();
  base_.CommandBlock().liveActive.store(0);
  base_.CommandBlock().liveFailed.store(0);
}

void TMainForm::TimerOperatorTimedOutTimer() {
  TimerOperatorTimedOut->stop();
  // Ends a connection whose unit is gone (timed out, disconnected or not answering properly); one
  // that came back meanwhile stays, and nothing is ended while the window waits for the thread.
  const TCommThread* thread = base_.CommThread();
  if (thread == nullptr || thread->Connected()) return;
  if (DeviceBusy()) {
    TimerOperatorTimedOut->start();
    return;
  }
  FrameNotConnected1ButtonConnectClick();
}

void TMainForm::TimerAutoCloseMessagePanelTimer() {
  TimerAutoCloseMessagePanel->stop();
  AdvPanelFirmwareUpdate->hide();
  AdvPanelUnitProblem->hide();
}

// ---------------------------------------------------------------------------------------------------
// Thread events

void TMainForm::OnThreadStarted() {}

void TMainForm::CloseDeviceFrames() {
  if (!FrameAutomaticCounter1->isHidden()) {
    ClosePanelFrame(FrameAutomaticCounter1, FrameClose::Close);
    if (!FrameAutomaticCounterConfiguration1->isHidden())
      ClosePanelFrame(FrameAutomaticCounterConfiguration1, FrameClose::Cancel);
  } else if (!FrameGenericDevice1->isHidden()) {
    ClosePanelFrame(FrameGenericDevice1, FrameClose::Close);
    if (!FrameHPGTables1->isHidden()) ClosePanelFrame(FrameHPGTables1, FrameClose::Close);
  } else if (!FrameTurningMovementCounter1->isHidden()) {
    ClosePanelFrame(FrameTurningMovementCounter1, FrameClose::Close);
  } else if (!FrameUnknownDevice1->isHidden()) {
    ClosePanelFrame(FrameUnknownDevice1, FrameClose::Close);
  }
}

void TMainForm::ShowNotConnectedLook() {
  ShowPanelFrame(FrameNotConnected1);
  // A failed download or firmware update keeps its panel: the user reads why.
  if (!device_->downloadFailed && !device_->firmwareFailed) PanelProgress->hide();
  for (QAction* a : {ResetUnit1, DownloadData1, ShowLive1, ConfigureUnit1}) SetUnitCommand(a, false);
}

void TMainForm::OnThreadEnded() {
  ++device_->unitReports;
  // The connection object stays until the next Connect/Disconnect press or the time-out timer.
  CloseDeviceFrames();
  ShowNotConnectedLook();
}

void TMainForm::OnPortOpened(const std::string& port) {
  SetStatusText(kStatusPort, Q(port) + " Opened");
  SetStatusText(kStatusDevice, "");
}

void TMainForm::OnPortClosed(const std::string& port) {
  SetStatusText(kStatusPort, Q(port) + " Closed");
  SetStatusText(kStatusDevice, "");
}

void TMainForm::OnDeviceConnected() {
  SetStatusText(kStatusDevice, "Device Connected");
  ClosePanelFrame(FrameNotConnected1, FrameClose::Close);
  // After a failed firmware update the thread finds the unit again by itself (in its boot loader, as
  // a rule): the failure stays.
  if (!device_->firmwareFailed) PanelProgress->hide();
}

void TMainForm::OnDeviceDisconnected(bool operatorTimedOut) {
  ++device_->unitReports;
  SetStatusText(kStatusDevice, "Device Disconnected");
  CloseDeviceFrames();
  if (operatorTimedOut) {
    FrameNotConnected1->LabelTitle->setText("Operator Timed Out");
    FrameNotConnected1->LabelTitle->show();
  } else {
    FrameNotConnected1->LabelTitle->hide();
  }
  // A download the unit left in the middle says so where its progress was.
  if (IsRaised(base_.CommandBlock().downloadData) || device_->downloadFailed) {
    device_->downloadFailed = true;
    PanelProgress->SetCaption("Download Failed");
    StaticTextProgressStatus->setText("Download failed: the unit was disconnected.");
    ButtonDownloadAbort->hide();
  }
  // A live view the unit left keeps its last counts, said to be the last, until the user closes it.
  if (PanelLiveData->isVisible()) FrameAutomaticCounterLiveView1->ShowUnitLost();
  // The connection ends shortly unless the unit answers again: the frame then offers Connect.
  TimerOperatorTimedOut->start();
  ShowNotConnectedLook();
  if (AdvPanelFirmwareUpdate->isVisible() || AdvPanelUnitProblem->isVisible()) TimerAutoCloseMessagePanel->start();
  // Waiting requests are released by the application object (with 102, no reply) after this handler.
}

void TMainForm::OnDeviceInfoError(const std::string& text) {
  ++device_->unitReports;
  SetStatusText(kStatusDevice, Q(text));
}

void TMainForm::OnStatusMessage(const std::string& text) {
  SetStatusText(kStatusDevice, Q(text));
}

void TMainForm::OnUnitAnswersSpoilt(const std::string& text) {
  SetStatusText(kStatusDevice, Q(text));
  FrameNotConnected1->LabelTitle->setText(Q(text));
  FrameNotConnected1->LabelTitle->show();
  ShowNotConnectedLook();
  TimerOperatorTimedOut->start();
}

void TMainForm::OnUnitInBootLoader(const std::string& text) {
  ++device_->unitReports;
  // The thread ends after this: the frame offers Connect again once the timer has ended the connection.
  SetStatusText(kStatusDevice, "Unit in its boot loader");
  CloseDeviceFrames();
  FrameNotConnected1->ShowReason("Unit In Boot Loader", Q(text));
  ShowNotConnectedLook();
  TimerOperatorTimedOut->start();
  // The unit these panels spoke of is gone, as after a disconnect.
  if (AdvPanelFirmwareUpdate->isVisible() || AdvPanelUnitProblem->isVisible()) TimerAutoCloseMessagePanel->start();
}

void TMainForm::ShowProgress(const ProgressView& progress) {
  ProgressBar->setValue(progress.BarPosition());
  StaticTextProgress->setText(Q(progress.PercentText()));
  StaticTextProgressStatus->setText(Q(progress.text));
}

void TMainForm::OnDownloadStarted() {
  device_->downloadFailed = false;
  device_->firmwareFailed = false;
  PanelProgress->SetCaption("Downloading Data...");
  ShowProgress({0, "Download Started."});
  PanelProgress->show();
  PanelProgress->raise();
  ButtonDownloadAbort->show();
}

void TMainForm::OnDownloadProgress(DeviceData& unit, int32_t block, int32_t page, int32_t retry) {
  ShowProgress(DownloadProgress(unit.Status, block, page, retry));
}

void TMainForm::OnDownloadError(DeviceData&, const std::string& text) {
  device_->downloadFailed = true;
  PanelProgress->SetCaption("Download Failed");
  StaticTextProgressStatus->setText(Q(text));
  ButtonDownloadAbort->hide();
}

void TMainForm::OnDownloadComplete(DeviceData& unit) {
  device_->downloadFailed = false;
  ButtonDownloadAbort->hide();
  ShowProgress({100, "Download Complete."});
  PanelProgress->SetCaption("Download Complete");

  DeviceData& study = base_.downloadStudy;
  study.Clear();
  study.TakeDownload(&unit);
  // Clearing dropped the mark the Download command set: fresh data is unsaved data.
  if (study.RawMemory && study.RawMemoryLength > 0) study.Modified = 1;

  const PreferencesData& prefs = base_.preferences;
  base_.exportRange.Reset();
  base_.exportRange.SetFromExportSettings(prefs.ExportOptions);
  base_.printRange.Reset();
  base_.printRange.SetFromReportSettings(prefs.ReportOptions);
  GiveRangeDialogSettings();

  DeviceData* current = base_.currentStudy;
  if (current == nullptr || !current->RawMemory || current->RawMemoryLength == 0) {
    StaticTextProgressStatus->setText("Download complete.  No data to process!");
    SetStatusText(kStatusDevice, "No data to process!");
    return;
  }
  base_.schemeList.SetFolders(base_.schemesFolder, base_.defaultFolder);
  base_.ReportSkippedSchemeFiles();
  const DownloadSetupPlan plan = PlanDownloadSetup(*current, prefs, base_.schemeList);
  switch (plan.frame) {
    case SetupFrameChoice::TurningMovement:
      ShowPanelFrame(FrameTurningMovementCounterSetup1);
      break;
    case SetupFrameChoice::TwoChannel:
    case SetupFrameChoice::FourChannel:
      ShowStudySetup(current, plan.layout, "", nullptr, plan.schemeIndex, prefs.SetupDefaults,
                     prefs.ProcessingDefaults);
      break;
    case SetupFrameChoice::None:
      break;
  }
  PanelDataDetail->SetCaption("Data Overview - Downloaded data");
}

void TMainForm::OnFirmwareUpdateStarted() {
  device_->firmwareStarted = true;
  device_->firmwareFailed = false;
  device_->downloadFailed = false;
  PanelProgress->SetCaption("Updating Firmware...");
  ShowProgress({0, "Upload Started."});
  PanelProgress->show();
  PanelProgress->raise();
  ButtonDownloadAbort->hide();
}

void TMainForm::OnFirmwareUpdateProgress(const UPLOAD_PROGRESS& progress) {
  device_->firmwareProgress = progress;
  const ProgressView v = FirmwareProgress(progress);
  if (StaticTextProgress->text() != Q(v.PercentText())) StaticTextProgress->setText(Q(v.PercentText()));
  ProgressBar->setValue(v.BarPosition());
  StaticTextProgressStatus->setText(Q(v.text));
}

void TMainForm::OnFirmwareUpdateMessage(const std::string& text) {
  device_->firmwareMessage = text;
  StaticTextProgressStatus->setText(Q(text));
}

void TMainForm::OnFirmwareUpdateComplete() {
  ShowProgress({100, "Upload Complete."});
  PanelProgress->SetCaption("Firmware Update Complete");
}

void TMainForm::OnLiveViewStarted(DeviceData& unit) {
  FrameAutomaticCounterLiveView1->HideUnitLost();
  const int channels = LiveViewChannels(unit.Header.ModelNumber);
  if (channels > 0) {
    FrameAutomaticCounterLiveView1->ShowChannels(channels);
    FrameAutomaticCounterLiveView1->ButtonRestartLive->hide();
  }
  PanelLiveData->show();
  PanelLiveData->raise();
}

void TMainForm::OnLiveDataChanged(DeviceData& unit) {
  FrameAutomaticCounterLiveView1->ShowCounts(unit);
}

void TMainForm::OnLiveViewEnded(DeviceData& unit) {
  const int32_t model = unit.Header.ModelNumber;
  if ((model >= 2 && model <= 5) || model == 8) FrameAutomaticCounterLiveView1->ButtonRestartLive->show();
}

void TMainForm::OnTablesRead(DeviceData& unit) {
  if (unit.Header.ModelNumber == 6) FrameHPGTables1->FillTables(unit);
}

void TMainForm::OnDeviceInfoRead(DeviceData& unit) {
  ++device_->unitReports;
  TimerAutoCloseMessagePanel->stop();
  const PreferencesData& prefs = base_.preferences;
  const DeviceInfoView v = DecideDeviceInfo(
      unit, {&base_.firmwareList, prefs.LimitedReleaseFirmwareUpdates, prefs.DayFirstDates != 0,
             prefs.DefaultUnitPassword});
  SetStatusText(kStatusDevice, "Device Info Read Successfully");
  FrameAutomaticCounterConfiguration1->HideUnitOptions();

  QWidget* panel = FrameUnknownDevice1;
  if (v.panel == DevicePanel::TurningMovementCounter) panel = FrameTurningMovementCounter1;
  if (v.panel == DevicePanel::AutomaticCounter) panel = FrameAutomaticCounter1;
  if (v.panel == DevicePanel::GenericDevice) panel = FrameGenericDevice1;
  ShowPanelFrame(panel);

  if (v.live != LiveViews::Unchanged) {
    PanelLiveData->hide();
    FrameTurningMovementLiveView1->setVisible(v.live == LiveViews::TurningMovement);
    FrameAutomaticCounterLiveView1->setVisible(v.live == LiveViews::AutomaticCounter);
  }
  if (v.settings == UnitSettings::Configuration) unitSettingsFrame_ = FrameAutomaticCounterConfiguration1;
  if (v.settings == UnitSettings::Tables) unitSettingsFrame_ = FrameHPGTables1;
  if (v.settings == UnitSettings::None) unitSettingsFrame_ = nullptr;
  SetUnitCommand(DownloadData1, v.download);
  SetUnitCommand(ResetUnit1, v.reset);
  SetUnitCommand(ConfigureUnit1, v.configure);
  SetUnitCommand(ShowLive1, v.showLive);

  if (v.panel == DevicePanel::AutomaticCounter) {
    FrameAutomaticCounter1->Show(v);
    FrameAutomaticCounterConfiguration1->ShowUnitOptions(v);
    if (v.savedPassword) {
      COMMAND_BLOCK& block = base_.CommandBlock();
      block.savedPasswordValid.store(1);
      block.SetSavedPassword(*v.savedPassword);
    }
  } else if (v.panel == DevicePanel::TurningMovementCounter) {
    FrameTurningMovementCounter1->Show(v);
  } else if (v.panel == DevicePanel::GenericDevice) {
    FrameGenericDevice1->FrameGenericUnitInfo1->Show(v);
  } else {
    FrameUnknownDevice1->FrameGenericUnitInfo1->Show(v);
  }

  AdvPanelFirmwareUpdate->hide();
  if (v.firmwarePanel) {
    AdvPanelFirmwareUpdate->SetCaption(Q(v.firmwareCaption));
    LabelUpdateText->setText(Q(v.updateText));
    LabelFirmwareVersionText->setText(Q(v.firmwareVersionText));
    AdvPanelFirmwareUpdate->show();
    AdvPanelFirmwareUpdate->raise();
  }
  AdvPanelUnitProblem->hide();
  if (v.unitProblem) {
    LabelWarningMessage->setText(Q(v.unitProblemText));
    AdvPanelUnitProblem->show();
    AdvPanelUnitProblem->raise();
  }
}

// ---------------------------------------------------------------------------------------------------
// Unit commands

int TMainForm::RequestUnitCommand(std::atomic<uint8_t>& request, bool passwordPrompt) {
  DeviceWait wait(*this);
  return RunUnitCommand(base_, request, passwordPrompt, &PasswordPromptInUse());
}

void TMainForm::LeaveLiveView() {
  if (PanelLiveData->isVisible()) PanelLiveDataClose();
}

void TMainForm::ButtonResetUnitClick() {
  if (ui_.ShowMessage("Clearing the unit's data will erase all collected data form the unit and it cannot be "
                      "retrieved!\nPlease be sure you have downloaded the data from your unit before you clear "
                      "it.\n\nAre you sure you would like to clear the unit's data now?",
                      "Erase unit data?", MessageButtons::YesNo, MessageIcon::Warning) != MessageResult::Yes)
    return;
  LeaveLiveView();
  const int result = RequestUnitCommand(base_.CommandBlock().resetUnit, true);
  if (result != 0)
    ui_.ShowMessage("The unit's data could not be cleared (error " + std::to_string(result) + ").",
                    "Clear failed");
}

void TMainForm::ButtonDownloadDataClick() {
  COMMAND_BLOCK& block = base_.CommandBlock();
  if (IsRaised(block.downloadData)) {
    // Pressed again during the download: only the progress comes back.
    if (PanelProgress->isHidden()) PanelProgress->show();
    return;
  }
  LeaveLiveView();
  PromptSaveUnsavedData();
  // The unit may have gone while the question was up: the panels then stay as the link left them.
  if (base_.CommThread() == nullptr || !base_.CommThread()->Connected()) return;
  ShowPanelFrame(FrameAutomaticCounter1);
  QAction* const others[] = {ResetUnit1, ShowLive1, ConfigureUnit1};
  for (QAction* command : others) SetUnitCommand(command, false);
  ClosePanelFrame(FrameDataOverview1, FrameClose::Ok);
  for (QWidget* f :
       std::initializer_list<QWidget*>{FrameAutomaticCounterSetup1, FrameAutomaticCounterSetup4Channel1,
                                       FrameAutomaticCounterConfiguration1, FrameStudySelection1})
    ClosePanelFrame(f, FrameClose::Cancel);
  base_.currentStudy = &base_.downloadStudy;
  base_.downloadStudy.Modified = 1;
  const int result = RequestUnitCommand(block.downloadData, true);
  // Nothing was downloaded: nothing to save at exit.
  if (result != 0 && base_.currentStudy) base_.currentStudy->Modified = 0;
  // The unit may have gone meanwhile: its commands come back only while it is connected.
  const bool connected = base_.CommThread() && base_.CommThread()->Connected() && DownloadData1->isEnabled();
  for (QAction* command : others) SetUnitCommand(command, connected);
}

void TMainForm::ButtonUnitSettingsClick() {
  if (PanelLiveData->isVisible()) {
    // Leaving the live view makes the thread read the unit again, and showing what it read closes the
    // working frame: the frame opens once the unit has been read (or is gone).
    auto answering = [this] {
      const TCommThread* thread = base_.CommThread();
      return thread != nullptr && thread->Connected() && !thread->Finished();
    };
    const unsigned reports = device_->unitReports;
    PanelLiveDataClose();
    CallQueue& queue = base_.Queue();
    if (!queue.Running()) {
      DeviceWait wait(*this);
      while (device_->unitReports == reports && answering()) {
        queue.Drain();
        ui_.ProcessMessages();
        queue.WaitForCall(1);
      }
    }
    if (!answering()) return;  // the unit went away meanwhile
  }
  if (unitSettingsFrame_ != FrameHPGTables1)
    FrameAutomaticCounterConfiguration1->EditUnitID->setText(
        FrameAutomaticCounter1->FrameGenericUnitInfo1->StaticTextUnitID->text().trimmed());
  if (unitSettingsFrame_) ShowPanelFrame(unitSettingsFrame_);
}

void TMainForm::ButtonShowLiveClick() {
  if (PanelLiveData->isVisible()) {
    PanelLiveDataClose();
    return;
  }
  RequestUnitCommand(base_.CommandBlock().showLive, true);
}

void TMainForm::FrameAutomaticCounterLiveView1ButtonRestartLiveClick() {
  RequestUnitCommand(base_.CommandBlock().showLive, true);
}

void TMainForm::FrameAutomaticCounterLiveView1ButtonLeaveLiveClick() {
  PanelLiveDataClose();
}

void TMainForm::ButtonFirmwareUpdateClick() {
  if (firmwareUpdateBusy_) return;
  if (ui_.ShowMessage("Updating the firmware will erase all data in the unit and it cannot be retrieved!\n\nAre you "
                      "sure you would like to update the unit's firmware now?",
                      "Update unit firmware?", MessageButtons::YesNo, MessageIcon::Warning) != MessageResult::Yes)
    return;
  firmwareUpdateBusy_ = true;
  device_->firmwareStarted = false;
  device_->firmwareMessage.clear();
  device_->firmwareProgress = UPLOAD_PROGRESS{};
  const int result = RequestUnitCommand(base_.CommandBlock().updateFirmware, true);
  firmwareUpdateBusy_ = false;
  if (result == 0) return;
  if (!device_->firmwareStarted) {
    ui_.ShowMessage(FirmwareNotStartedText(result, device_->firmwareMessage), "Update failed");
    return;
  }
  ShowFirmwareFailure(result);
}

void TMainForm::ShowFirmwareFailure(int result) {
  // Said where the upload's progress was, and kept there: the disconnect that follows (the unit is in
  // its boot loader, or gone) and the thread's finding it again leave the panel as it is.
  device_->firmwareFailed = true;
  PanelProgress->SetCaption(kFirmwareFailedCaption);
  StaticTextProgressStatus->setWordWrap(true);
  StaticTextProgressStatus->setText(
      Q(FirmwareFailedText(result, device_->firmwareMessage, device_->firmwareProgress)));
  ButtonDownloadAbort->hide();
  PanelProgress->show();
  PanelProgress->raise();
}

// ---------------------------------------------------------------------------------------------------
// The OK of the two device frames

bool TMainForm::ApplyDeviceConfigurationFrame() {
  TFrameAutomaticCounterConfiguration* f = FrameAutomaticCounterConfiguration1;
  DeviceConfigurationInput in;
  in.unitId = f->EditUnitID->text().toStdString();
  in.dwellText = f->EditDwell->text().toStdString();
  in.dwellShown = !f->EditDwell->isHidden();
  in.passwordsShown = !f->AdvPanelPasswords->isHidden();
  in.passwordOption = f->ChosenPasswordOption();
  in.newWorkingPassword = f->EditWorkingPassword->text().toStdString();
  in.newAdminPassword = f->EditAdminPassword->text().toStdString();
  DeviceConfigurationCallbacks cb;
  cb.request = [this](RequestByte& request, bool prompt) { return RequestUnitCommand(request, prompt); };
  cb.askPassword = [this](const std::string& note, const std::string& label, std::string* entered) {
    std::string text;
    const bool ok = PasswordPromptInUse().Ask(note, label, text);
    if (entered) *entered = text;
    return ok;
  };
  cb.ui = &ui_;
  const DeviceConfigurationResult result = ApplyDeviceConfiguration(base_, in, cb);
  f->EditDwell->setText(Q(result.dwellText));
  if (result.refused) return false;
  f->EditWorkingPassword->clear();
  f->EditAdminPassword->clear();
  return true;
}

bool TMainForm::ApplySimulatorTablesFrame() {
  auto reader = [](QTableWidget* grid) {
    // Grid row 1 and column 1 are the first cells after the numbering column.
    return [grid](int row, int column) {
      const QTableWidgetItem* item = grid->item(row - 1, column);
      return item ? item->text().toStdString() : std::string();
    };
  };
  return ApplySimulatorTables(
      base_, reader(FrameHPGTables1->AdvStringGridPatterns), reader(FrameHPGTables1->AdvStringGridVehicles),
      [this](RequestByte& request, bool prompt) { return RequestUnitCommand(request, prompt); }, ui_);
}

}  // namespace lwb
