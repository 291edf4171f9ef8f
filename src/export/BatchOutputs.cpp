#include "export/BatchOutputs.h"

#include <cstdlib>
#include <exception>
#include <iostream>

#include "export/Exports.h"
#include "export/RunExport.h"
#include "platform/Version.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "reports/PrintReports.h"

namespace lwb {

ExportEnvironment MakeExportEnvironment(LWBBase& base, TAutomaticCounterReportsForm* daily, CustomReportsForm* custom) {
  ExportEnvironment env;
  env.ExportRange = &base.exportRange;
  env.Settings = &base.preferences.ExportOptions;
  env.Dispatcher = dynamic_cast<Exports*>(base.Exports());
  env.DailyReports = daily;
  env.CustomReports = custom;
  env.CompanyName = base.preferences.CompanyName;
  return env;
}

ReportBatchOutputs::ReportBatchOutputs(LWBBase& base) : base_(base) {}
ReportBatchOutputs::~ReportBatchOutputs() = default;

void ReportBatchOutputs::CreateReportForms() {
  daily_ = std::make_unique<TAutomaticCounterReportsForm>();
  custom_ = std::make_unique<CustomReportsForm>();
}

void ReportBatchOutputs::DestroyReportForms() {
  daily_.reset();
  custom_.reset();
}

int ReportBatchOutputs::Export(DeviceData& study, FilenameSelection& files, const ExportFields& fields,
                               std::string* error) {
  if (!daily_) CreateReportForms();
  ExportEnvironment env = MakeExportEnvironment(base_, daily_.get(), custom_.get());
  Exports* dispatcher = env.Dispatcher;
  const int result = RunExport(study, &files, &fields, env);
  // What the window shows as notes after an export (a file left out, no data in the range) goes to
  // standard error, so that an export that wrote little or nothing never passes without a word.
  if (dispatcher)
    for (const std::string& w : dispatcher->Warnings()) std::cerr << "larkspur-workbook: export: " << w << std::endl;
  if (result != kRunExportOk && error) {
    std::string text;
    if (dispatcher)
      for (const std::string& f : dispatcher->Failures()) text += (text.empty() ? "" : "; ") + f;
    if (text.empty())
      text = result == kRunExportNoFile        ? "this export type writes no file."
             : result == kRunExportProgramFailed ? "the program after the export could not be started."
                                                 : "the export failed (code " + std::to_string(result) + ").";
    *error = text;
  }
  return result;
}

int ReportBatchOutputs::Print(DeviceData& study, std::string* error) {
  if (!daily_) CreateReportForms();
  daily_->Range = &base_.printRange;
  PrintSetup setup;
  setup.ReportsForm = daily_.get();
  setup.CustomForm = custom_.get();
  setup.PrintSelection = &base_.printRange;
  setup.ExportSelection = &base_.exportRange;
  setup.CompanyName = base_.preferences.CompanyName;
  setup.ExportFolder = base_.exportFolder;
  // The preview with its print dialog: a batch print waits for the user.
  return PrintReports(study, setup, /*preview=*/true, /*toPdf=*/false, error);
}

namespace {

// The window system a batch run may use. Only the print preview needs a display; everything else runs
// offscreen, so that a DISPLAY that cannot be reached (a closed remote session, a timer job) does not
// stop the run. The preview falls back to offscreen too, where it then ends with "no display".
void ChooseBatchPlatform(const std::vector<std::string>& args) {
  const char* chosen = std::getenv("QT_QPA_PLATFORM");
  if (chosen && *chosen) return;
  std::string value;
  const bool print = CommandLineParameters::FindSwitch(args, "P", value) && !value.empty();
  std::string platforms;
  if (print) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    if (wayland && *wayland) platforms += "wayland;";
    if (x11 && *x11) platforms += "xcb;";
  }
  platforms += "offscreen";
  setenv("QT_QPA_PLATFORM", platforms.c_str(), 1);
}

}  // namespace

int RunBatchProgram(const std::vector<std::string>& args) {
  try {
    ChooseBatchPlatform(args);
    LWBBase base;
    if (base.Startup(version::kText, version::kIsBeta, args) != kStartupOk) return kBatchNothingToDo;
    base.SetExports(std::make_unique<Exports>());
    ReportBatchOutputs outputs(base);
    base.SetBatchOutputs(&outputs);
    return base.RunBatch();
  } catch (const std::exception& e) {
    std::cerr << "larkspur-workbook: the batch run stopped: " << e.what() << std::endl;
  } catch (...) {
    std::cerr << "larkspur-workbook: the batch run stopped on an unexpected error." << std::endl;
  }
  return kBatchNothingToDo;
}

}  // namespace lwb
