/*
 * Carries a study between disk and the window. OpenDataFile asks about unsaved changes, picks a
 * path, loads into a separate DeviceData, and only on an accepted result hands the content to
 * base_.fileStudy, refreshes the scheme list and ranges, reconciles the scheme and processes. Both
 * save commands go through ChooseSaveTarget, which shares the last file name and keeps
 * base_.dataFolder current, and ask before a file is replaced. ReloadSchemeList and
 * ReapplySchemeAndProcess find each study's scheme entry again after the scheme files changed.
 * Each long step runs under a scoped wait cursor, so the cursor is down before any message box.
 */
#include "ui/StudyFileCommands.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "device/LWBBase.h"
#include "platform/UiServices.h"
#include "study/DataFile.h"
#include "study/OldFormatFile.h"

namespace lwb {

namespace fs = std::filesystem;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

namespace {

// Filters are "description|pattern" pairs; the two save-failure texts below are shown with the
// path appended to kCouldNotSaveText.
constexpr char kSaveFilter[] = "Larkspur Workbook Data File (*.lwb)|*.lwb";
constexpr char kCouldNotSaveCaption[] = "Error: Could not save data!";
constexpr char kCouldNotSaveText[] = "Error!  Could not save data to file:\n";

// Runs the wait cursor for one scope.
class WaitCursor {
 public:
  // The constructor raises the cursor and the destructor lowers it, so every way out of the
  // enclosing scope, including an early return or exception, restores it.
  explicit WaitCursor(platform::UiServices& ui) : ui_(ui) { ui_.SetWaitCursor(true); }
  ~WaitCursor() { ui_.SetWaitCursor(false); }

 private:
  platform::UiServices& ui_;
};

}  // namespace

// Example: "/data/a.lwb" gives "/data", and a bare "a.lwb" gives an empty folder. A trailing '/'
// is dropped only when more than one character remains, so a root "/" stays a usable path.
std::string FolderOfFile(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

StudyFileCommands::StudyFileCommands(LWBBase& base, platform::UiServices& ui, DesktopDialogs& dialogs,
                                     StudyFileWindow& window)
    : base_(base), ui_(ui), dialogs_(dialogs), window_(window) {}

// Only an explicit Yes counts; No or a box closed any other way gives false.
bool StudyFileCommands::Confirm(const std::string& text, const std::string& caption) {
  return ui_.ShowMessage(text, caption, MessageButtons::YesNo, MessageIcon::Question) == MessageResult::Yes;
}

// The detail goes straight after the path, so callers pass it empty or already led by its own
// blank lines.
void StudyFileCommands::ReportLoadFailure(const std::string& path, const std::string& detail) {
  ui_.ShowMessage("Error!  Could not read data file:\n" + path + detail, "Error: Could not open data file!",
                  MessageButtons::Ok, MessageIcon::Error);
}

void StudyFileCommands::OpenDataFile(const std::string& name) {
  // Runs before the open dialog, so the question comes even if the user then cancels the dialog;
  // answering No lets the open go on.
  PromptSaveUnsavedData(base_.currentStudy);

  std::string path = name;
  if (path.empty()) {
    FileChoice choice;
    choice.Title = "Select data file to open";
    choice.Filter =
        "All Traffic Files (*.lwb,*.lwk)|*.lwb;*.lwk|Larkspur Workbook Data File (*.lwb)|*.lwb|Larkspur Data "
        "File (*.lwk)|*.lwk";
    choice.StartFolder = base_.dataFolder;
    path = dialogs_.ChooseOpenFile(choice);
    if (path.empty()) return;
  }
  // The folder is remembered before loading, so it stays remembered even when the file turns out
  // unreadable.
  base_.dataFolder = FolderOfFile(path);
  // Done before the load, so the views close whatever the load's result.
  window_.CloseTimestampViews();

  // The file goes into a study of its own first: a file that cannot be read changes nothing.
  auto loaded = std::make_unique<DeviceData>();
  int result = datafile::kCannotOpen;
  {
    // The scope ends before the switch, so the cursor is normal again when any message box below
    // appears.
    WaitCursor wait(ui_);
    result = loaded->LoadFromFile(path, &base_.schemeList);
  }
  // kOk, kLoadedFirstOfSeveral and kOtherMakersFile go on to take the study (the last two after a
  // notice); kNewerVersion, kNoTimestamps and every other result return with the current study
  // untouched.
  switch (result) {
    case datafile::kOk:
      break;
    case datafile::kLoadedFirstOfSeveral:
      ui_.ShowMessage(
          "This Larkspur file has multiple studies!\r\n\r\nUnfortunately, at this time Larkspur Workbook doesn't "
          "have support for multiple studies.\r\n\r\nMultiple studies will be ignored.",
          "Multiple studies not yet fully supported.", MessageButtons::Ok, MessageIcon::None);
      break;
    case datafile::kOtherMakersFile:
      ui_.ShowMessage(
          "WARNING:\r\n\r\nReading MetroCount data files (*.EC?) is currently in development and is not yet "
          "supported.\r\n\r\nSome settings are not yet imported and there may be some bugs.\r\n\r\n",
          "Importing of MetroCount files is experimental!", MessageButtons::Ok, MessageIcon::Warning);
      break;
    case datafile::kNewerVersion:
      ui_.ShowMessage(
          "This data file is a new format that this version of software does not support!\r\n\r\nPlease upgrade "
          "your copy of Larkspur Workbook.",
          "New format!  Upgrade required!", MessageButtons::Ok, MessageIcon::None);
      return;
    case datafile::kNoTimestamps:
      ui_.ShowMessage(
          "Larkspur Workbook only supports Lanternfly files & units that have timestamp data.\r\n\r\nThe file you "
          "are attempting to load is from an older Lanternfly unit that did not store timestamp data.\r\n\r\n"
          "Please use the original Larkspur software to view this data.",
          "Non-timestamp units are not supported.", MessageButtons::Ok, MessageIcon::None);
      return;
    default: {
      const std::string detail = datafile::LoadFailureDetail(result);
      // Example: with an empty detail the message ends at the path; otherwise the detail follows
      // the path after a blank line.
      ReportLoadFailure(path, detail.empty() ? detail : "\n\n" + detail);
      return;
    }
  }

  // The scheme list as the folders hold it now (a scheme file that cannot be read is skipped and
  // named once).
  base_.currentStudy = &base_.fileStudy;
  DeviceData& study = base_.fileStudy;
  study.TakeLoadedStudy(*loaded);
  // Refreshed after the study is in place, because ReconcileScheme below looks the study's scheme
  // up in this list.
  base_.schemeList.SetFolders(base_.schemesFolder, base_.defaultFolder);
  base_.ReportSkippedSchemeFiles();

  // Resetting before applying the preferences keeps limits chosen for the previous study from
  // carrying over to this one.
  base_.exportRange.Reset();
  base_.printRange.Reset();
  base_.exportRange.SetFromExportSettings(base_.preferences.ExportOptions);
  base_.printRange.SetFromReportSettings(base_.preferences.ReportOptions);
  window_.ReloadRangeDialogOptions();

  window_.SetDataDetailCaption("Data Overview - " + study.Title);
  // The lambda routes the scheme prompt through StudyFileWindow, so tests can answer it without a
  // window.
  ReconcileScheme(study, base_.schemeList, base_.preferences, ui_,
                  [this](const SchemePromptTexts& t) { return window_.AskSchemeChoice(t); });
  window_.AddRecentFile(path);

  // A study is processed only when it has raw memory and that memory has a non-zero length.
  if (study.RawMemory && study.RawMemoryLength != 0) {
    ProcessAndShow(study);
  } else {
    // The window never shows one study's figures under another's name, and Print or Export never act on
    // a study that is not shown.
    window_.HideDataOverview();
    window_.SetStatusText(kStatusDevice, "No data to process!");
  }
}

void StudyFileCommands::ProcessAndShow(DeviceData& study) {
  // Set before the cursor scope so it is visible during processing; it is cleared only after the
  // overview is shown and the cursor is down.
  window_.SetStatusText(kStatusDevice, "Processing data, please wait...");
  {
    WaitCursor wait(ui_);
    study.ProcessData(true, &ui_);
    window_.ShowDataOverview(study);
  }
  window_.SetStatusText(kStatusDevice, "");
}

// Steps run in this order: extension added, name and folder remembered, then the overwrite check,
// so a declined overwrite still keeps the chosen name and folder. Example: typing "count" yields
// "count.lwb". fs::exists with an error_code returns false on an error, so a path that cannot be
// checked is treated as new.
std::string StudyFileCommands::ChooseSaveTarget(const std::string& title, const std::string& filter, bool* declined) {
  FileChoice choice;
  choice.Title = title;
  choice.Filter = filter;
  choice.StartFolder = base_.dataFolder;
  choice.FileName = lastSaveName_;
  choice.DefaultSuffix = "lwb";  // both save commands write ".lwb" files
  std::string path = dialogs_.ChooseSaveFile(choice);
  if (path.empty()) return path;
  // A name typed without an extension gets the data file's own.
  if (!fs::path(path).has_extension()) path += "." + choice.DefaultSuffix;
  lastSaveName_ = fs::path(path).filename().string();
  base_.dataFolder = FolderOfFile(path);
  std::error_code ec;
  if (fs::exists(path, ec) &&
      !Confirm("A file already exists with that name!  Would you like to overwrite it?", "Overwrite file?")) {
    *declined = true;
    return {};
  }
  return path;
}

// 0 comes both from a save and from a cancelled dialog; callers tell them apart through
// study->Modified. The path enters the recent files only after a save that SaveToFile reports as
// written.
int StudyFileCommands::SaveDataFileAs(DeviceData* study) {
  if (!study) return -10;
  bool declined = false;
  const std::string path = ChooseSaveTarget("Save Data As...", kSaveFilter, &declined);
  if (path.empty()) return declined ? 1 : 0;
  int result;
  {
    WaitCursor wait(ui_);
    result = study->SaveToFile(path);
  }
  if (result != 0) {
    ui_.ShowMessage(kCouldNotSaveText + path, kCouldNotSaveCaption, MessageButtons::Ok, MessageIcon::Error);
    return -1;
  }
  window_.AddRecentFile(path);
  return 0;
}

// The loop repeats while Modified stays set: a cancelled dialog, a declined overwrite or a failed
// save asks the question again, and only No or a save that leaves Modified false ends it.
void StudyFileCommands::PromptSaveUnsavedData(DeviceData* study) {
  if (!study) return;
  while (study->Modified) {
    if (!Confirm("You have not saved your data since changes were made.\r\n\r\nWould you like to save first?",
                 "Unsaved data, save first?"))
      return;
    if (SaveDataFileAs(study) == 0 && !study->Modified) return;
  }
}

int StudyFileCommands::SaveOldFormatFile(DeviceData* study, bool* cancelled) {
  // Cleared first so the flag is defined on every return, including the null-study one.
  if (cancelled) *cancelled = false;
  if (!study) return -10;
  bool declined = false;
  const std::string path =
      ChooseSaveTarget("Save as old v1.3.x.x data file", "Old Larkspur Workbook Data File (*.lwb)|*.lwb", &declined);
  if (path.empty()) {
    if (declined) return 1;
    if (cancelled) *cancelled = true;
    return 0;
  }
  // ChooseSaveTarget adds ".lwb" only to a name without an extension, so a name such as "x.txt"
  // reaches this check; by then its name and folder are already remembered.
  if (datafile::FileExtension(path) != ".lwb") return datafile::kWrongExtension;

  std::array<int32_t, 4> version{};
  // The program's own four version numbers are written into the old-format file.
  base_.GetVersionNumbers(version[0], version[1], version[2], version[3]);
  int result;
  {
    WaitCursor wait(ui_);
    result = datafile::SaveOldFormatFile(*study, path, version);
  }
  if (result != datafile::kOk) {
    ui_.ShowMessage(kCouldNotSaveText + path, kCouldNotSaveCaption, MessageButtons::Ok, MessageIcon::Error);
    return -1;
  }
  return 0;
}

// The notice about the hose layout comes before the dialog every time. Apart from a cancelled
// dialog, any non-zero result, including 1 for a declined overwrite and kWrongExtension, gets the
// error box; a -1 result follows the save-failure box already shown.
void StudyFileCommands::SaveDataVersion3Click() {
  DeviceData* study = base_.currentStudy;
  if (!study) return;
  ui_.ShowMessage(
      "Saving in the old 1.3.x.x data file format will save your current data in a format that can be opened up "
      "in the old 1.3.x.x versions of Larkspur Workbook.\r\n\r\nThe currently selected hose layout will not be "
      "saved, so you will need to redo your layout when you open the file in the old software.",
      "Current hose layout will not be saved", MessageButtons::Ok, MessageIcon::None);
  bool cancelled = false;
  const int result = SaveOldFormatFile(study, &cancelled);
  if (cancelled) return;
  if (result == 0)
    ui_.ShowMessage("Data saved in old format.", "Done", MessageButtons::Ok, MessageIcon::None);
  else
    ui_.ShowMessage("An error occurred while trying to save data in the old format.", "Error", MessageButtons::Ok,
                    MessageIcon::None);
}

void StudyFileCommands::SaveDataClick() {
  DeviceData* study = base_.currentStudy;
  // Since 0 also means a cancelled dialog, the caption is set again then as well, to the same
  // title.
  if (SaveDataFileAs(study) == 0 && study) window_.SetDataDetailCaption("Data Overview - " + study->Title);
}

int StudyFileCommands::ReloadSchemeList() {
  // Closed first so no frame keeps an index into the list while its entries are rebuilt.
  window_.CloseSchemeListUsers();
  base_.schemeList.SetFolders(base_.schemesFolder, base_.defaultFolder);
  base_.ReportSkippedSchemeFiles();
  // Entries move when schemes are added, renamed or deleted: each study finds its scheme again.
  for (DeviceData* study : {&base_.fileStudy, &base_.downloadStudy, &base_.configStudy, base_.currentStudy})
    if (study && study->SchemeListIndex >= 0) study->SchemeListIndex = FindStudySchemeAgain(base_.schemeList, *study);
  return 0;
}

int StudyFileCommands::ReapplySchemeAndProcess() {
  ReloadSchemeList();
  DeviceData* study = base_.currentStudy;
  if (!study) return -1;
  // A study with no LoadedScheme gets -1 without a lookup; the entry is found by the scheme's id
  // together with its name.
  const int index = study->LoadedScheme
                        ? FindSchemeEntry(base_.schemeList, study->LoadedScheme->SchemeId, study->SchemeName())
                        : -1;
  // Stored even when negative, so a scheme that left the list leaves the study at -1 and
  // unprocessed.
  study->SchemeListIndex = index;
  if (index < 0) return -1;
  const ClassificationSchemeExtended* entry = base_.schemeList.GetItem(index);
  // The study is given the list entry's scheme and name, and is processed again with it.
  study->SetScheme(&entry->Scheme, entry->GetName());
  ProcessAndShow(*study);
  return 0;
}

}  // namespace lwb
