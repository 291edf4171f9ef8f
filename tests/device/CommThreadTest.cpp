// The communication thread and the connection calls of the application object, against the counter
// simulator on pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "device/CommThread.h"
#include "device/LWBBase.h"
#include "device/SimulatorFixture.h"
#include "device/TransferChecks.h"
#include "fixtures/PushClock.h"
#include "fixtures/TempHome.h"
#include "platform/UiServices.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lwb::testing::Simulator;
using lwb::testing::PushClock;

// Every event the thread raised, in order, as text (run on the test's main thread only).
class Recorder : public CommEvents {
 public:
  void OnThreadStarted() override { Add("ThreadStarted"); }
  void OnThreadEnded() override { Add("ThreadEnded"); }
  void OnPortOpened(const std::string& port) override { Add("PortOpened " + port); }
  void OnPortClosed(const std::string& port) override { Add("PortClosed " + port); }
  void OnDeviceConnected() override {
    Add("DeviceConnected");
    if (onConnected) onConnected();
  }
  void OnDeviceDisconnected(bool timedOut) override {
    Add(timedOut ? "DeviceDisconnected 1" : "DeviceDisconnected 0");
  }
  void OnDeviceInfoRead(DeviceData& unit) override {
    Add("DeviceInfoRead " + std::string(unit.Header.UnitId));
    if (onInfoRead) onInfoRead();
  }
  void OnDeviceInfoError(const std::string& text) override { Add("DeviceInfoError " + text); }
  void OnStatusMessage(const std::string& text) override { Add("Status " + text); }
  void OnUnitInBootLoader(const std::string& text) override { Add("InBootLoader " + text); }
  void OnLiveViewStarted(DeviceData&) override { Add("LiveViewStarted"); }
  void OnLiveDataChanged(DeviceData&) override { Add("LiveDataChanged"); }
  void OnLiveViewEnded(DeviceData&) override { Add("LiveViewEnded"); }
  void OnTablesRead(DeviceData&) override { Add("TablesRead"); }

  bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
  int Count(const std::string& e) const {
    return static_cast<int>(std::count(events.begin(), events.end(), e));
  }

  std::vector<std::string> events;
  std::function<void()> onConnected;
  std::function<void()> onInfoRead;

 private:
  void Add(const std::string& e) { events.push_back(e); }
};

// An application object started in temporary folders, with the given serial ports.
struct Rig {
  testing::TempHome home;
  PushClock clock;
  std::unique_ptr<LWBBase> base;

  explicit Rig(const std::vector<std::string>& devices, platform::UiServices* withUi = nullptr) {
    base = std::make_unique<LWBBase>(withUi, clock);
    base->SetProgramFolder(LWB_TEST_SOURCE_DIR "/data");
    EXPECT_EQ(base->Startup("1.0.0.0", false, {"larkspur-workbook"}), kStartupOk);
    std::vector<PortInfo> ports;
    for (size_t i = 0; i < devices.size(); ++i) ports.push_back({1001 + static_cast<int>(i), devices[i]});
    base->SetPorts(PortList(ports));
  }
  // The window's handlers go before the application object does.
  ~Rig() {
    base->SetMainForm(nullptr);
    base.reset();
  }

  // The log's lines without their time stamps.
  std::vector<std::string> Log() const {
    std::ifstream in(base->logPath, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> lines;
    const std::string text = all.str();
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      const size_t close = line.find("] ");
      lines.push_back(close == std::string::npos ? line : line.substr(close + 2));
      pos = end + 2;
    }
    return lines;
  }
  std::vector<std::string> CommandLines() const {
    std::vector<std::string> out;
    for (const std::string& l : Log())
      if (l.rfind("Command: ", 0) == 0 || l.rfind("Attempting", 0) == 0) out.push_back(l);
    return out;
  }
  // Pumps the thread's events until `done` holds (false after a generous wait).
  bool PumpUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < until) {
      base->PumpEvents();
      if (done()) return true;
      base->Queue().WaitForCall(2);
    }
    return false;
  }
};

TEST(CallQueue, CallWaitsUntilTheMainThreadRanIt) {
  CallQueue queue;
  std::atomic<bool> returned{false};
  int ran = 0;
  std::thread worker([&] {
    queue.Call([&] { ++ran; });
    returned = true;
  });
  while (!queue.HasPending()) std::this_thread::sleep_for(1ms);
  EXPECT_FALSE(returned.load());
  EXPECT_EQ(queue.Drain(), 1);
  worker.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(ran, 1);
  // On the owning thread a call runs at once.
  queue.Call([&] { ++ran; });
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(queue.Drain(), 0);
}

TEST(CommandBlock, PasswordsAreCutToNineteenBytesAndZeroClearsEverything) {
  COMMAND_BLOCK b;
  b.SetPassword("abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(b.Password(), "abcdefghijklmnopqrs");
  b.SetSavedPassword("secret");
  RaiseRequest(b.resetUnit);
  b.savedPasswordValid = 1;
  b.Zero();
  EXPECT_EQ(b.Password(), "");
  EXPECT_EQ(b.SavedPassword(), "");
  EXPECT_FALSE(IsRaised(b.resetUnit));
  EXPECT_FALSE(IsRaised(b.savedPasswordValid));
}

TEST(CommThread, ConnectByNumberReadsTheDeviceAndLogsItsSummary) {
  Simulator sim({"--serial", "SN12345678", "--unit-id", "  Main St ", "--clock", "2026-03-04 05:06:07",
                 "--voltage", "1234"});
  Rig rig({sim.Device()});
  Recorder events;
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(1001), 0);
  ASSERT_NE(rig.base->CommThread(), nullptr);
  EXPECT_EQ(rig.base->RunCommand(rig.base->CommandBlock().readDeviceInfo), 0);
  const std::vector<std::string> log = rig.Log();
  ASSERT_GE(log.size(), 5u);
  EXPECT_EQ(log[0], "Connection established on " + sim.Device() + " using KMv2 protocol.");
  EXPECT_EQ(log[1], "Model: [Dunlin 6300] Version: [V2.25] S/N: [SN12345678] ID: [Main St]");
  EXPECT_EQ(log[2].substr(0, 39), "RTC? [Yes - 03/04/2026 05:06] Start tim");
  EXPECT_EQ(log[3],
            "Memory: [128MB NAND (85.3KB used) Block: 0 Page: 42 Buffer: 1306] Voltage? [Yes - 12.34V]");
  EXPECT_EQ(log[4], "Command: Read device info successful.");
  // The port opens on the main thread before the thread starts.
  EXPECT_EQ(events.events[0], "PortOpened " + sim.Device());
  EXPECT_EQ(events.events[1], "ThreadStarted");
  EXPECT_TRUE(events.Has("DeviceConnected"));
  EXPECT_TRUE(events.Has("DeviceInfoRead   Main St "));
  EXPECT_EQ(rig.base->Disconnect(), 0);
  EXPECT_EQ(rig.base->CommThread(), nullptr);
  EXPECT_EQ(events.events.back(), "ThreadEnded");
  EXPECT_EQ(events.events[events.events.size() - 2], "PortClosed " + sim.Device());
}

// Every request of the table once, each with its log line and its result.
TEST(CommThread, EveryRequestOnceWithItsLogLine) {
  Simulator sim({"--working-password", "1234", "--admin-password", "9999", "--unlocked", "--dwell", "30"});
  Rig rig({sim.Device()});
  Recorder events;
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(1001), 0);
  LWBBase& base = *rig.base;
  COMMAND_BLOCK& b = base.CommandBlock();
  std::strcpy(base.configStudy.Header.UnitId, "NEW ID");
  base.configStudy.Status.UnitDwell = 40;

  struct Case {
    RequestByte* request;
    const char* password;
    int result;
    const char* line;  // null: no log line
  };
  const Case cases[] = {
      {&b.refreshDeviceInfo, "", 0, nullptr},
      {&b.resetUnit, "", 0, "Command: Reset unit successful."},
      {&b.writeUnitId, "", 0, "Command: Write ID successful."},
      {&b.writeDwells, "", 0, "Command: Write dwells successful."},
      {&b.readTables, "", 0, "Command: Read tables successful."},
      {&b.writeTables, "", 0, "Command: Write tables successful."},
      {&b.checkWorkingPassword, "1234", 0, "Command: Check working password successful."},
      {&b.checkAdminPassword, "1111", kStatusNak, "Command: Check admin password failed."},
      {&b.checkAdminPassword, "9999", 0, "Command: Check admin password successful."},
      {&b.setWorkingPassword, "5678", 0, "Command: Set working password successful."},
      {&b.setAdminPassword, "9999", 0, "Command: Set admin password successful."},
      {&b.readDeviceInfo, "", 0, "Command: Read device info successful."},
      {&b.showLive, "", 0, "Command: Show live successful."},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line ? c.line : "refresh");
    b.SetPassword(c.password);
    EXPECT_EQ(base.RunCommand(*c.request), c.result);
    if (c.line) expected.push_back(c.line);
  }
  EXPECT_EQ(rig.CommandLines(), expected);
  EXPECT_TRUE(events.Has("TablesRead"));
  EXPECT_TRUE(events.Has("Status New tables written."));
  // The unit took the new ID and dwell: the device information read after them shows it.
  EXPECT_TRUE(events.Has("DeviceInfoRead NEW ID"));

  // The live view runs until the window ends it; then the device information is read again.
  ASSERT_TRUE(IsRaised(b.liveActive));
  ASSERT_TRUE(rig.PumpUntil([&] { return events.Has("LiveDataChanged"); }));
  EXPECT_TRUE(events.Has("LiveViewStarted"));
  const int infoReads = static_cast<int>(std::count_if(
      events.events.begin(), events.events.end(), [](auto& e) { return e.rfind("DeviceInfoRead", 0) == 0; }));
  b.liveActive = 0;
  ASSERT_TRUE(rig.PumpUntil([&] { return events.Has("LiveViewEnded"); }));
  ASSERT_TRUE(rig.PumpUntil([&] {
    return std::count_if(events.events.begin(), events.events.end(),
                         [](auto& e) { return e.rfind("DeviceInfoRead", 0) == 0; }) > infoReads;
  }));
  EXPECT_FALSE(events.Has("DeviceDisconnected 0"));
}

TEST(CommThread, TwoRequestsSetTogetherAreServedInTableOrderOnePerCycle) {
  Simulator sim({});
  Rig rig({sim.Device()});
  COMMAND_BLOCK& b = rig.base->CommandBlock();
  // Both bytes go up while the thread waits for its device-information event, which it raises just
  // before it looks at the requests: for the thread they are set together, however the machine
  // schedules the two stores.
  bool raised = false;
  Recorder events;
  events.onInfoRead = [&] {
    if (raised) return;
    raised = true;
    RaiseRequest(b.readTables);
    RaiseRequest(b.resetUnit);
  };
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(1001), 0);
  ASSERT_TRUE(rig.PumpUntil([&] { return raised && !IsRaised(b.readTables) && !IsRaised(b.resetUnit); }));
  const std::vector<std::string> log = rig.Log();
  ASSERT_GE(log.size(), 5u);
  // The reset first; the device information it makes due is read on the next cycle, before the tables.
  const size_t n = log.size();
  EXPECT_EQ(log[n - 5], "Command: Reset unit successful.");
  EXPECT_EQ(log[n - 4].rfind("Model: [", 0), 0u);
  EXPECT_EQ(log[n - 1], "Command: Read tables successful.");
}

TEST(CommThread, WriteIdWithTheUnitsOwnIdSendsNothing) {
  Simulator sim({"--model", "DL6100", "--firmware", "V2.16", "--unit-id", "SAME", "--dwell", "25"});
  Rig rig({sim.Device()});
  Recorder events;
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(1001), 0);
  COMMAND_BLOCK& b = rig.base->CommandBlock();
  ASSERT_EQ(rig.base->RunCommand(b.readDeviceInfo), 0);
  const size_t lines = rig.Log().size();
  const size_t infoEvents = events.Count("DeviceInfoRead SAME");
  std::strcpy(rig.base->configStudy.Header.UnitId, "SAME");
  rig.base->configStudy.Status.UnitDwell = 25;
  EXPECT_EQ(rig.base->RunCommand(b.writeUnitId), 0);
  EXPECT_EQ(rig.base->RunCommand(b.writeDwells), 0);
  // A request that does show up in the log proves the two above left no line and no re-read.
  EXPECT_EQ(rig.base->RunCommand(b.readTables), 0);
  const std::vector<std::string> log = rig.Log();
  ASSERT_EQ(log.size(), lines + 1);
  EXPECT_EQ(log.back(), "Command: Read tables successful.");
  EXPECT_EQ(static_cast<size_t>(events.Count("DeviceInfoRead SAME")), infoEvents);
}

// A locked unit: the saved password unlocks it once and the request is repeated; a wrong one gives 121
// after a single attempt.
TEST(CommThread, AutoAuthenticationIsTriedOncePerRequest) {
  struct Case {
    const char* saved;
    int result;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"4321", 0, {"Attempting auto-authentication... successful.", "Command: Reset unit successful."}},
      {"0000", kStatusLocked, {"Attempting auto-authentication... failed.", "Command: Reset unit failed."}},
      {"", kStatusLocked, {"Command: Reset unit failed."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    Simulator sim({"--working-password", "4321", "--locked"});
    Rig rig({sim.Device()});
    COMMAND_BLOCK& b = rig.base->CommandBlock();
    b.SetSavedPassword(c.saved);
    b.savedPasswordValid = 1;
    ASSERT_EQ(rig.base->Connect(1001), 0);
    EXPECT_EQ(rig.base->RunCommand(b.resetUnit), c.result);
    EXPECT_EQ(rig.CommandLines(), c.lines);
  }
}

// A download whose abort was set before it started ends aborted and the abort is cleared; an update
// without a firmware file fails; both are logged as the table says.
TEST(CommThread, AbortedDownloadAndUpdateWithoutFileFail) {
  Simulator sim({});
  Rig rig({sim.Device()});
  ASSERT_EQ(rig.base->Connect(1001), 0);
  COMMAND_BLOCK& b = rig.base->CommandBlock();
  RaiseRequest(b.abortDownload);
  EXPECT_EQ(rig.base->RunCommand(b.downloadData), 200);
  EXPECT_FALSE(IsRaised(b.abortDownload));
  EXPECT_EQ(rig.base->RunCommand(b.updateFirmware), kUploadNoFile);
  EXPECT_EQ(rig.CommandLines(),
            (std::vector<std::string>{"Command: Download data failed.", "Command: Update firmware failed."}));
}

// A pseudo-terminal nobody answers on.
struct SilentLine {
  int master = -1;
  std::string device;
  SilentLine() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
      device = name;
      close(slave);
    }
  }
  ~SilentLine() {
    if (master >= 0) close(master);
  }
};

// Restores LWB_SERIAL_PORTS after a test.
struct PortsVariable {
  explicit PortsVariable(const std::string& value) {
    if (const char* old = getenv("LWB_SERIAL_PORTS")) saved = old;
    setenv("LWB_SERIAL_PORTS", value.c_str(), 1);
  }
  ~PortsVariable() {
    if (saved)
      setenv("LWB_SERIAL_PORTS", saved->c_str(), 1);
    else
      unsetenv("LWB_SERIAL_PORTS");
  }
  std::optional<std::string> saved;
};

TEST(CommThread, ScanSkipsASilentLineAndANonTerminalAndFindsTheUnit) {
  SilentLine silent;
  ASSERT_FALSE(silent.device.empty());
  testing::TempHome scratch;
  const std::string plainFile = (scratch.Root() / "not-a-terminal").string();
  std::ofstream(plainFile) << "x";
  Simulator sim({});
  PortsVariable ports(silent.device + ":" + plainFile + ":" + sim.Device());
  Rig rig({});
  // Only the listed paths, whatever serial hardware this machine has.
  rig.base->SetPorts(PortList::Enumerate("/nonexistent", "/dev"));
  ASSERT_EQ(rig.base->PortNumbers(), (std::vector<int32_t>{1001, 1002, 1003}));
  Recorder events;
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(0), 0);
  EXPECT_EQ(rig.base->CommThread()->PortNumber(), 1003);
  ASSERT_TRUE(rig.PumpUntil([&] { return events.Count("DeviceConnected") == 2; }));
  const std::vector<std::string> expected = {"PortOpened " + silent.device,
                                             "PortClosed " + silent.device,
                                             "PortOpened " + sim.Device(),
                                             "DeviceConnected",
                                             "ThreadStarted",
                                             "DeviceConnected"};
  EXPECT_EQ(std::vector<std::string>(events.events.begin(), events.events.begin() + 6), expected);
  EXPECT_EQ(rig.base->RunCommand(rig.base->CommandBlock().readDeviceInfo), 0);
}

TEST(CommThread, ScanWithoutAnyUnitFailsAndLeavesNoThread) {
  SilentLine silent;
  Rig rig({silent.device, "/nonexistent/tty"});
  EXPECT_EQ(rig.base->Connect(0), 1);
  EXPECT_EQ(rig.base->CommThread(), nullptr);
  EXPECT_EQ(rig.base->Connect(1002), 1);
  EXPECT_EQ(rig.base->Connect(-3), -1);
  EXPECT_EQ(rig.base->CommThread(), nullptr);
}

// A handler that runs while Connect still scans may ask to disconnect or connect: both are refused,
// and the connect goes on to a working connection. A request asked for while the scan runs (the thread
// is not running yet, and cannot start before the scan ends) fails at once.
TEST(CommThread, DisconnectWhileConnectScansIsRefused) {
  struct Meddler : platform::RecordingUiServices {
    LWBBase* base = nullptr;
    std::vector<int> results;
    int request = -1;
    void ProcessMessages() override {
      if (base != nullptr && base->CommThread() != nullptr && results.size() < 4) {
        // The first pump is the scan's own, after the port opened.
        if (results.empty()) request = base->RunCommand(base->CommandBlock().readDeviceInfo);
        results.push_back(base->Disconnect());
        results.push_back(base->Connect(1001));
      }
    }
  } ui;
  Simulator sim({});
  Rig rig({sim.Device()}, &ui);
  Recorder events;
  rig.base->SetMainForm(&events);
  ui.base = rig.base.get();
  ASSERT_EQ(rig.base->Connect(0), 0);
  ui.base = nullptr;
  ASSERT_FALSE(ui.results.empty());
  for (int r : ui.results) EXPECT_EQ(r, 1);
  EXPECT_EQ(ui.request, kStatusNoReply);
  EXPECT_FALSE(IsRaised(rig.base->CommandBlock().readDeviceInfo));
  EXPECT_EQ(rig.base->RunCommand(rig.base->CommandBlock().readDeviceInfo), 0);
  EXPECT_EQ(rig.base->Disconnect(), 0);
}

// While the main thread runs one of the thread's events the thread waits for it: a disconnect, connect
// or request asked for from inside the handler (a nested event loop, a modal dialog) could never end.
// They are refused at once, and the connection goes on working afterwards.
TEST(CommThread, CallsFromInsideAThreadEventAreRefusedInsteadOfHanging) {
  Simulator sim({});
  Rig rig({sim.Device()});
  Recorder events;
  std::vector<int> results;
  events.onConnected = [&] {
    if (!results.empty()) return;
    results.push_back(rig.base->Disconnect());
    results.push_back(rig.base->Connect(1001));
    results.push_back(rig.base->RunCommand(rig.base->CommandBlock().readDeviceInfo));
  };
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(1001), 0);
  ASSERT_TRUE(rig.PumpUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results, (std::vector<int>{1, 1, kStatusNoReply}));
  EXPECT_FALSE(IsRaised(rig.base->CommandBlock().readDeviceInfo));
  ASSERT_NE(rig.base->CommThread(), nullptr);
  EXPECT_EQ(rig.base->RunCommand(rig.base->CommandBlock().readDeviceInfo), 0);
  EXPECT_EQ(rig.base->Disconnect(), 0);
  EXPECT_EQ(rig.base->CommThread(), nullptr);
}

TEST(CommThread, DroppedUnitIsReportedAndANewConnectionWorks) {
  Simulator first({"--fault", "drop:]z"});
  Simulator second({"--unit-id", "SECOND"});
  Rig rig({first.Device(), second.Device()});
  Recorder events;
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(1001), 0);
  COMMAND_BLOCK& b = rig.base->CommandBlock();
  EXPECT_NE(rig.base->RunCommand(b.resetUnit), 0);
  ASSERT_TRUE(rig.PumpUntil([&] { return events.Has("DeviceDisconnected 0"); }));
  EXPECT_EQ(rig.base->Disconnect(), 0);
  ASSERT_EQ(rig.base->Connect(1002), 0);
  EXPECT_EQ(rig.base->RunCommand(b.readDeviceInfo), 0);
  EXPECT_TRUE(rig.PumpUntil([&] { return events.Has("DeviceInfoRead SECOND"); }));
}

// A unit in its boot loader acknowledges the older protocol's ping, but nothing can be read from it:
// the thread says so once, in the log too, and ends the connection instead of finding it again.
TEST(CommThread, UnitInItsBootLoaderIsToldOnceAndTheConnectionEnds) {
  Simulator sim({"--bootloader"});
  Rig rig({sim.Device()});
  Recorder events;
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(0), 0);  // Auto-Detect keeps the port: something answers on it
  ASSERT_TRUE(rig.PumpUntil([&] { return rig.base->CommThread()->Finished(); }));
  const std::string told = "The unit on " + sim.Device() +
                           " answers only in its boot loader: it has no firmware it can run (a firmware "
                           "update may not have finished). Switch the unit off and on again and connect "
                           "again; if it still answers only in its boot loader, please contact the "
                           "manufacturer's technical support for help.";
  EXPECT_EQ(events.Count("InBootLoader " + told), 1);
  EXPECT_FALSE(events.Has("DeviceInfoError Error reading device info!"));
  ASSERT_GE(events.events.size(), 3u);
  EXPECT_EQ(events.events[events.events.size() - 3], "InBootLoader " + told);
  EXPECT_EQ(events.events.back(), "ThreadEnded");
  EXPECT_FALSE(rig.base->CommThread()->Connected());
  const std::vector<std::string> log = rig.Log();
  EXPECT_NE(std::find(log.begin(), log.end(), told), log.end());
  // Nothing is left to serve a request.
  EXPECT_EQ(rig.base->RunCommand(rig.base->CommandBlock().readDeviceInfo), kStatusNoReply);
  EXPECT_EQ(rig.base->Disconnect(), 0);
}

// The unit goes away while a request waits: the disconnect releases the request as a failure, not
// with the result of an earlier request.
TEST(CommThread, RequestReleasedByADisconnectReadsAsFailure) {
  std::optional<Simulator> sim;
  sim.emplace(std::vector<std::string>{});
  Rig rig({sim->Device()});
  Recorder events;
  events.onConnected = [&] {
    sim.reset();
    // Past the newer protocol's quiet time after a good ping, so the next ping goes out.
    std::this_thread::sleep_for(150ms);
  };
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(1001), 0);
  rig.base->CommandResultRef() = 0;
  EXPECT_EQ(rig.base->RunCommand(rig.base->CommandBlock().readDeviceInfo), kStatusNoReply);
  EXPECT_TRUE(events.Has("DeviceDisconnected 0"));
  EXPECT_TRUE(rig.CommandLines().empty());
}

TEST(CommThread, OperatorTimeOutEndsTheConnection) {
  Simulator sim({});
  Rig rig({sim.Device()});
  Recorder events;
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(1001), 0);
  ASSERT_TRUE(rig.PumpUntil([&] { return events.Has("DeviceInfoRead SIMULATED UNIT"); }));
  EXPECT_FALSE(events.Has("DeviceDisconnected 1"));
  rig.clock.Push(TCommThread::kOperatorTimeoutMs + 1000);
  ASSERT_TRUE(rig.PumpUntil([&] { return events.Has("ThreadEnded"); }));
  EXPECT_TRUE(events.Has("DeviceDisconnected 1"));
  EXPECT_TRUE(events.Has("PortClosed " + sim.Device()));
  ASSERT_NE(rig.base->CommThread(), nullptr);
  EXPECT_TRUE(rig.base->CommThread()->OperatorTimedOut());
  // The ended thread serves nothing more: a request now fails at once instead of waiting forever, and
  // so does one with no thread at all.
  COMMAND_BLOCK& b = rig.base->CommandBlock();
  rig.base->CommandResultRef() = 0;
  EXPECT_EQ(rig.base->RunCommand(b.readDeviceInfo), kStatusNoReply);
  EXPECT_FALSE(IsRaised(b.readDeviceInfo));
  EXPECT_EQ(rig.base->Disconnect(), 0);
  EXPECT_EQ(rig.base->CommThread(), nullptr);
  rig.base->CommandResultRef() = 0;
  EXPECT_EQ(rig.base->RunCommand(b.resetUnit), kStatusNoReply);
  EXPECT_FALSE(IsRaised(b.resetUnit));
}

// Without a window nothing releases a request for a unit that stopped answering: the wait ends after
// the operator time-out with 102 and the connection is stopped.
TEST(CommThread, BatchRequestForASilentUnitEndsAfterTheDeadline) {
  std::optional<Simulator> sim;
  sim.emplace(std::vector<std::string>{});
  Rig rig({sim->Device()});
  ASSERT_EQ(rig.base->Connect(1001), 0);
  COMMAND_BLOCK& b = rig.base->CommandBlock();
  ASSERT_EQ(rig.base->RunCommand(b.readDeviceInfo), 0);
  sim.reset();
  // The thread's pings find the unit gone.
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (rig.base->CommThread()->Connected() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  ASSERT_FALSE(rig.base->CommThread()->Connected());
  std::atomic<bool> done{false};
  std::thread pusher([&] {
    while (!done) {
      std::this_thread::sleep_for(20ms);
      rig.clock.Push(30000);
    }
  });
  const int result = rig.base->RunCommand(b.readDeviceInfo);
  done = true;
  pusher.join();
  EXPECT_EQ(result, kStatusNoReply);
  EXPECT_FALSE(IsRaised(b.readDeviceInfo));
  EXPECT_EQ(rig.base->CommThread(), nullptr);
}

TEST(CommThread, OlderUnitCannotReadTables) {
  Simulator sim({"--protocol", "old"});
  Rig rig({sim.Device()});
  Recorder events;
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(1001), 0);
  EXPECT_EQ(rig.base->RunCommand(rig.base->CommandBlock().readTables), kStatusNotSupported);
  EXPECT_TRUE(events.Has("Status Error reading tables."));
  EXPECT_EQ(rig.CommandLines(), std::vector<std::string>{"Command: Read tables failed."});
  EXPECT_EQ(rig.Log()[0], "Connection established on " + sim.Device() + " using KMv1 protocol.");
}

// A locked unit and no saved password: the download is refused with 121 before it starts, unlogged.
TEST(CommThread, DownloadFromALockedUnitWithoutSavedPasswordIsRefused) {
  Simulator sim({"--model", "DL6100", "--firmware", "V2.16", "--working-password", "4321", "--locked"});
  Rig rig({sim.Device()});
  ASSERT_EQ(rig.base->Connect(1001), 0);
  COMMAND_BLOCK& b = rig.base->CommandBlock();
  ASSERT_EQ(rig.base->RunCommand(b.readDeviceInfo), 0);
  RaiseRequest(b.abortDownload);
  EXPECT_EQ(rig.base->RunCommand(b.downloadData), kStatusLocked);
  EXPECT_FALSE(IsRaised(b.abortDownload));
  EXPECT_EQ(rig.CommandLines(), std::vector<std::string>{"Command: Read device info successful."});
}

// Live polling that stops being answered ends the live view and reports the unit disconnected; the
// released request block lets the thread find the unit again.
TEST(CommThread, FailedLivePollingEndsTheLiveView) {
  Simulator sim({"--fault", "no-reply:@L+3"});
  Rig rig({sim.Device()});
  Recorder events;
  rig.base->SetMainForm(&events);
  ASSERT_EQ(rig.base->Connect(1001), 0);
  COMMAND_BLOCK& b = rig.base->CommandBlock();
  ASSERT_EQ(rig.base->RunCommand(b.showLive), 0);
  ASSERT_TRUE(rig.PumpUntil([&] { return events.Has("DeviceDisconnected 0"); }));
  EXPECT_TRUE(events.Has("LiveViewStarted"));
  EXPECT_TRUE(events.Has("LiveDataChanged"));
  EXPECT_TRUE(events.Has("LiveViewEnded"));
  EXPECT_FALSE(IsRaised(b.liveActive));
  EXPECT_FALSE(IsRaised(b.liveFailed));
  EXPECT_TRUE(rig.PumpUntil([&] { return events.Count("DeviceConnected") == 2; }));
  EXPECT_EQ(rig.base->RunCommand(b.readDeviceInfo), 0);
}

}  // namespace
}  // namespace lwb
