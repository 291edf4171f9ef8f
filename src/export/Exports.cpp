/*
 * Dispatches one export by its type code through a fixed step table and gives the steps shared
 * helpers for their output files. ExportData calls StartRun to store the run and clear the last
 * run's lists, then runs the one step whose row matches the type. A step opens each output with
 * CreateOutput and completes it with FinishOutput. Fail only appends to a list, and that list
 * turns the run's result into kFailed. The claimed-path set, the written list and the failures all
 * belong to the current run and are cleared by StartRun.
 */
#include "export/Exports.h"

#include <functional>
#include <iterator>

#include "export/ExportFile.h"
#include "export/ExportSteps.h"
#include "reports/DailyReportsForm.h"

namespace lwb {
namespace {

// The steps by export type code. A new writer is one more row here (and its step function).
struct StepEntry {
  int32_t type;
  int (*step)(Exports&);
};

// The lambdas capture nothing, so they convert to the plain function pointer of a row. The PRN
// variant number is not the type code: kExportHdot (5) runs variant 1. kExportPdf has no row, so
// it ends as kUnknownType.
const StepEntry kSteps[] = {
    {kExportCsv, ExportStandardFiles},
    {kExportPrn, [](Exports& e) { return ExportPRNFiles(e, 0); }},
    {kExportConnDot, [](Exports& e) { return ExportPRNFiles(e, 2); }},
    {kExportFdot, [](Exports& e) { return ExportPRNFiles(e, 3); }},
    {kExportHdot, [](Exports& e) { return ExportPRNFiles(e, 1); }},
    {kExportIndot, [](Exports& e) { return ExportPRNFiles(e, 4); }},
    {kExportNysdot, ExportNYSDOT},
    {kExportWsdot, ExportWSDOTFiles},
    {kExportGeocounts, ExportGeocountsFile},
    {kExportReserved, ExportReservedType},
};

}  // namespace

int Exports::ExportData(int32_t type, FilenameSelection* files, DeviceData* study, RangeSelection* range,
                        const ExportFields* texts, TAutomaticCounterReportsForm* dailyReports,
                        CustomReportsForm* customReports) {
  // The run is stored and the lists are cleared before the lookup, so an unknown type also leaves
  // empty lists.
  StartRun(type, files, study, range, texts, dailyReports, customReports);
  if (dailyReports) dailyReports->AxleVolume = 0;
  for (const StepEntry& entry : kSteps) {
    if (entry.type != type) continue;
    // This is checked only after a row matched, so an unknown type with a null study still gives
    // kUnknownType.
    if (!study || !range) {
      Fail("Nothing to export.");
      return kFailed;
    }
    const int result = entry.step(*this);
    // A step that returns 0 but recorded a failure still makes the run kFailed.
    return (result != 0 || !failures_.empty()) ? kFailed : kOk;
  }
  return kUnknownType;
}

void Exports::StartRun(int32_t type, FilenameSelection* files, DeviceData* study, RangeSelection* range,
                       const ExportFields* texts, TAutomaticCounterReportsForm* dailyReports,
                       CustomReportsForm* customReports) {
  // When range is null, range_ keeps the previous run's copy, but run_.Range is null.
  if (range) range_ = *range;
  run_ = ExportRun{type, files, study, range ? &range_ : nullptr, texts, dailyReports, customReports};
  written_.clear();
  failures_.clear();
  warnings_.clear();
  claimed_.clear();
}

std::unique_ptr<ExportFile> Exports::CreateOutput(const std::string& path) {
  const size_t slash = path.rfind('/');
  // "dir/" gives slash 3 and size 4, so it is rejected. "a.csv" has no slash: npos + 1 wraps to 0,
  // which is not its size, so it passes.
  if (path.empty() || slash + 1 == path.size()) {
    Fail("An export file has no name.");
    return nullptr;
  }
  // The path is claimed before Create, so a path whose creation failed still cannot be reused in
  // this run.
  if (!claimed_.insert(path).second) {
    Fail("Two files of this export are named " + path + "; only the first was written.");
    return nullptr;
  }
  std::string error;
  std::unique_ptr<ExportFile> file = ExportFile::Create(path, &error);
  if (!file) Fail(error);
  return file;
}

bool Exports::FinishOutput(std::unique_ptr<ExportFile> file) {
  // A null file's failure was already recorded by CreateOutput.
  if (!file) return false;
  std::string error;
  if (!file->Commit(&error)) {
    Fail(error);
    return false;
  }
  written_.push_back(file->Path());
  return true;
}

void Exports::WriteFileEntries(
    const std::function<bool(ExportFile& file, int32_t dataType, int32_t fileLane)>& write) {
  FilenameSelection* files = run_.Files;
  if (!files) {
    Fail("The export has no file list.");
    return;
  }
  const uint32_t count = files->GetCount();
  // Entries are numbered from 1 through count inclusive.
  for (uint32_t i = 1; i <= count; ++i) {
    std::string path;
    int32_t dataType = 0, fileLane = 0;
    const int entry = files->GetFullPath(i, path, dataType, fileLane);
    // The bare name is fetched only to word the message; the loop goes on with the next entry.
    if (entry == FilenameSelection::kUnsafeName) {
      std::string name;
      files->GetFile(i, name, dataType, fileLane);
      Fail("The file name \"" + name + "\" cannot be used for an export file.");
      continue;
    }
    if (entry != FilenameSelection::kOk) {
      Fail("The export's file list ends early.");
      break;
    }
    std::unique_ptr<ExportFile> file = CreateOutput(path);
    if (!file) continue;
    // When write returns false, the file goes out of scope here without being committed.
    if (write(*file, dataType, fileLane)) FinishOutput(std::move(file));
  }
}

void Exports::Fail(std::string message) {
  failures_.push_back(std::move(message));
}

}  // namespace lwb
