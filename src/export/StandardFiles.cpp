// The "CSV, Standard" step: one CSV file per entry of the run's file list.
#include <memory>

#include "export/ExportFile.h"
#include "export/ExportSteps.h"
#include "export/Exports.h"
#include "export/KMXExport.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "study/RangeSelection.h"

namespace lwb {

// Sets up one KMXExport writer from the run and lets WriteFileEntries call the lambda once per
// file entry; the lambda's bool tells it whether the entry's table was written. Failures are
// reported through exports.Fail, so the step itself always returns kOk.
int ExportStandardFiles(Exports& exports) {
  const ExportRun& run = exports.Run();
  KMXExport writer;
  writer.Range = run.Range;
  writer.Study = run.Study;
  writer.Texts = run.Texts;
  writer.Files = run.Files;
  writer.DailyReports = run.DailyReports;
  writer.CustomReports = run.CustomReports;

  // The daily models are built once for every class, speed and volume file, and again after an axle
  // volume file (which builds the volume model for axles).
  bool dailyPrepared = false;
  // Sets the axle flag first, since PrepareReportData builds the volume model for axles or
  // vehicles according to it; does nothing without a daily reports form.
  auto prepareDaily = [&](bool axles) {
    if (!run.DailyReports) return;
    run.DailyReports->AxleVolume = axles ? 1 : 0;
    run.DailyReports->PrepareReportData(run.Study, run.Range);
  };

  exports.WriteFileEntries([&](ExportFile& file, int32_t dataType, int32_t fileLane) {
    const std::string& path = file.Path();
    const bool eventList = dataType == reportbit::kVehicleList || dataType == reportbit::kHoseHitList;
    // Event lists, axle volume and All-In-One entries do not use the shared daily models, so they
    // never trigger the preparation; the first other entry does.
    if (!eventList && dataType != reportbit::kAxleVolume && dataType != reportbit::kAllInOne &&
        !dailyPrepared) {
      prepareDaily(false);
      dailyPrepared = true;
    }
    writer.File = &file;
    writer.WriteUnitHeader(fileLane);
    int result = KMXExport::kWritten;
    switch (dataType) {
      case reportbit::kVolume:
        result = writer.WriteVolumeTable(fileLane, false);
        break;
      case reportbit::kAxleVolume:
        prepareDaily(true);
        result = writer.WriteVolumeTable(fileLane, true);
        // The models now hold axle volumes, so the next class, speed or volume entry rebuilds them
        // for vehicles.
        dailyPrepared = false;
        break;
      case reportbit::kClass:
        result = writer.WriteClassTable(fileLane);
        break;
      case reportbit::kSpeed:
        result = writer.WriteSpeedTable(fileLane);
        break;
      case reportbit::kVehicleList:
        // The event-list writers return no result, so these entries always count as written.
        writer.WriteVehicleTimestamps(fileLane);
        break;
      case reportbit::kHoseHitList:
        writer.WriteHoseTimestamps(fileLane);
        break;
      case reportbit::kAllInOne:
        if (run.CustomReports) run.CustomReports->PrepareData(run.Study, run.Range, true, true);
        result = writer.WriteAllInOneTable(fileLane);
        break;
      case reportbit::kGaps:
        result = writer.WriteGapList(fileLane);
        break;
      case reportbit::kWeeklyVolume:
        result = writer.WriteWeeklyTable(fileLane);
        break;
      case reportbit::kSpeedEnforcement:
        result = writer.WriteSpeedList(fileLane);
        break;
      default:
        exports.Fail(path + ": no table of data type " + std::to_string(dataType) + ".");
        // Any value other than kWritten makes the entry count as not written.
        result = -1;
        break;
    }
    writer.File = nullptr;
    // Other results that are not kWritten fail the entry without a message here.
    if (result == KMXExport::kNoDirection) {
      exports.Fail(path + ": the entry selects no lane for the All-In-One table.");
    } else if (result == KMXExport::kNoReportData) {
      exports.Fail(path + ": the report data for this table is not available.");
    }
    return result == KMXExport::kWritten;
  });
  return Exports::kOk;
}

}  // namespace lwb
