// The main window's Print Reports and Export Data: the range dialog, then the report preview or the
// output files (a save dialog, the save-multiple-files dialog or a folder, by export type) and the
// export run. Dialogs run through replaceable runners so that tests never wait on a modal dialog.
#pragma once

#include <functional>
#include <string>

#include "ui/StudyFileCommands.h"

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

struct PrintExportRunners {
  // Modal showings; true for OK. Defaults: exec() of the dialog.
  std::function<bool(TRangeSelectionForm&)> RangeDialog;
  std::function<bool(TSaveMultipleFilesForm&)> SaveMultipleFiles;
  // The save dialog; empty when cancelled.
  std::function<std::string(const FileChoice&)> ChooseSaveFile;
  // The folder dialog (caption, prompt, start folder); empty when cancelled.
  std::function<std::string(const std::string&, const std::string&, const std::string&)> ChooseFolder;
  // Where printed reports go; null: the report engine's preview.
  PrintOutput* Output = nullptr;
};

class PrintExportCommands {
 public:
  PrintExportCommands(LWBBase& base, platform::UiServices& ui, PrintExportForms forms, PrintExportRunners runners);

  // FrameDataOverview1ButtonPrintClick / PrintReports1.
  void PrintClick();
  // FrameDataOverview1ButtonExportClick / ExportData1.
  void ExportClick();

  PrintExportRunners& Runners() { return runners_; }

 private:
  bool Ask(const std::string& text, const std::string& caption);

  LWBBase& base_;
  platform::UiServices& ui_;
  PrintExportForms forms_;
  PrintExportRunners runners_;
};

// The type name of a WSDOT file of that data type ("Class" for 4); empty for an unknown type.
std::string WsdotTypeName(int32_t dataType);

}  // namespace lwb
