#include "export/RunExport.h"

#include "export/CsvText.h"
#include "export/Exports.h"
#include "platform/Text.h"
#include "reports/DailyReportsForm.h"
#include "reports/PrintReports.h"
#include "study/DeviceData.h"
#include "study/ExportFields.h"
#include "study/RangeSelection.h"

namespace lwb {
namespace {

ProgramPlaceholders PlaceholderValues(const DeviceData& study, const FilenameSelection* files) {
  using platform::Cp1252ToUtf8;
  ProgramPlaceholders v;
  v.Comments = Cp1252ToUtf8(csv::FieldText(study.Settings.Comments, 127));
  v.UnitId = Cp1252ToUtf8(csv::FieldText(study.Header.UnitId, sizeof study.Header.UnitId));
  v.Location = Cp1252ToUtf8(csv::FieldText(study.Settings.Location, 127));
  v.Folder = files ? files->GetFolder() : std::string();
  v.Serial = Cp1252ToUtf8(csv::FieldText(study.Header.SerialNumber, sizeof study.Header.SerialNumber));
  return v;
}

// Starts the program once with `file` as the %F value; true when it started.
bool StartProgramOnce(const DeviceData& study, const FilenameSelection* files, const std::string& file,
                      const ExportEnvironment& env) {
  ProgramPlaceholders values = PlaceholderValues(study, files);
  values.File = file;
  return RunProgramAfterExport(platform::Cp1252ToUtf8(env.Settings->ProgramToRun),
                               platform::Cp1252ToUtf8(env.Settings->ProgramParameters), values,
                               env.StartProgram) == 0;
}

bool RangeHasEventList(const RangeSelection& range) {
  for (int32_t i = 0; i < range.NumEntries && i < kMaxListEntries; ++i) {
    const int32_t type = range.EntryType[static_cast<size_t>(i)];
    if (type == reportbit::kVehicleList || type == reportbit::kHoseHitList) return true;
  }
  return false;
}

}  // namespace

int RunExport(DeviceData& study, FilenameSelection* files, const ExportFields* texts,
              ExportEnvironment& env) {
  if (!env.ExportRange) return kRunExportNoFile;
  const ExportFields emptyTexts;
  if (!texts) texts = &emptyTexts;
  const bool runProgram = env.Settings && env.Settings->RunProgramAfterExport;
  const int32_t type = env.ExportRange->ExportType;
  int result = kRunExportOk;
  bool programFailed = false;

  // The exported tables carry dates in their row labels and skip rows without data.
  if (env.DailyReports) {
    env.DailyReports->Continuous = 1;
    env.DailyReports->Interval = env.ExportRange->Interval;
  }

  if (type == kExportPdf) {
    if (env.DailyReports) env.DailyReports->Continuous = 0;
    // The lists describe this run from here on, also when it ends at once.
    if (env.Dispatcher)
      env.Dispatcher->StartRun(type, files, &study, env.ExportRange, texts, env.DailyReports,
                               env.CustomReports);
    std::string path;
    int32_t dataType = 0, lanes = 0;
    if (!files || files->GetFullPath(1, path, dataType, lanes) != FilenameSelection::kOk) {
      if (env.Dispatcher) env.Dispatcher->Fail("The PDF export has no usable file name; nothing was written.");
      return kRunExportNoFile;
    }
    std::string error;
    if (env.PrintPdf) {
      result = env.PrintPdf(study, path, &error);
    } else {
      PrintSetup setup;
      setup.ReportsForm = env.DailyReports;
      setup.CustomForm = env.CustomReports;
      setup.ExportSelection = env.ExportRange;
      setup.PdfFileName = path;
      setup.CompanyName = env.CompanyName;
      result = (env.DailyReports && env.CustomReports) ? PrintReports(study, setup, false, true, &error)
                                                       : kRunExportFailed;
      if (result == kRunExportFailed && error.empty()) error = "The report forms are missing.";
    }
    if (env.Dispatcher) {
      if (result == 0)
        env.Dispatcher->AddWrittenFile(path);
      else
        env.Dispatcher->Fail(path + ": " + (error.empty() ? "the PDF file was not written." : error));
    }
    // Only a PDF written by this run goes to the program (an older file of the name outlives a failure).
    if (runProgram && result == 0 && !StartProgramOnce(study, files, path, env)) programFailed = true;
  } else {
    // The WSDOT files begin on the interval grid at or after the study start. The shift works on a copy,
    // so the user's export range stays as chosen for the next run.
    RangeSelection range = *env.ExportRange;
    if (type == kExportWsdot) {
      const KMDateTime studyStart = DeviceDateToDateTime(study.Status.StudyStart);
      if (range.Start < studyStart && range.Interval > 0)
        range.Start = studyStart.RoundUpToMinutes(static_cast<uint64_t>(range.Interval));
    }
    if (!env.Dispatcher) {
      result = kRunExportFailed;
    } else {
      if (env.Settings) env.Dispatcher->GeocountsVendorKey = env.Settings->GeocountsVendorKey;
      const int dispatched =
          env.Dispatcher->ExportData(type, files, &study, &range, texts, env.DailyReports, env.CustomReports);
      result = dispatched == Exports::kOk            ? kRunExportOk
               : dispatched == Exports::kUnknownType ? kRunExportNoFile
                                                     : kRunExportFailed;
    }
    // The event-list writers leave the study's day lists holding their last day; one full run puts the
    // study back as it was.
    if (RangeHasEventList(range)) study.ProcessData(false);
    if (runProgram) {
      if (env.Settings->RunProgramAfterEachFile) {
        if (env.Dispatcher) {
          for (const std::string& path : env.Dispatcher->WrittenFiles())
            if (!StartProgramOnce(study, files, path, env)) programFailed = true;
        }
      } else if (!StartProgramOnce(study, files, std::string(), env)) {
        programFailed = true;
      }
    }
  }
  return programFailed ? kRunExportProgramFailed : result;
}

}  // namespace lwb
