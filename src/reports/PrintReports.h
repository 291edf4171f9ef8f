// The print driver: a study and a range selection become one printed document. The study is processed
// again, the chosen daily reports (volume, classifications, speeds) and the weekly volume report are
// prepared in that fixed order and joined, and the document is shown in the preview, sent to the
// default printer or written as a PDF file.
//
// It lives in the reports library, above the study, as a function taking the study: the study library
// cannot know the reports. The application object, the export run and the batch run hand it the two
// report forms and their range selections through PrintSetup.
//
//   PrintSetup setup{&dailyForm, &customForm, &printSelection, &exportSelection};
//   setup.PdfFileName = firstOutputFile;          // export to PDF
//   int result = PrintReports(study, setup, /*preview=*/false, /*toPdf=*/true, &error);
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "reportengine/Document.h"
#include "reportengine/PreviewOptions.h"

namespace lwb {

namespace platform {
class UiServices;
}  // namespace platform

class CustomReportsForm;
class DeviceData;
class RangeSelection;
class TAutomaticCounterReportsForm;

// Results of PrintReports.
enum PrintResult : int {
  kPrintOk = 0,
  kPrintNoPages = 1,        // the selection produced no page: nothing shown, printed or written
  kPrintPdfNotWritten = 2,  // the PDF file could not be written (an older file at the path is kept)
  kPrintNoDisplay = 3,      // a preview was asked for where no display is available
  kPrintFailed = 4,         // the printer refused the document
};

// Where a finished document goes. The default (ReportEngineOutput) uses the report engine; tests and
// callers without a display may hand their own.
class PrintOutput {
 public:
  virtual ~PrintOutput() = default;
  // A display on which the modal preview can be shown.
  virtual bool HasDisplay() = 0;
  // The modal preview with printing through the print dialog; returns when the user closes it. The
  // options carry the folder its file dialogs start in and how to lay the report out on other paper.
  virtual bool Preview(const report::Document& document, const report::PreviewOptions& options,
                       std::string* error) = 0;
  // Straight to the default printer, without a dialog.
  virtual bool Print(const report::Document& document, std::string* error) = 0;
  virtual bool WritePdf(const report::Document& document, const std::string& path, std::string* error) = 0;
};

// The report engine's outputs.
std::unique_ptr<PrintOutput> ReportEngineOutput();

struct PrintSetup {
  TAutomaticCounterReportsForm* ReportsForm = nullptr;  // the daily reports form
  CustomReportsForm* CustomForm = nullptr;              // the weekly and custom reports form
  const RangeSelection* PrintSelection = nullptr;       // used for the preview and the printer
  const RangeSelection* ExportSelection = nullptr;      // used when writing PDF
  std::string PdfFileName;                              // where a PDF goes (the export's first file)
  std::string CompanyName;                              // the organisation name of every report header
  std::string ExportFolder;                             // where the preview's Save and Load start
  std::optional<report::PageSetup> Paper;               // every report on this paper; none: their own
  platform::UiServices* Ui = nullptr;                   // the cursor is reset before output; may be null
  PrintOutput* Output = nullptr;                        // null: the report engine's outputs
};

// Processes the study, prepares the selection's reports and hands the joined document to its output:
// the PDF file when toPdf, else the preview when preview, else the default printer. Returns a
// PrintResult; *error (when given) receives a message for every result but kPrintOk.
int PrintReports(DeviceData& study, PrintSetup& setup, bool preview, bool toPdf, std::string* error = nullptr);

// Steps before the output: processes the study and appends the selection's reports to `combined`
// (volume, class and speed pages, then the weekly pages). Returns the number of pages appended.
int PrepareCombinedReport(DeviceData& study, PrintSetup& setup, bool toPdf, report::Document& combined);

}  // namespace lwb
