// One export run of a study: the export type of the application's export range decides whether the
// print driver writes a PDF or the dispatcher writes the files; afterwards the program that the
// preferences name may be started, once or once per written file.
//
// The study library sits below the exports, so the run is a free function over the study rather than
// a member of it; the application object reaches it through the interface that start-up hands it.
#pragma once

#include <functional>
#include <string>

#include "export/ProgramAfterExport.h"

namespace lwb {

class DeviceData;
class Exports;
class ExportSettings;
class FilenameSelection;
class RangeSelection;
class TAutomaticCounterReportsForm;
class CustomReportsForm;
struct ExportFields;

// The application's objects an export run works with; all borrowed.
struct ExportEnvironment {
  RangeSelection* ExportRange = nullptr;     // the application's export range selection
  const ExportSettings* Settings = nullptr;  // the preferences' export settings (program after export)
  Exports* Dispatcher = nullptr;
  TAutomaticCounterReportsForm* DailyReports = nullptr;
  CustomReportsForm* CustomReports = nullptr;
  std::string CompanyName;  // the preferences' organisation name, for the PDF's report headers
  // Writes the chosen reports of the export range as one PDF file: 0 when written, else a failure
  // code with a message in *error. Empty: the print driver of the reports (PrintReports).
  std::function<int(DeviceData& study, const std::string& pdfPath, std::string* error)> PrintPdf;
  // Starts the program after the export; empty: started directly (platform::StartProgram).
  ProgramStarter StartProgram;
};

// Results of RunExport.
inline constexpr int kRunExportOk = 0;
inline constexpr int kRunExportFailed = 1;           // a file or step failed (Exports::Failures says which)
inline constexpr int kRunExportNoFile = -10;         // PDF without a file entry, or an unknown export type
inline constexpr int kRunExportProgramFailed = 100;  // the program after the export could not be started

// Runs the export of `study` over the export range. `files` holds the output folder and the file
// entries, `texts` the header texts (may be null: all empty). Returns one of the results above, or the
// print driver's own failure code for a PDF that was not written (PrintResult). The dispatcher's
// WrittenFiles and Failures describe the run afterwards, the PDF included.
int RunExport(DeviceData& study, FilenameSelection* files, const ExportFields* texts, ExportEnvironment& env);

}  // namespace lwb
