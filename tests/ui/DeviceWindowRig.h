// The main window connected to counter simulators, for the device-panel tests: a started application
// object in a temporary HOME, message boxes answered from a script, a scripted password prompt, dialogs
// recorded instead of shown, setup frames that record what they are loaded with, the Qt wait cursor
// and the call-queue pump as the desktop program has them.
#pragma once

#include <QApplication>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/LWBBase.h"
#include "device/SimulatorProcess.h"
#include "fixtures/PushClock.h"
#include "fixtures/TempHome.h"
#include "platform/Registry.h"
#include "ui/CallQueuePump.h"
#include "ui/MainForm.h"
#include "ui/MainFormFile.h"
#include "ui/QtUiServices.h"
#include "ui/UiTestApp.h"
#include "ui/UnitCommands.h"
#include "ui/SetupFrameFactory.h"
#include "views/FrameAutomaticCounterSetup.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/PanelFrame.h"
#include "widgets/DesktopDialogs.h"
#include "widgets/FloatingPanel.h"

namespace lwb::testing {

// Message boxes answered from a list (No when the list is empty); every box is recorded.
class ScriptedUi : public QtUiServices {
 public:
  struct Shown {
    std::string text, caption;
    platform::MessageButtons buttons;
    platform::MessageIcon icon;
  };
  platform::MessageResult ShowMessage(const std::string& text, const std::string& caption,
                                      platform::MessageButtons buttons, platform::MessageIcon icon) override {
    shown.push_back({text, caption, buttons, icon});
    if (onShow) onShow(shown.back());
    if (answers.empty()) return platform::MessageResult::No;
    const platform::MessageResult a = answers.front();
    answers.pop_front();
    return a;
  }
  bool Asked(const std::string& caption) const {
    for (const Shown& s : shown)
      if (s.caption == caption) return true;
    return false;
  }
  std::deque<platform::MessageResult> answers;
  std::vector<Shown> shown;
  std::function<void(const Shown&)> onShow;  // runs while the box would be up
};

// The password dialog answered from a list (Cancel when it is empty).
class ScriptedPasswords : public UnitPasswordPrompt {
 public:
  bool Ask(const std::string& note, const std::string& label, std::string& text) override {
    asked.push_back(note + "|" + label);
    if (answers.empty()) return false;
    text = answers.front();
    answers.pop_front();
    return true;
  }
  std::deque<std::string> answers;
  std::vector<std::string> asked;
};

// A setup frame of class Frame that also records what the window loads it with.
template <class Frame>
class RecordingSetupFrame : public Frame {
 public:
  using Frame::Frame;
  void LoadSetup(DeviceData* s, const LAYOUT_DATA* l, const std::string& name, const ClassificationScheme* scheme,
                 int index, int spacing, const GenericDeviceSettings* setup,
                 const ProcessingSettings* processing) override {
    ++loads;
    study = s;
    layout = *l;
    fileSchemeName = name;
    fileScheme = scheme;
    schemeIndex = index;
    minSpacing = spacing;
    Frame::LoadSetup(s, l, name, scheme, index, spacing, setup, processing);
  }

  int loads = 0;
  DeviceData* study = nullptr;
  LAYOUT_DATA layout;
  std::string fileSchemeName = "unset";
  const ClassificationScheme* fileScheme = nullptr;
  int schemeIndex = -99;
  int minSpacing = 0;
};

// The window's two setup frames, recording.
class RecordingSetupFrames : public SetupFrameFactory {
 public:
  TFrameAutomaticCounterSetup* MakeTwoChannel(platform::UiServices& ui, const ClassificationSchemeList& schemes) override {
    return two = new RecordingSetupFrame<TFrameAutomaticCounterSetup>(ui, schemes);
  }
  TFrameAutomaticCounterSetup4Channel* MakeFourChannel(platform::UiServices& ui,
                                                       const ClassificationSchemeList& schemes) override {
    return four = new RecordingSetupFrame<TFrameAutomaticCounterSetup4Channel>(ui, schemes);
  }
  RecordingSetupFrame<TFrameAutomaticCounterSetup>* two = nullptr;
  RecordingSetupFrame<TFrameAutomaticCounterSetup4Channel>* four = nullptr;
};

class DeviceWindowRig {
 public:
  // One simulator per argument list; the ports are numbered 1001, 1002, ...
  struct Units {
    std::vector<std::vector<std::string>> args;
  };
  explicit DeviceWindowRig(const Units& units) {
    const auto& simulators = units.args;
    UiApp();
    for (const auto& args : simulators) sims.push_back(std::make_unique<Simulator>(args));
    base = std::make_unique<LWBBase>(&ui, clock);
    base->SetProgramFolder(LWB_TEST_SOURCE_DIR "/data");
    base->Startup("2.4.1.17", false, {"larkspur-workbook"});
    std::vector<PortInfo> ports;
    for (size_t i = 0; i < sims.size(); ++i) ports.push_back({1001 + static_cast<int>(i), sims[i]->Device()});
    base->SetPorts(PortList(ports));
    pump = std::make_unique<CallQueuePump>(base->Queue());
    ui.SetExtraPump([this] { pump->Drain(); });
    // No test reaches the internet: the dialogs answer that there is no connection (for the first-start
    // question), and an update check goes to a local port where nothing listens.
    platform::Registry reg;
    if (reg.OpenKey(base->registryRoot, true)) {
      reg.WriteString("UpdateServer", "http://127.0.0.1:9");
      reg.CloseKey();
    }
    form = std::make_unique<TMainForm>(*base, ui, dialogs, nullptr, &setupFrames);
    ui.SetParent(form.get());
    form->SetUnitPasswordPrompt(&passwords);
    form->resize(1200, 900);
    form->show();
  }
  explicit DeviceWindowRig(std::vector<std::string> simulator = {})
      : DeviceWindowRig(Units{{std::move(simulator)}}) {}
  // The pump watches the application object's queue: it goes first; the window goes last, since the
  // application object reports to it until it is gone.
  ~DeviceWindowRig() {
    form->close();
    ui.SetExtraPump({});
    pump.reset();
    base.reset();
    form.reset();
  }

  // Runs the event loop until `done` holds (false after a generous wait).
  bool Until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
      QApplication::processEvents(QEventLoop::AllEvents, 5);
      pump->Drain();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Connects to the first simulator and waits until the unit's panel is shown.
  bool Connect() {
    form->FrameNotConnected1ButtonConnectClick();
    return Until([this] { return form->StatusText(1) == "Device Info Read Successfully"; });
  }
  // The request lines of a simulator's log (--log FILE).
  static std::vector<std::string> Requests(const std::string& logFile) {
    std::ifstream in(logFile);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      if (line.rfind("request ", 0) == 0 || line.rfind("boot request ", 0) == 0) lines.push_back(line);
    return lines;
  }
  // Whether the unit was sent a request, e.g. "]z" (clear) or ">W" (boot loader block).
  static bool Requested(const std::string& logFile, const std::string& command) {
    for (const std::string& l : Requests(logFile)) {
      const size_t at = l.find("request " + command);
      if (at != std::string::npos) {
        const size_t end = at + 8 + command.size();
        if (end == l.size() || l[end] == ',' || l[end] == ' ') return true;
      }
    }
    return false;
  }

  TempHome home;
  PushClock clock;
  ScriptedUi ui;
  ScriptedPasswords passwords;
  RecordingDesktopDialogs dialogs;
  RecordingSetupFrames setupFrames;  // the window's setup frames
  std::vector<std::unique_ptr<Simulator>> sims;
  std::unique_ptr<LWBBase> base;
  std::unique_ptr<CallQueuePump> pump;
  std::unique_ptr<TMainForm> form;
};

}  // namespace lwb::testing
