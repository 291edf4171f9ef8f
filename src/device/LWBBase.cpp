#include "device/LWBBase.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "device/CommThread.h"
#include "device/ProtocolStatus.h"
#include "platform/AppFolders.h"
#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "study/KMDateTime.h"

namespace fs = std::filesystem;

namespace lwb {

// Hands the thread's events to the main window, and releases waiting requests when the unit or the
// thread is gone (after the window's handler has run).
class LWBBase::EventRelay : public CommEvents {
 public:
  explicit EventRelay(LWBBase& base) : base_(base) {}
  void OnThreadStarted() override {
    if (auto* w = base_.mainForm_) w->OnThreadStarted();
  }
  void OnThreadEnded() override {
    if (auto* w = base_.mainForm_) w->OnThreadEnded();
    base_.ReleaseRequests();
  }
  void OnPortOpened(const std::string& port) override {
    if (auto* w = base_.mainForm_) w->OnPortOpened(port);
  }
  void OnPortClosed(const std::string& port) override {
    if (auto* w = base_.mainForm_) w->OnPortClosed(port);
  }
  void OnDeviceConnected() override {
    if (auto* w = base_.mainForm_) w->OnDeviceConnected();
  }
  void OnDeviceDisconnected(bool operatorTimedOut) override {
    if (auto* w = base_.mainForm_) w->OnDeviceDisconnected(operatorTimedOut);
    base_.ReleaseRequests();
  }
  void OnDeviceInfoRead(DeviceData& unit) override {
    if (auto* w = base_.mainForm_) w->OnDeviceInfoRead(unit);
  }
  void OnDeviceInfoError(const std::string& text) override {
    if (auto* w = base_.mainForm_) w->OnDeviceInfoError(text);
  }
  void OnStatusMessage(const std::string& text) override {
    if (auto* w = base_.mainForm_) w->OnStatusMessage(text);
  }
  void OnUnitAnswersSpoilt(const std::string& text) override {
    if (auto* w = base_.mainForm_) w->OnUnitAnswersSpoilt(text);
  }
  void OnUnitInBootLoader(const std::string& text) override {
    if (auto* w = base_.mainForm_) w->OnUnitInBootLoader(text);
  }
  void OnDownloadStarted() override {
    if (auto* w = base_.mainForm_) w->OnDownloadStarted();
  }
  void OnDownloadProgress(DeviceData& unit, int32_t block, int32_t page, int32_t retry) override {
    if (auto* w = base_.mainForm_) w->OnDownloadProgress(unit, block, page, retry);
  }
  void OnDownloadError(DeviceData& unit, const std::string& text) override {
    if (auto* w = base_.mainForm_) w->OnDownloadError(unit, text);
  }
  void OnDownloadComplete(DeviceData& unit) override {
    if (auto* w = base_.mainForm_) w->OnDownloadComplete(unit);
  }
  void OnFirmwareUpdateStarted() override {
    if (auto* w = base_.mainForm_) w->OnFirmwareUpdateStarted();
  }
  void OnFirmwareUpdateProgress(const UPLOAD_PROGRESS& progress) override {
    if (auto* w = base_.mainForm_) w->OnFirmwareUpdateProgress(progress);
  }
  void OnFirmwareUpdateMessage(const std::string& text) override {
    if (auto* w = base_.mainForm_) w->OnFirmwareUpdateMessage(text);
  }
  void OnFirmwareUpdateComplete() override {
    if (auto* w = base_.mainForm_) w->OnFirmwareUpdateComplete();
  }
  void OnLiveDataChanged(DeviceData& unit) override {
    if (auto* w = base_.mainForm_) w->OnLiveDataChanged(unit);
  }
  void OnLiveViewStarted(DeviceData& unit) override {
    if (auto* w = base_.mainForm_) w->OnLiveViewStarted(unit);
  }
  void OnLiveViewEnded(DeviceData& unit) override {
    if (auto* w = base_.mainForm_) w->OnLiveViewEnded(unit);
  }
  void OnTablesRead(DeviceData& unit) override {
    if (auto* w = base_.mainForm_) w->OnTablesRead(unit);
  }

 private:
  LWBBase& base_;
};

namespace {

// Clears a busy flag however the guarded step ends.
struct BusyGuard {
  bool& flag;
  ~BusyGuard() { flag = false; }
};

}  // namespace

LWBBase::LWBBase(platform::UiServices* ui, platform::Clock& clock)
    : ui_(ui), clock_(clock), relay_(std::make_unique<EventRelay>(*this)) {
  exportRange.Reset();
  printRange.Reset();
}

LWBBase::~LWBBase() {
  settingUp_ = false;
  disconnectBusy_ = false;
  Disconnect();
}

void LWBBase::SetPorts(PortList ports) {
  portList_ = std::move(ports);
  ports_.clear();
  for (const PortInfo& p : portList_.Ports()) ports_.push_back(p.number);
  std::sort(ports_.begin(), ports_.end());
}

// ---------------------------------------------------------------------------------------------------
// Start-up

bool LWBBase::CommandLineStartsBatch(const std::vector<std::string>& args) {
  CommandLineParameters parameters;
  parameters.Parse(args, PreferencesData());
  return parameters.batchMode != 0;
}

bool LWBBase::MakeFolder(const std::string& folder) {
  if (folder.empty()) return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  return fs::is_directory(folder, ec);
}

void LWBBase::ReportFolderFailure(const std::string& folder, const std::string& fallback) {
  std::string message = "Cannot create the folder \"" + folder + "\".";
  if (!fallback.empty()) message += " Using \"" + fallback + "\" instead.";
  if (fallback.empty()) startupError_ = message;
  if (batch_ || ui_ == nullptr)
    std::cerr << message << std::endl;
  else
    ui_->ShowMessage(message, "Folder Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
}

int LWBBase::Startup(const std::string& version, bool beta, const std::vector<std::string>& args) {
  startupError_.clear();
  commandLine = args;
  batch_ = CommandLineStartsBatch(args);

  // 1, 2: version values and the settings root.
  versionText = version;
  isBeta = beta;
  std::srand(static_cast<unsigned>(clock_.Milliseconds() ^ static_cast<uint64_t>(std::time(nullptr))));
  registryRoot = beta ? "\\SOFTWARE\\LarkspurWorkbookBeta" : "\\SOFTWARE\\LarkspurWorkbook";

  // 3: the serial ports present now, ascending.
  SetPorts(PortList::Enumerate());

  // 4: the user's schemes and the shipped ones; the scheme list.
  const platform::AppFolders folders(beta, programFolder_);
  schemesFolder = folders.Schemes().string();
  defaultFolder = folders.DefaultSchemes().string();
  if (!MakeFolder(schemesFolder)) {
    ReportFolderFailure(schemesFolder, "");
    return kStartupFolderFailed;
  }
  schemeList.SetFolders(schemesFolder, defaultFolder);

  // 5-8: the user data folder with the log, and the documents folder.
  appDataFolder = folders.UserData().string();
  if (!appDataFolder.empty() && appDataFolder.back() != '/') appDataFolder += '/';
  documentsFolder =
      folders.Documents().empty()
          ? std::string()
          : (folders.Documents() / (beta ? "LarkspurWorkbookBeta Data" : "LarkspurWorkbook Data")).string();
  logPath = appDataFolder + "lwb.log";
  threadLogPath = logPath;
  if (!MakeFolder(appDataFolder)) {
    ReportFolderFailure(appDataFolder, "");
    return kStartupFolderFailed;
  }
  ReportSkippedSchemeFiles();

  // 9, 10: preferences and the date formats. A settings file that cannot be read leaves the defaults;
  // the user is told which file (and line), and nothing is saved over it until it is mended.
  LoadPreferences();
  if (const std::string error = platform::RegistryStore::Default()->LoadError(); !error.empty())
    ReportStartupProblem(
        "Larkspur Workbook could not read its settings file:\n\n" + error +
            "\n\nThe program runs with the default settings and saves no settings until the file is "
            "mended or removed.",
        "Settings file not read");
  DateFormats::SetDayFirst(preferences.DayFirstDates != 0);
  SetLogDayFirst(preferences.DayFirstDates != 0);

  // 11: data and export folders; an empty one takes the documents folder (export: the data folder).
  if (preferences.DataDir.empty()) {
    preferences.DataDir = documentsFolder;
    SavePreferences();
  }
  if (preferences.ExportDir.empty()) {
    preferences.ExportDir = preferences.DataDir;
    SavePreferences();
  }
  dataFolder = preferences.DataDir;
  exportFolder = preferences.ExportDir;
  for (std::string* folder : {&dataFolder, &exportFolder}) {
    if (MakeFolder(*folder)) continue;
    // An interactive start goes on with the documents folder, else the home folder, for this session.
    std::string fallback;
    if (!batch_) {
      for (const std::string& candidate :
           {documentsFolder, std::string(std::getenv("HOME") ? std::getenv("HOME") : "")})
        if (candidate != *folder && MakeFolder(candidate)) {
          fallback = candidate;
          break;
        }
    }
    ReportFolderFailure(*folder, fallback);
    if (fallback.empty()) return kStartupFolderFailed;
    *folder = fallback;
  }

  // 12: the bins of the preferences into the file and download studies.
  fileStudy.SpeedBinSettings = preferences.SpeedBinSet;
  downloadStudy.SpeedBinSettings = preferences.SpeedBinSet;
  fileStudy.GapBinSettings = preferences.GapBinSet;
  downloadStudy.GapBinSettings = preferences.GapBinSet;

  // 13: the firmware files.
  firmwareList.Load(folders, registryRoot);

  // 14: the command line, with the preferences its ranges start from.
  commandLineParameters.Parse(args, preferences);
  return kStartupOk;
}

void LWBBase::ReportSkippedSchemeFiles() {
  std::string list;
  for (const SkippedSchemeFile& f : schemeList.SkippedFiles()) {
    if (!reportedSchemeFiles_.insert(f.Path + '\n' + f.Reason).second) continue;
    list += "\n" + f.Path + "\n    " + f.Reason;
  }
  if (list.empty()) return;
  ReportStartupProblem("These classification scheme files could not be read; they are skipped:\n" + list,
                       "Scheme files skipped");
}

void LWBBase::ReportStartupProblem(const std::string& message, const std::string& caption) {
  std::string line = caption + ": " + message;
  std::replace(line.begin(), line.end(), '\n', ' ');
  WriteLog(logPath, platform::Utf8ToCp1252(line));
  if (batch_ || ui_ == nullptr)
    std::cerr << message << std::endl;
  else
    ui_->ShowMessage(message, caption, platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

void LWBBase::LoadPreferences() {
  // A value of the wrong type takes its default and is noted in the log; every other value is still read.
  try {
    LoadPreferencesPassingWrongTypes(
        preferences, registryRoot, [this](const std::string& key, const std::string& name) {
          WriteLog(logPath, platform::Utf8ToCp1252("Preferences: the value \"" + name + "\" of \"" + key +
                                                   "\" has the wrong type; its default is used."));
        });
  } catch (const platform::RegistryError& e) {
    WriteLog(logPath, platform::Utf8ToCp1252(std::string("Preferences: ") + e.what()));
  }
}

void LWBBase::SavePreferences() {
  try {
    preferences.SaveToRegistry(registryRoot);
  } catch (const platform::RegistryError& e) {
    WriteLog(logPath, platform::Utf8ToCp1252(std::string("Preferences: ") + e.what()));
  }
}

// ---------------------------------------------------------------------------------------------------
// Version values

int LWBBase::GetVersionNumbers(int32_t& a, int32_t& b, int32_t& c, int32_t& d) const {
  int32_t* parts[4] = {&a, &b, &c, &d};
  size_t pos = 0;
  for (int32_t* part : parts) {
    *part = 0;
    if (pos > versionText.size()) continue;
    size_t dot = versionText.find('.', pos);
    if (dot == std::string::npos) dot = versionText.size();
    const std::string piece = versionText.substr(pos, dot - pos);
    char* end = nullptr;
    errno = 0;
    const long v = piece.empty() ? 0 : std::strtol(piece.c_str(), &end, 10);
    if (!piece.empty() && end != nullptr && *end == '\0' && errno == 0 && v >= INT32_MIN && v <= INT32_MAX)
      *part = static_cast<int32_t>(v);
    pos = dot + 1;
  }
  return 0;
}

namespace {

std::string ReadRootString(const std::string& root, const char* name) {
  try {
    platform::Registry reg;
    if (!reg.OpenKeyReadOnly(root) || !reg.ValueExists(name)) return {};
    return reg.ReadString(name);
  } catch (const platform::RegistryError&) {
    return {};
  }
}

void WriteRootString(const std::string& root, const char* name, const std::string& value) {
  try {
    platform::Registry reg;
    if (!reg.OpenKey(root, true)) return;
    reg.WriteString(name, value);
    reg.CloseKey();
  } catch (const platform::RegistryError&) {
  }
}

}  // namespace

std::string LWBBase::ReadCurVersion() const {
  return ReadRootString(registryRoot, "CurVersion");
}
std::string LWBBase::ReadIgnoreSecondUpdate() const {
  return ReadRootString(registryRoot, "IgnoreSecondUpdate");
}
void LWBBase::WriteCurVersion() const {
  WriteRootString(registryRoot, "CurVersion", versionText);
}
void LWBBase::WriteIgnoreSecondUpdate() const {
  WriteRootString(registryRoot, "IgnoreSecondUpdate", versionText);
}

// ---------------------------------------------------------------------------------------------------
// Log

std::string LWBBase::LogLine(const std::tm& when, bool dayFirst, const std::string& text) {
  char stamp[64];
  const int first = dayFirst ? when.tm_mday : when.tm_mon + 1;
  const int second = dayFirst ? when.tm_mon + 1 : when.tm_mday;
  std::snprintf(stamp, sizeof stamp, "[%02d/%02d/%04d %02d:%02d:%02d] ", first, second, when.tm_year + 1900,
                when.tm_hour, when.tm_min, when.tm_sec);
  return stamp + text;
}

int LWBBase::WriteLog(const std::string& path, const std::string& text) {
  const std::string line = LogLine(clock_.LocalNow(), LogDayFirst(), text) + "\r\n";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return 1;
  // Other writers wait while the line goes in.
  ::flock(fd, LOCK_EX);
  int result = 0;
  if (::lseek(fd, 0, SEEK_END) < 0) {
    result = 2;
  } else {
    size_t done = 0;
    while (done < line.size()) {
      const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        result = 3;
        break;
      }
      done += static_cast<size_t>(n);
    }
  }
  if (::close(fd) != 0 && result == 0) result = 3;
  return result;
}

// ---------------------------------------------------------------------------------------------------
// Connection

void LWBBase::Pump() {
  callQueue_.Drain();
  if (ui_ != nullptr) ui_->ProcessMessages();
  callQueue_.WaitForCall(1);
}

int LWBBase::PumpEvents() {
  return callQueue_.Drain();
}

void LWBBase::ReleaseRequests() {
  commandResult_.store(kStatusNoReply, std::memory_order_release);
  commandBlock_.Zero();
}

int LWBBase::Connect(int32_t port) {
  if (connectBusy_) return 1;
  connectBusy_ = true;
  BusyGuard busy{connectBusy_};
  Disconnect();
  if (commThread_) return 1;  // the disconnect was itself busy

  commThread_ = std::make_unique<TCommThread>(*this, mainForm_ != nullptr ? relay_.get() : nullptr);
  int result;
  {
    // Until the thread runs, a disconnect from a handler pumped here is refused.
    settingUp_ = true;
    BusyGuard setup{settingUp_};
    {
      // The thread starts only after the port step: a request asked for meanwhile cannot be served.
      portStep_ = true;
      BusyGuard step{portStep_};
      result = port == 0 ? commThread_->ScanPorts(ports_) : commThread_->OpenGivenPort(port);
    }
    commThread_->Start();
    while (!commThread_->Started() && !commThread_->Finished()) Pump();
  }
  if (result != 0) Disconnect();
  return result;
}

int LWBBase::Disconnect() {
  // Inside one of the thread's events the thread waits for the handler: it could never end here.
  if (disconnectBusy_ || settingUp_ || callQueue_.Running()) return 1;
  disconnectBusy_ = true;
  BusyGuard busy{disconnectBusy_};
  if (commThread_) {
    commThread_->Terminate();
    while (!commThread_->Finished()) Pump();
    commThread_->WaitFor();
    commThread_.reset();
  }
  return 0;
}

int LWBBase::RunCommand(RequestByte& request) {
  // Inside one of the thread's events the thread cannot serve a request until the handler ends.
  // Nor can it serve one asked for while Connect's port step runs, before the thread is started.
  if (callQueue_.Running() || portStep_) return kStatusNoReply;
  if (ui_ != nullptr) ui_->SetWaitCursor(true);
  RaiseRequest(request);
  const uint64_t start = clock_.Milliseconds();
  while (IsRaised(request)) {
    Pump();
    // No thread, or one that has ended (operator time-out, an error): nothing will ever serve it.
    if ((!commThread_ || commThread_->Finished()) && IsRaised(request)) {
      commandResult_.store(kStatusNoReply, std::memory_order_release);
      request.store(0, std::memory_order_release);
      break;
    }
    if (mainForm_ != nullptr) continue;
    // No window: nothing else ends a wait for a unit that stopped answering.
    uint64_t last = start;
    if (commThread_) last = std::max(last, commThread_->LastActivity());
    if (clock_.Milliseconds() - last <= TCommThread::kOperatorTimeoutMs) continue;
    if (!IsRaised(request)) break;
    Disconnect();
    if (IsRaised(request)) {
      commandResult_.store(kStatusNoReply, std::memory_order_release);
      request.store(0, std::memory_order_release);
    }
  }
  return commandResult_.load(std::memory_order_acquire);
}

}  // namespace lwb
