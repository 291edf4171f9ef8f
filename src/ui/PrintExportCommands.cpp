/*
 * Runs the Print and Export commands on the current study. Both show the shared range-selection
 * dialog, which fills base_.printRange or base_.exportRange. Print then checks that the selection
 * is not empty and how many pages it may take, and hands a PrintSetup to PrintReports. Export
 * chooses where its output goes (one saved file, a set of files, or a folder) by export type,
 * collects that in a FilenameSelection and passes it to RunExport. The chosen export folder is
 * kept in base_.exportFolder for the next command.
 */
#include "ui/PrintExportCommands.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <filesystem>
#include <system_error>

#include "device/LWBBase.h"
#include "dialogs/RangeSelectionForm.h"
#include "dialogs/SaveMultipleFilesForm.h"
#include "export/BatchOutputs.h"
#include "export/Exports.h"
#include "export/RunExport.h"
#include "platform/Text.h"
#include "platform/UiServices.h"
#include "reports/DailyReportsForm.h"
#include "reports/PrintReports.h"
#include "study/ExportFields.h"
#include "study/KmxHelperFunctions.h"

namespace lwb {

namespace fs = std::filesystem;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

namespace {

// Estimates above this count ask before printing: 21 pages asks first, while 20 prints straight
// away.
constexpr int kPageWarningLimit = 20;

// The error_code form returns false instead of throwing when the path cannot be examined.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Newlines go only between lines: {"a", "b"} gives "a\nb", and an empty list gives an empty
// string.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
  return text;
}

}  // namespace

// Gives the type name used in the single-file save filter for WSDOT exports; an unknown type gives
// an empty name.
std::string WsdotTypeName(int32_t dataType) {
  switch (dataType) {
    case reportbit::kVolume: return "Volume";
    case reportbit::kAxleVolume: return "Axle Volume";
    case reportbit::kClass: return "Class";
    case reportbit::kSpeed: return "Speed";
    case reportbit::kVehicleList: return "Vehicle List";
    case reportbit::kHoseHitList: return "Hose Hit List";
    case reportbit::kAllInOne: return "All-In-One";
    case reportbit::kGaps: return "Gap";
    case reportbit::kWeeklyVolume: return "Weekly";
    case reportbit::kSpeedEnforcement: return "Speed Enforcement";
    default: return "";
  }
}

PrintExportCommands::PrintExportCommands(LWBBase& base, platform::UiServices& ui, DesktopDialogs& dialogs,
                                         PrintExportForms forms, PrintOutput* output)
    : base_(base), ui_(ui), dialogs_(dialogs), forms_(forms), output_(output) {}

// True only when the dialog ends accepted; ending it any other way counts as cancel.
bool PrintExportCommands::RunDialog(QDialog& dialog) { return dialogs_.RunModal(dialog) == QDialog::Accepted; }

// A Yes/No question; only Yes gives true.
bool PrintExportCommands::Ask(const std::string& text, const std::string& caption) {
  return ui_.ShowMessage(text, caption, MessageButtons::YesNo, MessageIcon::Question) == MessageResult::Yes;
}

void PrintExportCommands::PrintClick() {
  DeviceData* study = base_.currentStudy;
  if (!study) return;
  TRangeSelectionForm& range = *forms_.RangeSelection;
  range.AdvPanelSelection->setTitle("Report Selection");
  range.LabelNote1->setText("Only data between the start and stop times will be printed.");
  // false and nullptr: the print selection has no export fields, unlike the call in ExportClick.
  range.Setup(study, &base_.printRange, false, nullptr);
  if (!RunDialog(range)) return;

  ui_.SetWaitCursor(true);
  TAutomaticCounterReportsForm& daily = *forms_.DailyReports;
  daily.Range = &base_.printRange;
  // The selection is checked after the dialog. With no entries, the wait cursor is dropped before
  // the message is shown.
  if (base_.printRange.NumEntries <= 0) {
    ui_.SetWaitCursor(false);
    ui_.ShowMessage("No reports were selected!  Nothing will be printed.", "No reports selected");
    return;
  }
  daily.Interval = base_.printRange.Interval;
  // The estimate is asked for one more than the study's lane count and uses the interval set just
  // above.
  const int32_t pages = daily.EstimatePageCount(study->Layout.LaneCount + 1);
  if (pages > kPageWarningLimit) {
    ui_.SetWaitCursor(false);
    const std::string text =
        "WARNING:\r\nDue to the report(s) selected, the date/time range, and the interval used your report may be "
        "rather large.\r\n\r\nApproximate length: " +
        std::to_string(pages) +
        " PAGES\r\n\r\nIt may take a considerable amount of time to generate these reports.  Are you sure you "
        "would like to continue?";
    // Any answer other than Yes ends the command, with the normal cursor already restored.
    if (ui_.ShowMessage(text, "WARNING: Large report, continue?", MessageButtons::YesNo, MessageIcon::Warning) !=
        MessageResult::Yes)
      return;
    ui_.SetWaitCursor(true);
  }
  PrintSetup setup;
  setup.ReportsForm = &daily;
  setup.CustomForm = forms_.CustomReports;
  setup.PrintSelection = &base_.printRange;
  setup.ExportSelection = &base_.exportRange;
  setup.CompanyName = base_.preferences.CompanyName;
  setup.ExportFolder = base_.exportFolder;
  setup.Ui = &ui_;
  setup.Output = output_;
  std::string error;
  // Runs as a preview, not as a PDF. Any result other than kPrintOk shows the error text
  // PrintReports gave, or a general text when it left that empty.
  const int result = PrintReports(*study, setup, /*preview=*/true, /*toPdf=*/false, &error);
  ui_.SetWaitCursor(false);
  if (result != kPrintOk)
    ui_.ShowMessage(error.empty() ? "The reports could not be printed." : error, "Error: Could not print reports!",
                    MessageButtons::Ok, MessageIcon::Error);
}

void PrintExportCommands::ExportClick() {
  DeviceData* study = base_.currentStudy;
  if (!study) return;
  // A study with no minute bins stops before the range dialog is shown.
  if (study->MinuteBins.Size() == 0) {
    ui_.ShowMessage(
        "It appears this unit has no data!\r\nPlease reset the unit and try collecting data before you export.",
        "Unit has no data!", MessageButtons::Ok, MessageIcon::Warning);
    return;
  }
  ExportFields fields;
  TRangeSelectionForm& range = *forms_.RangeSelection;
  range.AdvPanelSelection->setTitle("Export Selection");
  range.LabelNote1->setText("Only data between the start and stop times will be exported.");
  range.EditLocation->setText(QString::fromStdString(platform::Cp1252ToUtf8(study->Settings.Location)));
  // The serial number is a fixed-size byte field, turned into text using its declared size.
  range.EditIDNumber->setText(QString::fromStdString(BytesToText(study->Header.SerialNumber, sizeof study->Header.SerialNumber)));
  // The dialog also receives fields, whose StationNumber later chooses between the two Geocounts
  // paths.
  range.Setup(study, &base_.exportRange, true, &fields);
  if (!RunDialog(range)) return;

  // The export interval is copied into the reports form, which the export environment below is
  // built from.
  forms_.DailyReports->Interval = base_.exportRange.Interval;
  const auto type = static_cast<ExportType>(base_.exportRange.ExportType);
  FilenameSelection files;

  // One file through the save dialog; false when the command ends.
  auto saveOne = [&](const std::string& suffix, const std::string& filter, int32_t dataType, int32_t lanes) {
    FileChoice choice;
    choice.Filter = filter;
    choice.DefaultSuffix = suffix;
    choice.StartFolder = base_.exportFolder;
    choice.Title = "Export Data As...";
    const std::string path = dialogs_.ChooseSaveFile(choice);
    if (path.empty()) return false;
    const std::string folder = FolderOfFile(path);
    files.SetFolder(folder);
    base_.exportFolder = folder;
    if (Exists(path) &&
        !Ask("A file already exists with that name!  Would you like to overwrite it?", "Overwrite file?"))
      return false;
    files.AddFile(fs::path(path).filename().string(), dataType, lanes);
    return true;
  };
  // Takes the type and lanes of the first selected entry, or 0 and 0 when nothing is selected.
  auto rangeEntry = [&](int32_t& dataType, int32_t& lanes) {
    dataType = base_.exportRange.NumEntries > 0 ? base_.exportRange.EntryType[0] : 0;
    lanes = base_.exportRange.NumEntries > 0 ? base_.exportRange.EntryLanes[0] : 0;
  };
  // Several files through the save-multiple-files dialog; false when the command ends.
  auto saveMany = [&](bool csv, const std::string& help) {
    TSaveMultipleFilesForm& form = *forms_.SaveMultipleFiles;
    form.LastExportFolder = base_.exportFolder;
    form.LabelHelp->setText(QString::fromStdString(help));
    if (!RunDialog(form)) return false;
    base_.exportFolder = form.LastExportFolder;
    const std::vector<std::string> names = form.FileNames();
    const auto& rows = form.FileRows();
    std::vector<std::string> fileNames;
    bool anyExists = false;
    for (size_t i = 0; i < rows.size() && i < names.size(); ++i) {
      fileNames.push_back(names[i] + "." + savefiles::FileExtension(rows[i].DataType, csv));
      anyExists = anyExists || Exists((fs::path(form.ChosenFolder) / fileNames.back()).string());
    }
    if (anyExists &&
        !Ask("One or more of these files already exist!  Would you like to overwrite them?", "Overwrite files?"))
      return false;
    files.SetFolder(form.ChosenFolder);
    // fileNames never has more entries than rows, so rows[i] stays in range.
    for (size_t i = 0; i < fileNames.size(); ++i) files.AddFile(fileNames[i], rows[i].DataType, rows[i].FileLane);
    return true;
  };
  // The folder stored is the one FilenameSelection reports back after SetFolder, not the raw
  // answer from the dialog.
  auto chooseFolder = [&] {
    const std::string folder = dialogs_.ChooseFolder(
        "Select export folder", "Please select the folder where you would like your files to be exported.",
        base_.exportFolder);
    if (folder.empty()) return false;
    files.SetFolder(folder);
    base_.exportFolder = files.GetFolder();
    return true;
  };

  bool go = false;
  switch (type) {
    case kExportCsv:
    case kExportWsdot: {
      const bool csv = type == kExportCsv;
      // The grid's row count chooses the path: 1 row saves one file, more rows use the
      // multiple-files dialog, and 0 leaves go false, so nothing is exported.
      const int rows = forms_.SaveMultipleFiles->FillFilenameGrid(study, &base_.exportRange, csv);
      if (rows == 1) {
        const savefiles::FileRow row = forms_.SaveMultipleFiles->FileRows()[0];
        const std::string ext = savefiles::FileExtension(row.DataType, csv);
        // CSV always filters *.csv. WSDOT builds the filter from the type name and the extension,
        // so a Volume row gives "Volume File (*.<ext>)|*.<ext>".
        const std::string filter = csv ? "Comma Separated Values (*.csv)|*.csv"
                                       : WsdotTypeName(row.DataType) + " File (*." + ext + ")|*." + ext;
        go = saveOne(ext, filter, row.DataType, row.FileLane);
      } else if (rows > 1) {
        go = saveMany(csv, csv ? "The filenames on the left will automatically get a \".csv\" extension appended "
                                 "to them."
                               : "The filenames on the left will automatically get a \".vol\",\".cls\", or "
                                 "\".spd\" extension appended to them depending on the type of data.");
      }
      break;
    }
    case kExportPdf: {
      int32_t dataType, lanes;
      rangeEntry(dataType, lanes);
      go = saveOne("pdf", "PDF Files (*.pdf)|*.pdf", dataType, lanes);
      break;
    }
    case kExportGeocounts:
      // Without a station number, Geocounts writes one named .txt file; with one, it needs only a
      // folder.
      if (fields.StationNumber.empty()) {
        int32_t dataType, lanes;
        rangeEntry(dataType, lanes);
        go = saveOne("txt", "TXT Files (*.txt)|*.txt", dataType, lanes);
      } else {
        go = chooseFolder();
      }
      break;
    // These types need only a folder; their file names are not chosen here.
    case kExportPrn:
    case kExportConnDot:
    case kExportFdot:
    case kExportHdot:
    case kExportIndot:
    case kExportNysdot:
    case kExportReserved:
      go = chooseFolder();
      break;
    // Any other type sets no destination, so the command ends without a message.
    default:
      break;
  }
  if (!go) return;

  ExportEnvironment env = MakeExportEnvironment(base_, forms_.DailyReports, forms_.CustomReports);
  // Only a PDF export runs without the wait cursor.
  if (type != kExportPdf) ui_.SetWaitCursor(true);
  const int result = RunExport(*study, &files, &fields, env);
  if (type != kExportPdf) ui_.SetWaitCursor(false);

  // A failure to call the external program has its own message. Other failures list the
  // dispatcher's failure lines, or a general text chosen by the result code.
  if (result == kRunExportProgramFailed) {
    ui_.ShowMessage(
        "An error occurred while trying to call the external program that is set in Preferences.\r\n\r\nMake sure "
        "the program and it's full path is properly specified and that you have proper access to it.",
        "Error calling external program!");
  } else if (result != kRunExportOk) {
    std::string reasons = env.Dispatcher ? Joined(env.Dispatcher->Failures()) : std::string();
    if (reasons.empty())
      reasons = result == kRunExportNoFile ? "This export type writes no file."
                                           : "The export failed (code " + std::to_string(result) + ").";
    ui_.ShowMessage("The export could not be completed:\n\n" + reasons, "Error: Export failed!", MessageButtons::Ok,
                    MessageIcon::Error);
  }
  // Warnings are shown whether or not the export succeeded, after any error message.
  if (env.Dispatcher && !env.Dispatcher->Warnings().empty())
    ui_.ShowMessage(Joined(env.Dispatcher->Warnings()), "Export warnings", MessageButtons::Ok, MessageIcon::Warning);
}

}  // namespace lwb
