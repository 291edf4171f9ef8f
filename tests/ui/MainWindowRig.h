// A started application object and its main window for the ui tests: temporary HOME, the shipped
// schemes of the source tree, messages and dialogs recorded instead of shown, no real serial ports.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/LWBBase.h"
#include "fixtures/PushClock.h"
#include "fixtures/TempHome.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "ui/DesktopForms.h"
#include "ui/MainForm.h"
#include "ui/MainFormFile.h"
#include "ui/SetupFrameFactory.h"
#include "ui/UiTestApp.h"
#include "widgets/DesktopDialogs.h"

namespace lwb::testing {

class MainWindowRig {
 public:
  explicit MainWindowRig(std::string version = "2.4.1.17", bool beta = false, std::vector<PortInfo> ports = {})
      : version_(std::move(version)), beta_(beta), ports_(std::move(ports)) {
    UiApp();
    Start();
  }
  // The window with the setup frames `setupFrames` makes (it must outlive the rig's window).
  explicit MainWindowRig(SetupFrameFactory* setupFrames)
      : version_("2.4.1.17"), beta_(false), setupFrames_(setupFrames) {
    UiApp();
    Start();
  }
  ~MainWindowRig() { Stop(); }

  // The application object started, `settings` written, and the window made (not shown).
  void Start() {
    base = std::make_unique<LWBBase>(&ui, clock);
    base->SetProgramFolder(LWB_TEST_SOURCE_DIR "/data");
    base->Startup(version_, beta_, {"larkspur-workbook"});
    base->SetPorts(PortList(ports_));
    platform::Registry reg;
    if (reg.OpenKey(base->registryRoot, true)) {
      for (const auto& [name, value] : settings) reg.WriteString(name, value);
      reg.CloseKey();
    }
    form = std::make_unique<TMainForm>(*base, ui, dialogs, nullptr, setupFrames_);
    // What the window was asked to do, counted.
    QObject::connect(form.get(), &TMainForm::ChangeLogShown,
                     [this](const QString& since) { changeLogs.push_back(since.toStdString()); });
    QObject::connect(form.get(), &TMainForm::UnsavedDataChecked, [this] { ++savePrompts; });
    QObject::connect(form.get(), &TMainForm::CurrentOverviewShown, [this] { ++overviews; });
  }
  // Closes the window (storing what closing stores) and ends both, the application object first.
  void Stop() {
    if (form && form->isVisible()) form->close();
    base.reset();
    form.reset();
  }
  // The window made again, as at the program's next start (after a change of `settings`).
  void Restart() {
    Stop();
    Start();
  }
  void Show() {
    form->resize(954, 800);
    form->show();
  }

  TempHome home;
  PushClock clock;  // the machine's clock; a test may fix its local time
  // Text settings written at each Start, before the window reads them, as a user's settings file holds
  // them. No test reaches the internet: the dialogs answer that there is no connection (for the
  // first-start question), and an update check goes to a local port where nothing listens.
  std::map<std::string, std::string> settings{{"UpdateServer", "http://127.0.0.1:9"}};
  platform::RecordingUiServices ui;
  RecordingDesktopDialogs dialogs;
  std::unique_ptr<LWBBase> base;
  std::unique_ptr<TMainForm> form;
  std::vector<std::string> changeLogs;  // the versions the change log was shown since
  int savePrompts = 0;                  // PromptSaveUnsavedData calls
  int overviews = 0;                    // ShowDataOverview() calls

 private:
  std::string version_;
  bool beta_;
  std::vector<PortInfo> ports_;
  SetupFrameFactory* setupFrames_ = nullptr;
};

}  // namespace lwb::testing
