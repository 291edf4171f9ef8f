// The one application object: everything that lives as long as the program. The start-up code creates
// it before any window, runs Startup, and then either runs the batch or creates the windows. It owns
// the serial-port list, the connection to a counter (communication thread and request block), the three
// studies, the firmware list, the folders, the settings root, the preferences, the scheme list, the
// print and export range selections and the version values, and it writes the log of unit commands.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/CommEvents.h"
#include "device/CommandBlock.h"
#include "device/CommandLineParameters.h"
#include "device/FirmwareList.h"
#include "device/PortList.h"
#include "platform/Clock.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "study/Preferences.h"
#include "study/ExportFields.h"
#include "study/RangeSelection.h"

namespace lwb::platform {
class UiServices;
}

namespace lwb {

class TCommThread;

// The export dispatcher lives in a library above this one; the start-up code hands one in and this
// object only keeps and destroys it.
class ExportDispatcher {
 public:
  virtual ~ExportDispatcher() = default;
};

// The batch run's steps that need the reports and the exports, which live in libraries above this
// one; the start-up code hands an implementation to LWBBase::SetBatchOutputs.
class BatchOutputs {
 public:
  virtual ~BatchOutputs() = default;
  // The two report forms that printing and exporting use: made before the ranges, gone at the end.
  virtual void CreateReportForms() = 0;
  virtual void DestroyReportForms() = 0;
  // Exports the study over LWBBase's export range into the files; 0, else a failure with *error set.
  virtual int Export(DeviceData& study, FilenameSelection& files, const ExportFields& fields,
                     std::string* error) = 0;
  // Prints the study over LWBBase's print range through the preview; 0, else a failure with *error set.
  virtual int Print(DeviceData& study, std::string* error) = 0;
};

// Exit codes of the batch run.
enum BatchExitCode : int {
  kBatchOk = 0,
  kBatchNothingToDo = 1,  // neither C nor O, or a switch value the run cannot use
  kBatchOpenFailed = 10,
  kBatchSaveFailed = 20,
  kBatchExportFailed = 50,
  kBatchPrintFailed = 60,
  kBatchNoPort = 100,
  kBatchDeviceInfoFailed = 110,
  kBatchWriteIdFailed = 120,
  kBatchDownloadFailed = 130,
  kBatchClearFailed = 140,
  kBatchFirmwareTooOld = 200,
};

// Result of Startup.
enum StartupResult : int {
  kStartupOk = 0,
  kStartupFolderFailed = 1,  // a folder the program needs cannot be created (the message says which)
};

class LWBBase {
 public:
  // `ui` pumps events and shows messages (null: nothing is shown, nothing pumped); `clock` measures
  // the operator time-out and the waits.
  explicit LWBBase(platform::UiServices* ui = nullptr, platform::Clock& clock = platform::SystemClock());
  ~LWBBase();  // disconnects first
  LWBBase(const LWBBase&) = delete;
  LWBBase& operator=(const LWBBase&) = delete;

  // ---- start-up ----
  // `args` is the program path followed by the arguments. A folder that cannot be created ends
  // start-up with kStartupFolderFailed and StartupError() naming it; an interactive start falls back
  // to another folder where it can (the message is shown and start-up goes on).
  int Startup(const std::string& version, bool beta, const std::vector<std::string>& args);
  const std::string& StartupError() const { return startupError_; }
  // Whether the command line asks for a batch run (one of the switches that start one).
  bool IsBatch() const { return batch_; }
  static bool CommandLineStartsBatch(const std::vector<std::string>& args);
  // The folder of the shipped data (default/, firmware/); empty: found from the executable.
  void SetProgramFolder(const std::string& folder) { programFolder_ = folder; }

  // The main window's event handlers; every later connection reports to them. The window sets null
  // before it goes away.
  void SetMainForm(CommEvents* mainForm) { mainForm_ = mainForm; }
  CommEvents* MainForm() const { return mainForm_; }
  void SetExports(std::unique_ptr<ExportDispatcher> exports) { exports_ = std::move(exports); }
  void SetBatchOutputs(BatchOutputs* outputs) { batchOutputs_ = outputs; }

  // ---- the batch run ----
  // Runs the steps the parsed command line asks for and returns the exit code (BatchExitCode). Help
  // goes to standard output; every failure to standard error with the step that failed.
  int RunBatch();
  int ReadDeviceInfo();
  int WriteUnitId(const std::string& id);  // Windows-1252, at most 32 characters are written
  int DownloadData();
  int ClearUnit();
  // Names the scheme files the scheme list skipped at its last reload, each file once in a session:
  // in a message box and the log (on standard error in a batch run).
  void ReportSkippedSchemeFiles();
  // Opens a data file into fileStudy and makes it current: 0, or the data-file reader's result.
  int OpenDataFile(const std::string& path);
  // Picks the scheme `index` of the list for the study (none when the list is empty).
  void SetStudyScheme(DeviceData& study, int index);
  // The export files of a batch run: the lane mask of the EF entry becomes one entry per lane (and the
  // total) where the writers read a lane number.
  static FilenameSelection BatchExportFiles(const FilenameSelection& files, int32_t exportType);
  ExportDispatcher* Exports() const { return exports_.get(); }

  int GetVersionNumbers(int32_t& a, int32_t& b, int32_t& c, int32_t& d) const;
  std::string ReadCurVersion() const;
  std::string ReadIgnoreSecondUpdate() const;
  void WriteCurVersion() const;
  void WriteIgnoreSecondUpdate() const;

  // Appends "[date time] text" + CR LF (Windows-1252) to the log at `path`. 0 written, 1 the file
  // cannot be opened or created, 2 seeking to its end failed, 3 writing failed.
  int WriteLog(const std::string& path, const std::string& text);
  // Day first ("dd/mm/yyyy") or month first in log lines; set from the preferences at start-up and
  // whenever the preferences are applied. Safe to call while the communication thread logs.
  void SetLogDayFirst(bool dayFirst) { logDayFirst_.store(dayFirst, std::memory_order_release); }
  bool LogDayFirst() const { return logDayFirst_.load(std::memory_order_acquire); }
  // The log line for a moment, as WriteLog writes it (without CR LF).
  static std::string LogLine(const std::tm& when, bool dayFirst, const std::string& text);

  // ---- connection ----
  // Port 0 scans every port of the list; a positive port opens that one. 0 when a port is open (for a
  // scan: a unit answered on it), else the port step's result; 1 also when a connect or disconnect is
  // already under way.
  int Connect(int32_t port);
  // Stops and frees the communication thread. 0 done (also when there was none); 1 when a disconnect
  // is already under way, a connect is setting up its thread, or it is called from inside one of the
  // thread's events (the thread waits for that event to end).
  int Disconnect();
  // Raises one request byte of the request block and waits until the thread has served it; returns
  // the request's result. Without a window a request not served within the operator time-out (longer
  // while a long step still reports progress) ends with 102 and the connection is stopped. Called from
  // inside one of the thread's events, or while Connect opens or scans the ports, it ends at once with
  // 102 and raises nothing; with no thread, or one that has ended, it ends with 102 as well.
  int RunCommand(RequestByte& request);
  // Runs the communication thread's pending events on this (the main) thread.
  int PumpEvents();
  // Every waiting request ends with 102 (no reply): the result is stored first, then the request block
  // is zeroed. Done when the unit is reported disconnected or the thread ended.
  void ReleaseRequests();

  TCommThread* CommThread() const { return commThread_.get(); }
  COMMAND_BLOCK& CommandBlock() { return commandBlock_; }
  int32_t CommandResult() const { return commandResult_.load(std::memory_order_acquire); }
  std::atomic<int32_t>& CommandResultRef() { return commandResult_; }
  CallQueue& Queue() { return callQueue_; }
  platform::Clock& Clock() const { return clock_; }
  platform::UiServices* Ui() const { return ui_; }
  const PortList& Ports() const { return portList_; }
  // Replaces the port list found at start-up (tests).
  void SetPorts(PortList ports);
  const std::vector<int32_t>& PortNumbers() const { return ports_; }
  uint32_t PortCount() const { return static_cast<uint32_t>(ports_.size()); }

  // ---- members the rest of the program reads and changes ----
  int32_t selectedPort = 0;
  DeviceData fileStudy;
  DeviceData downloadStudy;
  DeviceData configStudy;  // what is written to a unit; the communication thread reads it
  DeviceData* currentStudy = nullptr;
  FirmwareList firmwareList;
  std::string appDataFolder;    // ends in '/'; holds the log
  std::string documentsFolder;  // the program's folder in the user's documents
  std::string dataFolder;       // last folder used for data files
  std::string exportFolder;     // last folder used for exports
  std::string registryRoot;     // "\SOFTWARE\LarkspurWorkbook" or "...Beta"
  std::string logPath;
  std::string threadLogPath;  // the same text as logPath
  std::string schemesFolder;  // the user's schemes
  std::string defaultFolder;  // the shipped schemes
  PreferencesData preferences;
  ClassificationSchemeList schemeList;
  RangeSelection exportRange;
  RangeSelection printRange;
  std::string versionText;
  bool isBeta = false;
  std::vector<std::string> commandLine;  // the program path and the arguments, as given
  CommandLineParameters commandLineParameters;  // parsed at start-up

 private:
  friend class TCommThread;
  class EventRelay;

  // Makes `folder` (with missing parents); false when it is not a folder afterwards.
  static bool MakeFolder(const std::string& folder);
  // A folder could not be created: records and shows the message (stderr in a batch run).
  void ReportFolderFailure(const std::string& folder, const std::string& fallback);
  void Pump();
  // Something the user must know about (a file that was not read): logged, and shown in a message box
  // (on standard error in a batch run).
  void ReportStartupProblem(const std::string& message, const std::string& caption);
  // Preferences from the settings store; a value that cannot be read is logged, not fatal.
  void LoadPreferences();
  void SavePreferences();

  platform::UiServices* ui_;
  platform::Clock& clock_;
  CommEvents* mainForm_ = nullptr;
  bool disconnectBusy_ = false;
  bool connectBusy_ = false;
  bool settingUp_ = false;  // Connect has created a thread that has not started yet
  bool portStep_ = false;   // Connect opens or scans the ports; the thread is not started yet
  PortList portList_;
  std::vector<int32_t> ports_;
  std::unique_ptr<TCommThread> commThread_;
  COMMAND_BLOCK commandBlock_;
  std::atomic<int32_t> commandResult_{0};
  std::unique_ptr<ExportDispatcher> exports_;
  BatchOutputs* batchOutputs_ = nullptr;
  std::atomic<bool> logDayFirst_{false};
  CallQueue callQueue_;
  std::unique_ptr<EventRelay> relay_;
  std::string startupError_;
  std::set<std::string> reportedSchemeFiles_;  // path and reason of each skipped scheme file named
  bool batch_ = false;
  std::string programFolder_;
};

}  // namespace lwb
