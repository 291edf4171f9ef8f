/*
 * Builds one combined report document from a study and its range selection, then sends it to a PDF
 * file, the print preview or the printer. PrepareCombinedReport configures the daily reports form
 * and the custom form from the PrintSetup, processes the study, and appends the daily volume,
 * class and speed reports and then the weekly volume report. PrintReports hands the document to a
 * PrintOutput, by default EngineOutput, which wraps the report engine's preview, print and PDF
 * calls. The preview can rebuild the document on other paper through the same
 * PrepareCombinedReport path.
 */
#include "reports/PrintReports.h"

#include <algorithm>

#include "platform/UiServices.h"
#include "reportengine/Application.h"
#include "reportengine/Preview.h"
#include "reportengine/Print.h"
#include "reportengine/Render.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportLayouts.h"
#include "reports/DailyReportsForm.h"
#include "reports/WeeklyReportLayout.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"

namespace lwb {

namespace {

class EngineOutput : public PrintOutput {
 public:
  // Reports the result of report::EnsureApplication, which PrintReports checks before opening the
  // preview.
  bool HasDisplay() override { return report::EnsureApplication(); }
  bool Preview(const report::Document& document, const report::PreviewOptions& options,
               std::string* /*error*/) override {
    report::ShowPreview(document, nullptr, QString(), options);  // printing from there goes through the print dialog
    return true;
  }
  bool Print(const report::Document& document, std::string* error) override {
    QString message;
    const report::PrintResult result = report::PrintDocument(document, report::PrintOptions{}, &message);
    if (result == report::PrintResult::Printed) return true;
    // The engine's message is used first; without one, a fallback text tells a missing printer
    // apart from any other failure.
    if (error) {
      *error = message.toStdString();
      if (error->empty())
        *error = result == report::PrintResult::NoPrinter ? "No printer is available." : "The document could not be printed.";
    }
    return false;
  }
  bool WritePdf(const report::Document& document, const std::string& path, std::string* error) override {
    QString message;
    if (report::WritePdf(document, QString::fromStdString(path), &message)) return true;
    if (error) *error = message.toStdString();
    return false;
  }
};

// Loops over the entries stay within 0..kMaxListEntries whatever NumEntries holds.
int EntryCount(const RangeSelection& range) { return std::clamp<int32_t>(range.NumEntries, 0, kMaxListEntries); }

bool HasEntryType(const RangeSelection& range, int32_t type) {
  for (int i = 0; i < EntryCount(range); ++i)
    if (range.EntryType[i] == type) return true;
  return false;
}

bool OnlyWeekly(const RangeSelection& range) {
  // An empty selection is not treated as weekly-only and goes down the daily path.
  if (EntryCount(range) == 0) return false;
  for (int i = 0; i < EntryCount(range); ++i)
    if (range.EntryType[i] != kReportWeeklyVolume) return false;
  return true;
}

// A model without a ticked sub-column would add no page, so its report is skipped.
bool AnySubColumn(const ReportData& model) {
  for (int i = 0; i < kSubColumns; ++i)
    if (model.SubColumnUsed[i]) return true;
  return false;
}

int AppendWeekly(DeviceData& study, PrintSetup& setup, const RangeSelection& range, report::Document& combined) {
  // Without the custom form no weekly report is built and 0 pages are added.
  if (!setup.CustomForm) return 0;
  CustomReportsForm& form = *setup.CustomForm;
  // The AADT factor is 0 unless the selection asks to show AADT.
  form.Model.AADTFactor = range.ShowAADT ? range.AADTFactor : 0.0f;
  form.PrepareData(&study, &range, false, false);
  return PrepareWeeklyVolumeReport(form, combined, setup.Paper ? &*setup.Paper : nullptr);
}

}  // namespace

std::unique_ptr<PrintOutput> ReportEngineOutput() { return std::make_unique<EngineOutput>(); }

int PrepareCombinedReport(DeviceData& study, PrintSetup& setup, bool toPdf, report::Document& combined) {
  // PDF export and printing keep separate selections in the setup; without the one for this mode
  // nothing is added.
  const RangeSelection* selection = toPdf ? setup.ExportSelection : setup.PrintSelection;
  if (!selection) return 0;
  const RangeSelection& range = *selection;
  TAutomaticCounterReportsForm* daily = setup.ReportsForm;
  if (daily) daily->CompanyName = setup.CompanyName;
  if (setup.CustomForm) setup.CustomForm->CompanyName = setup.CompanyName;
  if (daily) {
    daily->Continuous = 0;
    // The form's Interval must match the selection before PrepareReportData copies it into the
    // models.
    daily->Interval = range.Interval;
  }

  study.ProcessData(false, nullptr);
  report::EnsureApplication();  // layouts measure text with the real fonts

  // Pages are counted against the document's size before appending, so a document that already
  // holds pages yields only what this call added.
  const int before = combined.PageCount();
  if (OnlyWeekly(range)) {
    AppendWeekly(study, setup, range, combined);
  } else {
    if (daily) {
      // Printed reports never run continuous and always count vehicles, not axles.
      daily->AxleVolume = 0;
      daily->Continuous = 0;
      daily->Study = &study;
      daily->Range = &range;
      daily->PrepareReportData(&study, &range);
      const report::PageSetup* paper = setup.Paper ? &*setup.Paper : nullptr;
      // Each daily report is added only when its model has a ticked sub-column, in the fixed order
      // volume, class, speed; the weekly report follows when any entry asks for it.
      if (AnySubColumn(daily->VolumeData)) PrepareVolumeReport(*daily, combined, paper);
      if (AnySubColumn(daily->ClassData)) PrepareClassReport(*daily, combined, paper);
      if (AnySubColumn(daily->SpeedData)) PrepareSpeedReport(*daily, combined, paper);
    }
    if (HasEntryType(range, kReportWeeklyVolume)) AppendWeekly(study, setup, range, combined);
  }
  return combined.PageCount() - before;
}

int PrintReports(DeviceData& study, PrintSetup& setup, bool preview, bool toPdf, std::string* error) {
  std::unique_ptr<PrintOutput> ownOutput;
  PrintOutput* output = setup.Output;
  if (!output) {
    ownOutput = ReportEngineOutput();
    output = ownOutput.get();
  }
  // Stores the message when the caller asked for one and passes the code through.
  auto fail = [error](int code, const std::string& message) {
    if (error) *error = message;
    return code;
  };

  report::Document combined;
  combined.title = QStringLiteral("Larkspur Workbook");
  // Zero appended pages is an error in every mode, reported before any output is used.
  if (PrepareCombinedReport(study, setup, toPdf, combined) == 0)
    return fail(kPrintNoPages, "The selected reports have no page to print.");

  std::string message;
  if (toPdf) {
    if (setup.PdfFileName.empty()) return fail(kPrintPdfNotWritten, "No file name was given for the PDF file.");
    if (!output->WritePdf(combined, setup.PdfFileName, &message))
      return fail(kPrintPdfNotWritten, "The PDF file " + setup.PdfFileName + " could not be written" +
                                           (message.empty() ? std::string(".") : ": " + message));
    return kPrintOk;
  }
  // The wait cursor is cleared before previewing or printing; the PDF path returns before this.
  if (setup.Ui) setup.Ui->SetWaitCursor(false);
  if (preview) {
    if (!output->HasDisplay())
      return fail(kPrintNoDisplay, "The print preview needs a display; none is available.");
    report::PreviewOptions options;
    options.folder = QString::fromStdString(setup.ExportFolder);
    // Page setup in the preview prepares the reports again on the chosen paper, from the same study
    // and selection.
    options.relayout = [&study, &setup](const report::PageSetup& paper, report::Document& out) {
      // Each relayout works on a copy of the setup with the chosen paper, so the caller's setup
      // keeps its own paper; the result is true only when at least one page was produced.
      PrintSetup again = setup;
      again.Paper = paper;
      out.title = QStringLiteral("Larkspur Workbook");
      return PrepareCombinedReport(study, again, /*toPdf=*/false, out) > 0;
    };
    if (!output->Preview(combined, options, &message)) return fail(kPrintFailed, message);
    return kPrintOk;
  }
  // An empty message from the output is replaced by a generic text.
  if (!output->Print(combined, &message))
    return fail(kPrintFailed, message.empty() ? std::string("The document could not be printed.") : message);
  return kPrintOk;
}

}  // namespace lwb
