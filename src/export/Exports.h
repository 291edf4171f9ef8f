// The export dispatcher: one object that the application keeps for its whole life. ExportData takes one
// run's objects, clears the list of written files and hands the run to the step of its export type.
//
// Adding a writer: a step is a function `int Step(Exports& exports)` declared in ExportSteps.h and
// listed under its type code in the step table at the top of Exports.cpp; each writer keeps its step
// in its own file. A step reads the run's objects from Run(); a step with one file per file entry lets
// WriteFileEntries open each file, others create each output through CreateOutput and complete it
// through FinishOutput (which lists the written file). Anything that went wrong is reported through
// Fail; the run then returns kFailed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "device/LWBBase.h"
#include "study/RangeSelection.h"
#include "study/ExportReportSettings.h"

namespace lwb {

class DeviceData;
class ExportFile;
class TAutomaticCounterReportsForm;
class CustomReportsForm;
struct ExportFields;

// Export type codes.
enum ExportType : int32_t {
  kExportCsv = 0,
  kExportPdf = 1,
  kExportPrn = 2,
  kExportConnDot = 3,
  kExportFdot = 4,
  kExportHdot = 5,
  kExportIndot = 6,
  kExportNysdot = 7,
  kExportWsdot = 8,
  kExportGeocounts = 9,
  kExportReserved = 99,
};

// Report-type bits of the export and report lists (the data type of a file entry).
namespace reportbit {
inline constexpr int32_t kVolume = 1;
inline constexpr int32_t kAxleVolume = 2;
inline constexpr int32_t kClass = 4;
inline constexpr int32_t kSpeed = 8;
inline constexpr int32_t kVehicleList = 16;
inline constexpr int32_t kHoseHitList = 32;
inline constexpr int32_t kAllInOne = 64;
inline constexpr int32_t kGaps = 128;
inline constexpr int32_t kWeeklyVolume = 256;
inline constexpr int32_t kSpeedEnforcement = 512;
}  // namespace reportbit

// The objects of one export run; all borrowed.
struct ExportRun {
  int32_t Type = 0;
  FilenameSelection* Files = nullptr;
  DeviceData* Study = nullptr;
  RangeSelection* Range = nullptr;
  const ExportFields* Texts = nullptr;
  TAutomaticCounterReportsForm* DailyReports = nullptr;
  CustomReportsForm* CustomReports = nullptr;
};

// The application object keeps one for its whole life (LWBBase::SetExports).
class Exports : public ExportDispatcher {
 public:
  // Results of ExportData.
  static constexpr int kOk = 0;
  static constexpr int kFailed = 1;         // at least one file or step failed; see Failures()
  static constexpr int kUnknownType = -10;  // a type code that writes nothing (PDF never comes here)

  Exports() = default;
  ~Exports() override = default;
  Exports(const Exports&) = delete;
  Exports& operator=(const Exports&) = delete;

  // Runs one export. The written-files list and the failures of the previous run are cleared first.
  int ExportData(int32_t type, FilenameSelection* files, DeviceData* study, RangeSelection* range,
                 const ExportFields* texts, TAutomaticCounterReportsForm* dailyReports,
                 CustomReportsForm* customReports);

  // Full paths of the files the last run wrote completely, in the order they were finished.
  const std::vector<std::string>& WrittenFiles() const { return written_; }
  // One readable line per failure of the last run (the file and the reason).
  const std::vector<std::string>& Failures() const { return failures_; }
  // One readable line per warning of the last run (see Warn).
  const std::vector<std::string>& Warnings() const { return warnings_; }

  // The vendor key that heads every Geocounts file; the export run sets it from the preferences.
  std::string GeocountsVendorKey = kDefaultGeocountsVendorKey;

  // Starts a run without dispatching it: stores the run's objects (the range as a copy of its own, so
  // that Run() stays valid after the caller's range is gone and no step changes the caller's range)
  // and clears the written files and the failures (ExportData does this first; the export run does it for a
  // PDF, which the print driver writes).
  void StartRun(int32_t type, FilenameSelection* files, DeviceData* study, RangeSelection* range,
                const ExportFields* texts, TAutomaticCounterReportsForm* dailyReports,
                CustomReportsForm* customReports);
  // Lists a file that was written completely outside the steps (the PDF of a run).
  void AddWrittenFile(const std::string& path) { written_.push_back(path); }

  // ---- for the steps ----
  const ExportRun& Run() const { return run_; }
  // Opens the output for `path` (written beside it, renamed into place by FinishOutput). Null, with
  // the failure recorded, when the file cannot be created, when the name is empty, or when an earlier
  // output of this run already took the same path (the second would overwrite the first).
  std::unique_ptr<ExportFile> CreateOutput(const std::string& path);
  // Completes the output and appends its path to the written files; a write that failed is recorded
  // and leaves no file. Returns true when the file was written.
  bool FinishOutput(std::unique_ptr<ExportFile> file);
  // The file loop of the steps that write one file per entry of the run's file list (CSV, WSDOT): for
  // each entry in order, the output is created and handed to `write` with the entry's data type and
  // file lane value; when `write` returns true the file is finished and listed, otherwise it is
  // dropped (`write` reports why through Fail). Unusable names are reported and skipped; a list that
  // ends early ends the loop.
  void WriteFileEntries(
      const std::function<bool(ExportFile& file, int32_t dataType, int32_t fileLane)>& write);
  // Records a failure of the run.
  void Fail(std::string message);
  // Records something the user should know about files that were written all the same (a count
  // clamped to its field, an entry left out); the run still succeeds.
  void Warn(std::string message) { warnings_.push_back(std::move(message)); }
  // True when an output of this run already took `path`.
  bool IsClaimed(const std::string& path) const { return claimed_.count(path) != 0; }

 private:
  ExportRun run_;
  RangeSelection range_;
  std::vector<std::string> written_;
  std::vector<std::string> failures_;
  std::vector<std::string> warnings_;
  std::set<std::string> claimed_;  // paths opened by this run
};

}  // namespace lwb
