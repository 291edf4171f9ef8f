// Steps that only prepare the daily report models and write no file.
#include "export/ExportSteps.h"
#include "export/Exports.h"
#include "reports/DailyReportsForm.h"

namespace lwb {
namespace {

void PrepareDailyModels(Exports& exports) {
  const ExportRun& run = exports.Run();
  if (!run.DailyReports) return;
  run.DailyReports->AxleVolume = 0;
  run.DailyReports->PrepareReportData(run.Study, run.Range);
}

}  // namespace

int ExportNYSDOT(Exports& exports) {
  PrepareDailyModels(exports);
  return Exports::kOk;
}

int ExportReservedType(Exports& exports) {
  PrepareDailyModels(exports);
  return Exports::kOk;
}

}  // namespace lwb
