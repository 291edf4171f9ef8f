// The main window's commands that move a study between disk and screen: open a data file (with the
// choice of its classification scheme), save it, save it in the older version-3 layout, ask about
// unsaved changes, and reload the scheme list or re-apply the study's scheme after the scheme editor
// changed the files. What the window itself does (file dialogs, the scheme prompt, captions, the
// status bar, the recent files, the overview) goes through StudyFileWindow and the file dialogs through
// DesktopDialogs, so the commands run in tests without a window.
#pragma once

#include <string>
#include <vector>

#include "ui/SchemeReconciliation.h"
#include "views/OverviewHost.h"
#include "widgets/DesktopDialogs.h"

namespace lwb {

class DeviceData;
class LWBBase;
namespace platform {
class UiServices;
}

class StudyFileWindow {
 public:
  virtual ~StudyFileWindow() = default;
  // The scheme prompt (AskSchemeChoice): 0 file's scheme, 1 the list's, 2 update the list.
  virtual int AskSchemeChoice(const SchemePromptTexts& texts) = 0;
  // Closes the graphical timestamp view (as its Close button does) and hides the timestamp list.
  virtual void CloseTimestampViews() = 0;
  virtual void SetDataDetailCaption(const std::string& caption) = 0;
  // Moves the file to the front of the recent files (inserted when new).
  virtual void AddRecentFile(const std::string& path) = 0;
  virtual void SetStatusText(int panel, const std::string& text) = 0;  // panel: a StatusPanel
  virtual int ShowDataOverview(DeviceData& study) = 0;
  // Puts away the data overview and whatever else shows or edits the study shown before (the
  // statistics panel, an open setup frame), for a study with nothing to show; the study commands of
  // the menu go off with it.
  virtual void HideDataOverview() = 0;
  // The range dialog refills its file-name options from its export settings when it next opens.
  virtual void ReloadRangeDialogOptions() = 0;
  // Closes, in cancel mode, the frames that hold an index into the scheme list (the setup frames and
  // the preferences).
  virtual void CloseSchemeListUsers() = 0;
};

// The folder of a chosen file as the program remembers it (no trailing separator).
std::string FolderOfFile(const std::string& path);

class StudyFileCommands {
 public:
  StudyFileCommands(LWBBase& base, platform::UiServices& ui, DesktopDialogs& dialogs, StudyFileWindow& window);

  // Opens a data file (empty name: asks with the open dialog). A file that cannot be opened changes
  // nothing: the study shown before stays current and unchanged.
  void OpenDataFile(const std::string& name);
  // 0 saved or cancelled, 1 overwrite declined, -1 not written (reported), -10 no study.
  int SaveDataFileAs(DeviceData* study);
  // Asks to save a modified study until it is saved or the user answers No.
  void PromptSaveUnsavedData(DeviceData* study);
  // The version-3 file: 0 written, 1 overwrite declined, -1 not written (reported), 4 not a ".lwb"
  // name; *cancelled tells that the dialog was cancelled.
  int SaveOldFormatFile(DeviceData* study, bool* cancelled);
  // "Save data in v1.3.x.x format".
  void SaveDataVersion3Click();
  // "Save Data" of the overview and File > Save.
  void SaveDataClick();
  // Reloads the scheme list after the scheme files changed; 0.
  int ReloadSchemeList();
  // Attaches the list's copy of the current study's scheme and processes again; -1 when the scheme
  // is not in the list (the study is left as it is, index -1).
  int ReapplySchemeAndProcess();
  // Processes the study with warnings shown and shows the overview, with the status text meanwhile.
  void ProcessAndShow(DeviceData& study);

 private:
  bool Confirm(const std::string& text, const std::string& caption);
  // The save dialog (sharing its last name between both save commands); remembers the chosen folder
  // and asks before a file is replaced. Empty when cancelled or when the user declined (*declined).
  std::string ChooseSaveTarget(const std::string& title, const std::string& filter, bool* declined);
  void ReportLoadFailure(const std::string& path, const std::string& detail);

  LWBBase& base_;
  platform::UiServices& ui_;
  DesktopDialogs& dialogs_;
  StudyFileWindow& window_;
  std::string lastSaveName_;  // both save commands share one dialog, which keeps the name last chosen
};

}  // namespace lwb
