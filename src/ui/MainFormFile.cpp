// The main window's file, print, export, log, web-page and About handlers, and its change-log and
// update-check handlers, which call the help panel and the update commands.
#include "ui/MainFormFile.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>

#include "device/LWBBase.h"
#include "dialogs/RangeSelectionForm.h"
#include "dialogs/SchemePromptForm.h"
#include "platform/UiServices.h"
#include "ui/AboutForm.h"
#include "ui/HelpPanel.h"
#include "ui/DesktopForms.h"
#include "ui/LogFile.h"
#include "ui/LogPanel.h"
#include "ui/MainForm.h"
#include "ui/SmallFrames.h"
#include "ui/UpdateCommands.h"
#include "views/FrameDataOverview.h"
#include "views/FramePreferences.h"
#include "widgets/BitmapButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

namespace fs = std::filesystem;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

// The constructor and destructor are defaulted out of line, in this file, which includes the
// headers of the types whose objects the struct's members own.
MainFormFileCommands::MainFormFileCommands() = default;
MainFormFileCommands::~MainFormFileCommands() = default;

// The window as the file commands see it: each call names what the commands want of the window.
class TMainForm::FileWindow : public StudyFileWindow {
 public:
  // The adapter keeps a reference to the form. It is owned through the form's FileCommands, so it
  // is destroyed with the form and never outlives the reference.
  explicit FileWindow(TMainForm& form) : f_(form) {}
  // The prompt texts are passed on field by field, and the form's choice comes back as a plain
  // int.
  int AskSchemeChoice(const SchemePromptTexts& t) override {
    return f_.AskSchemeChoice(t.Message, t.Caption, t.FileButton, t.ListButton, t.UpdateButton);
  }
  void CloseTimestampViews() override { f_.CloseTimestampViews(); }
  void SetDataDetailCaption(const std::string& caption) override {
    f_.SetDataDetailCaption(QString::fromStdString(caption));
  }
  void AddRecentFile(const std::string& path) override { f_.AddRecentFile(QString::fromStdString(path)); }
  void SetStatusText(int panel, const std::string& text) override {
    f_.SetStatusText(panel, QString::fromStdString(text));
  }
  // The study is passed by address. The result is the overview's own result, or 0 when the main
  // form has no overview frame.
  int ShowDataOverview(DeviceData& study) override { return f_.ShowDataOverview(&study); }
  void HideDataOverview() override {
    // A setup frame holds the settings of the study shown before: it goes as when another study is shown.
    const FrameRoute* open = f_.RouteOf(f_.openFrame_);
    // RouteOf may give no route for the open frame, so the setup frame is closed only when a route
    // exists and it is the data-setup panel.
    if (open && open->panel == f_.PanelDataSetup) f_.ClosePanelFrame(f_.openFrame_, FrameClose::Close);
    // Study commands are disabled before the panels go, so they stay off while no study is shown.
    f_.SetStudyCommandsEnabled(false);
    f_.FrameDataOverview1->hide();
    // The study selection shares the overview's panel; it stays while it is open.
    if (f_.openFrame_ != f_.FrameStudySelection1) f_.PanelDataDetail->hide();
    f_.AdvPanelDebug->hide();
  }
  void ReloadRangeDialogOptions() override { f_.ReloadRangeDialogOptions(); }
  void CloseSchemeListUsers() override { f_.CancelSchemeListUsers(); }

 private:
  TMainForm& f_;
};

void TMainForm::CreateFileCommands() {
  // FileCommands is created first, and c refers to it, so every later step fills the object the
  // form keeps.
  auto& c = *(FileCommands = std::make_unique<MainFormFileCommands>());
  // The web addresses are read before anything that takes them: the update commands, the help
  // panel and the About form.
  c.Addresses = WebAddresses::Read(base_.registryRoot, base_.isBeta);
  // The window adapter must exist before the study file commands, which keep a reference to
  // *c.Window.
  c.Window = std::make_unique<FileWindow>(*this);
  c.Files = std::make_unique<StudyFileCommands>(base_, ui_, dialogs_, *c.Window);
  // The update controls are bundled with a callback, so the update commands write their status
  // into the kStatusUpdate status panel without knowing the form.
  UpdateWindow updateWindow{
      AdvPanelSoftwareUpdate, AdvSmoothProgressBarLWBUpdate, StaticTextLWBUpdateStatus, BitmapButtonLWBUpdateAbort,
      [this](const std::string& s) { SetStatusText(kStatusUpdate, QString::fromStdString(s)); }};
  updates_ = std::make_unique<UpdateCommands>(base_, ui_, dialogs_, c.Addresses, std::move(updateWindow));
  // The change log lies beside the shipped schemes' folder, in the program's data.
  help_ = std::make_unique<HelpPanel>(
      *AdvPanelHelp,
      HelpPanelControls{AdvPanelHelp, LabelHelpTitle, LabelHelpChangesSince, ComboBoxChangeLogVersions,
                        RichEditHelpText},
      (fs::path(base_.defaultFolder).parent_path() / "change_log.txt").string(), c.Addresses);
  connect(BitmapButtonLWBUpdateAbort, &QPushButton::clicked, this, &TMainForm::BitmapButtonLWBUpdateAbortClick);
  // The About form gets its version, beta flag and website here. Its web-page requests go through
  // OpenWebPage, so they get the same browser confirmation as the menu links.
  c.About = std::make_unique<TAboutForm>(this);
  c.About->SetVersion(base_.versionText, base_.isBeta);
  c.About->SetWebsite(c.Addresses.MakerWebsite);
  c.About->OpenWebPage = [this](const std::string& url) { OpenWebPage(url); };

  // The log view shows plain text.
  SetUpLogView(*RichEditLog);

  connect(ButtonOpen, &QPushButton::clicked, this, &TMainForm::ButtonOpenClick);
  // The Open button and the Open menu item share one handler, which opens with an empty path.
  connect(Open1, &QAction::triggered, this, &TMainForm::ButtonOpenClick);
  // The Save menu item and the overview's Save button run the same save command.
  connect(Save1, &QAction::triggered, this, &TMainForm::FrameDataOverview1ButtonSaveClick);
  connect(SaveDataVersion3, &QAction::triggered, this, &TMainForm::SaveDataVersion3Click);
  connect(PrintReports1, &QAction::triggered, this, &TMainForm::FrameDataOverview1ButtonPrintClick);
  connect(ExportData1, &QAction::triggered, this, &TMainForm::FrameDataOverview1ButtonExportClick);
  connect(LogFiles1, &QAction::triggered, this, &TMainForm::LogFiles1Click);
  connect(AdvPanelLog, &FloatingPanel::Closed, this, &TMainForm::AdvPanelLogClose);
  connect(ButtonClearLog, &QPushButton::clicked, this, &TMainForm::ButtonClearLogClick);
  connect(OnlineDocumentation1, &QAction::triggered, this, &TMainForm::OnlineDocumentation1Click);
  connect(LarkspurWorkbookWebsite1, &QAction::triggered, this, &TMainForm::LarkspurWorkbookWebsite1Click);
  connect(AboutLarkspurWorkbook1, &QAction::triggered, this, &TMainForm::AboutLarkspurWorkbook1Click);
  connect(ViewChangeLog1, &QAction::triggered, this, &TMainForm::ViewChangeLog1Click);
  connect(ComboBoxChangeLogVersions, &QComboBox::activated, this, &TMainForm::ComboBoxChangeLogVersionsChange);
  connect(BitmapButtonChangeLogPrint, &QPushButton::clicked, this, &TMainForm::BitmapButtonChangeLogPrintClick);
  // A menu-started update check is interactive. The timer's check passes false instead.
  connect(CheckForUpdate1, &QAction::triggered, this, [this] { CheckForUpdate1Click(true); });
  connect(TimerUpdateCheck, &QTimer::timeout, this, &TMainForm::TimerUpdateCheckTimer);
  // When there is no overview frame, its four buttons stay unconnected, but the matching menu
  // items still work.
  if (TFrameDataOverview* overview = FrameDataOverview1) {
    connect(overview->ButtonEditHeader, &QPushButton::clicked, this, &TMainForm::FrameDataOverview1ButtonEditHeaderClick);
    connect(overview->ButtonPrint, &QPushButton::clicked, this, &TMainForm::FrameDataOverview1ButtonPrintClick);
    connect(overview->ButtonExport, &QPushButton::clicked, this, &TMainForm::FrameDataOverview1ButtonExportClick);
    connect(overview->ButtonSave, &QPushButton::clicked, this, &TMainForm::FrameDataOverview1ButtonSaveClick);
  }
}

// ---- opening, saving, the scheme list ----

void TMainForm::ButtonOpenClick() { OpenDataFile(QString()); }

void TMainForm::OpenDataFile(const QString& path) { FileCommands->Files->OpenDataFile(path.toStdString()); }

void TMainForm::PromptSaveUnsavedData() {
  // The signal is emitted before the save prompt runs, even when there is no current study.
  emit UnsavedDataChecked();
  FileCommands->Files->PromptSaveUnsavedData(base_.currentStudy);
}

int TMainForm::AskSchemeChoice(const std::string& message, const std::string& caption, const std::string& fileButton,
                               const std::string& listButton, const std::string& updateButton) {
  // Without a scheme prompt form, nothing is asked and the file's scheme is chosen.
  if (!forms_ || !forms_->SchemePromptForm) return kChoiceFileScheme;
  TSchemePromptForm& prompt = *forms_->SchemePromptForm;
  prompt.Prepare(QString::fromStdString(caption), QString::fromStdString(message), QString::fromStdString(fileButton),
                 QString::fromStdString(listButton), QString::fromStdString(updateButton));
  // The prompt runs modally, so its Choice is final when it is read.
  dialogs_.RunModal(prompt);
  return static_cast<int>(prompt.Choice);
}

int TMainForm::ShowDataOverview(DeviceData* study) {
  TFrameDataOverview* overview = FrameDataOverview1;
  int result = 0;
  if (overview) {
    // The quality meters from the preferences are passed with the study, so the overview can use
    // them.
    result = overview->ShowStudyOverview(study, &base_.preferences.QualityMeters);
    // The detail panel's height is fitted to the counts panel. For example, counts at y 10 with
    // height 100, a caption of 20 and the margin of 4 give a height of 134.
    PanelDataDetail->resize(PanelDataDetail->width(), overview->PanelCounts->height() + PanelDataDetail->CaptionHeight() +
                                                          overview->PanelCounts->y() + 4);
  }
  // The frame is shown even when there is no overview frame.
  ShowPanelFrame(FrameDataOverview1);
  // Statistics are refreshed only while the debug panel is visible.
  if (AdvPanelDebug->isVisible()) FrameDebug1ShowStudyStatistics();
  return result;
}

void TMainForm::SetDataDetailCaption(const QString& caption) { PanelDataDetail->SetCaption(caption); }

void TMainForm::ShowDataOverview() {
  emit CurrentOverviewShown();
  // The signal is emitted every time, but with no current study nothing is shown.
  if (base_.currentStudy) ShowDataOverview(base_.currentStudy);
}

int TMainForm::ReloadSchemeList() { return FileCommands->Files->ReloadSchemeList(); }

int TMainForm::ReapplySchemeAndProcess() { return FileCommands->Files->ReapplySchemeAndProcess(); }

void TMainForm::FrameDataOverview1ButtonEditHeaderClick() {
  DeviceData* study = base_.currentStudy;
  if (!study) return;
  // The file's scheme is passed only when one was loaded; otherwise the setup gets a null pointer.
  ShowStudySetup(study, study->Layout, study->FileSchemeName, study->LoadedScheme ? &study->FileScheme : nullptr,
                 study->SchemeListIndex, study->Settings, study->Processing);
}

void TMainForm::FrameDataOverview1ButtonSaveClick() { FileCommands->Files->SaveDataClick(); }

void TMainForm::SaveDataVersion3Click() { FileCommands->Files->SaveDataVersion3Click(); }

// ---- print and export ----

void TMainForm::BindPrintExportDialogs() {
  // The print and export commands are bound only when all four forms exist. Otherwise PrintExport
  // is left unset, and the print and export handlers do nothing.
  if (!forms_ || !forms_->RangeSelectionForm || !forms_->SaveMultipleFilesForm || !forms_->AutomaticCounterReportsForm ||
      !forms_->CustomReportsFormInstance)
    return;
  PrintExportForms pf{forms_->RangeSelectionForm.get(), forms_->SaveMultipleFilesForm.get(),
                      forms_->AutomaticCounterReportsForm.get(), forms_->CustomReportsFormInstance.get()};
  FileCommands->PrintExport = std::make_unique<PrintExportCommands>(base_, ui_, dialogs_, pf);
}

void TMainForm::FrameDataOverview1ButtonPrintClick() {
  // Print does nothing until the print and export dialogs have been bound.
  if (FileCommands->PrintExport) FileCommands->PrintExport->PrintClick();
}

void TMainForm::FrameDataOverview1ButtonExportClick() {
  if (FileCommands->PrintExport) FileCommands->PrintExport->ExportClick();
}

// ---- log panel ----

void TMainForm::LogFiles1Click() {
  // The menu item's checked state decides between showing and hiding. Each time the panel is
  // shown, the log is read again from its file, so the view matches the file.
  if (LogFiles1->isChecked()) {
    AdvPanelLog->show();
    AdvPanelLog->raise();
    RichEditLog->show();
    LoadLogIntoView(*RichEditLog, base_.logPath);
  } else {
    AdvPanelLog->hide();
    RichEditLog->hide();
  }
}

void TMainForm::AdvPanelLogClose() {
  // Closing the floating panel unchecks the menu item, so the next click on the item shows the
  // panel again.
  LogFiles1->setChecked(false);
  RichEditLog->hide();
}

void TMainForm::ButtonClearLogClick() {
  // The time is read when the button is clicked, before the confirmation, and that time is what
  // the archive step receives.
  const std::tm now = base_.Clock().LocalNow();
  std::error_code ec;
  // With the error_code overload, a failed check counts as "no file". Then only the view is
  // cleared, with no prompt and no archive.
  if (!fs::exists(base_.logPath, ec)) {
    RichEditLog->clear();
    return;
  }
  // Only an explicit Yes goes on; any other answer leaves the log untouched.
  if (ui_.ShowMessage("Clearing the log will erase the current contents of your log file and start a new one.\n\n"
                      "The old contents will be put in a file with today's date in case it is needed for later "
                      "retreival.\n\nAre you sure you would like to clear the log?",
                      "Clear log file?", MessageButtons::YesNo, MessageIcon::Question) != MessageResult::Yes)
    return;
  // The view is cleared only when the archive reports kArchived. On any other result the view
  // keeps its text and an error is shown.
  if (logfile::ArchiveLog(base_.logPath, now) == logfile::kArchived)
    RichEditLog->clear();
  else
    ui_.ShowMessage("Error renaming log file!", "Error");
}

// ---- web pages and About ----

void TMainForm::OpenWebPage(const std::string& address) {
  // An empty address opens nothing and shows no prompt.
  if (address.empty()) return;
  // Only an explicit No cancels here, so any other answer opens the page. This differs from
  // clearing the log, which needs an explicit Yes.
  if (ui_.ShowMessage("Doing this will open up a web page using your default web browser.\n\nWould you like to "
                      "continue?",
                      "Open web browser?", MessageButtons::YesNo, MessageIcon::Question) == MessageResult::No)
    return;
  dialogs_.OpenUrl(address);
}

void TMainForm::OnlineDocumentation1Click() { OpenWebPage(FileCommands->Addresses.Manual); }

void TMainForm::LarkspurWorkbookWebsite1Click() { OpenWebPage(FileCommands->Addresses.Website); }

// The same About form, prepared once when the commands were created, is run modally each time.
void TMainForm::AboutLarkspurWorkbook1Click() { dialogs_.RunModal(*FileCommands->About); }

// ---- change log ----

void TMainForm::ShowChangeLog(const std::string& sinceVersion) {
  // The signal carries the version before the help panel shows the log from that version.
  emit ChangeLogShown(QString::fromStdString(sinceVersion));
  help_->ShowChangeLog(sinceVersion);
}

void TMainForm::ViewChangeLog1Click() { ShowChangeLog(""); }

// The log is shown again from the version chosen in the combo box.
void TMainForm::ComboBoxChangeLogVersionsChange() { ShowChangeLog(help_->ChosenVersion()); }

void TMainForm::BitmapButtonChangeLogPrintClick() { help_->Print(dialogs_); }

// ---- update check ----

void TMainForm::CheckForUpdate1Click(bool interactive) { updates_->CheckForUpdate(interactive); }

void TMainForm::StopUpdateDownload() {
  // Stop is guarded, so it does nothing when the update commands were never created. The other
  // update handlers assume they exist.
  if (updates_) updates_->Stop();
}

void TMainForm::WebUpdateMainFileProgress(const QString& fileName, qint64 size, qint64 position) {
  updates_->FileProgress(fileName, size, position);
}

void TMainForm::BitmapButtonLWBUpdateAbortClick() { updates_->Abort(); }

void TMainForm::TimerUpdateCheckTimer() {
  // The timer is stopped first, so each start of the timer gives at most one automatic check.
  TimerUpdateCheck->stop();
  // With automatic updates off, nothing happens, and no status text is set either.
  if (!base_.preferences.AutoUpdate) return;
  // Without a network connection, no check is made; the status panel shows the no-connection text
  // instead.
  if (dialogs_.NetworkConnected())
    CheckForUpdate1Click(false);
  else
    SetStatusText(kStatusUpdate, UpdateTexts::kNoConnection);
}

}  // namespace lwb
