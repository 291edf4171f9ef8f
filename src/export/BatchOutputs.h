// The batch run's print and export steps over the report forms, the print driver and the export run,
// and the start of a batch run from the command line.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/LWBBase.h"
#include "export/RunExport.h"

namespace lwb {

class TAutomaticCounterReportsForm;
class CustomReportsForm;

class ReportBatchOutputs : public BatchOutputs {
 public:
  // `base` keeps the export dispatcher, the ranges and the preferences the steps use.
  explicit ReportBatchOutputs(LWBBase& base);
  ~ReportBatchOutputs() override;

  void CreateReportForms() override;
  void DestroyReportForms() override;
  int Export(DeviceData& study, FilenameSelection& files, const ExportFields& fields, std::string* error) override;
  int Print(DeviceData& study, std::string* error) override;

 private:
  LWBBase& base_;
  std::unique_ptr<TAutomaticCounterReportsForm> daily_;
  std::unique_ptr<CustomReportsForm> custom_;
};

// The export run's environment over the application object: its export range, export settings and
// dispatcher, with the two report forms. The batch run and the main window's Export both use it.
ExportEnvironment MakeExportEnvironment(LWBBase& base, TAutomaticCounterReportsForm* daily, CustomReportsForm* custom);

// A whole batch run: the application object started with `args` (program path first), the export
// dispatcher and these outputs handed to it, the run, and its exit code. Anything that stops the run
// unexpectedly is reported on standard error and ends with code 1, never 0.
int RunBatchProgram(const std::vector<std::string>& args);

}  // namespace lwb
