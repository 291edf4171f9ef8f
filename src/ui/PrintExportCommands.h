// The main window's Print Reports and Export Data: the range dialog, then the report preview or the
// output files (a save dialog, the save-multiple-files dialog or a folder, by export type) and the
// export run. Every dialog runs through DesktopDialogs, so that tests never wait on a modal dialog.
#pragma once

#include <string>

#include "ui/StudyFileCommands.h"

class QDialog;

namespace lwb {

class CustomReportsForm;
class LWBBase;
class PrintOutput;
class TAutomaticCounterReportsForm;
class TRangeSelectionForm;
class TSaveMultipleFilesForm;
namespace platform {
class UiServices;
}

// The forms the commands use (owned by the program's form set).
struct PrintExportForms {
  TRangeSelectionForm* RangeSelection = nullptr;
  TSaveMultipleFilesForm* SaveMultipleFiles = nullptr;
  TAutomaticCounterReportsForm* DailyReports = nullptr;
  CustomReportsForm* CustomReports = nullptr;
};

class PrintExportCommands {
 public:
  PrintExportCommands(LWBBase& base, platform::UiServices& ui, DesktopDialogs& dialogs, PrintExportForms forms,
                      PrintOutput* output = nullptr);

  // FrameDataOverview1ButtonPrintClick / PrintReports1.
  void PrintClick();
  // FrameDataOverview1ButtonExportClick / ExportData1.
  void ExportClick();

  // Where printed reports go (not owned); null: the report engine's preview.
  void SetOutput(PrintOutput* output) { output_ = output; }

 private:
  bool Ask(const std::string& text, const std::string& caption);
  bool RunDialog(QDialog& dialog);  // true for OK

  LWBBase& base_;
  platform::UiServices& ui_;
  DesktopDialogs& dialogs_;
  PrintExportForms forms_;
  PrintOutput* output_;
};

// The type name of a WSDOT file of that data type ("Class" for 4); empty for an unknown type.
std::string WsdotTypeName(int32_t dataType);

}  // namespace lwb
