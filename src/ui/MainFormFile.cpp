// The main window's file, print, export, log, web-page, About, change-log and update-check handlers.
#include "ui/MainFormFile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <filesystem>

#include "device/LWBBase.h"
#include "dialogs/RangeSelectionForm.h"
#include "dialogs/SchemePromptForm.h"
#include "platform/UiServices.h"
#include "ui/AboutForm.h"
#include "ui/ChangeLog.h"
#include "ui/ChangeLogView.h"
#include "ui/DesktopForms.h"
#include "ui/LogFile.h"
#include "ui/LogPanel.h"
#include "ui/MainForm.h"
#include "ui/UpdatePackage.h"
#include "views/FrameDataOverview.h"
#include "views/FramePreferences.h"
#include "widgets/BitmapButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

namespace fs = std::filesystem;
using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

MainFormFileCommands::MainFormFileCommands() = default;
MainFormFileCommands::~MainFormFileCommands() = default;

namespace {

// The window as the file commands see it.
class FileWindow : public StudyFileWindow {
 public:
  explicit FileWindow(TMainForm& form) : f_(form) {}
  int AskSchemeChoice(const SchemePromptTexts& t) override {
    return f_.AskSchemeChoice(t.Message, t.Caption, t.FileButton, t.ListButton, t.UpdateButton);
  }
  void CloseTimestampViews() override {
    if (f_.AdvPanelTimestampGraphical->isVisible()) {
      f_.FrameTimestampGraphical1ButtonCloseClick();
      f_.AdvPanelTimestampGraphical->hide();
    }
    if (f_.AdvPanelTimestampList->isVisible()) f_.AdvPanelTimestampList->hide();
  }
  void SetDataDetailCaption(const std::string& caption) override {
    f_.PanelDataDetail->SetCaption(QString::fromStdString(caption));
  }
  void AddRecentFile(const std::string& path) override { f_.AddRecentFile(QString::fromStdString(path)); }
  void SetStatusText(int panel, const std::string& text) override {
    f_.SetStatusText(panel, QString::fromStdString(text));
  }
  int ShowDataOverview(DeviceData& study) override { return f_.ShowDataOverview(&study); }
  void ReloadRangeDialogOptions() override {
    if (f_.Forms() && f_.Forms()->RangeSelectionForm) f_.Forms()->RangeSelectionForm->OptionsLoaded = true;
  }
  void CloseSchemeListUsers() override { f_.CancelSchemeListUsers(); }

 private:
  TMainForm& f_;
};

}  // namespace

void TMainForm::CreateFileCommands() {
  auto& c = *(FileCommands = std::make_unique<MainFormFileCommands>());
  c.Addresses = WebAddresses::Read(base_.registryRoot, base_.isBeta);
  c.OpenUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  c.Now = [] {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
  };
  c.PrintHelpText = [](QTextEdit& text, const QString& title) {
    QPrinter printer;  // the default printer, no dialog
    printer.setDocName(title);
    text.print(&printer);
  };

  c.Window = std::make_unique<FileWindow>(*this);
  c.Files = std::make_unique<StudyFileCommands>(base_, ui_, dialogs_, *c.Window);
  c.Updates = std::make_unique<UpdateCheck>(this);
  connect(c.Updates.get(), &UpdateCheck::Finished, this, [this](const UpdateResult& r) {
    UpdateActions actions;
    actions.SetStatus = [this](const std::string& s) { SetStatusText(kStatusUpdate, QString::fromStdString(s)); };
    actions.OpenUrl = [this](const std::string& page) { FileCommands->OpenUrl(QUrl(QString::fromStdString(page))); };
    // Without a public key for updates nothing is installed; the download page is offered instead.
    if (ParseMinisignPublicKey(FileCommands->Addresses.UpdatePublicKey))
      actions.DoUpdate = [this](const UpdateResult& u) { DoUpdate(u); };
    ShowUpdateResult(r, FileCommands->UpdateInteractive, base_.preferences.AutoDownloadUpdate, ui_, actions);
  });
  c.Update = std::make_unique<WebUpdate>(this);
  c.InstallPrefix = InstallPrefixOf(QCoreApplication::applicationDirPath().toStdString());
  c.Update->ProgressCancel = [this] {
    bool cancel = false;
    WebUpdateMainProgressCancel(cancel);
    return cancel;
  };
  connect(c.Update.get(), &WebUpdate::FileProgress, this, &TMainForm::WebUpdateMainFileProgress);
  connect(c.Update.get(), &WebUpdate::Success, this, &TMainForm::WebUpdateMainSuccess);
  connect(c.Update.get(), &WebUpdate::Cancelled, this, [this] { BitmapButtonLWBUpdateAbort->hide(); });
  connect(c.Update.get(), &WebUpdate::Kept, this, [this](const QString& path, const QString& reason) {
    BitmapButtonLWBUpdateAbort->hide();
    StaticTextLWBUpdateStatus->setText(QStringLiteral("Update downloaded, not installed."));
    SetStatusText(kStatusUpdate, QStringLiteral("Larkspur Workbook update downloaded, not installed."));
    ui_.ShowMessage("The update was downloaded and verified, but Larkspur Workbook cannot install it here: " +
                        reason.toStdString() + "\n\nThe package was saved as\n" + path.toStdString() +
                        "\n\nPlease install it with your system's package tools.",
                    "Update not installed", platform::MessageButtons::Ok, platform::MessageIcon::Information);
  });
  connect(c.Update.get(), &WebUpdate::Failed, this, [this](const QString& message) {
    BitmapButtonLWBUpdateAbort->hide();
    StaticTextLWBUpdateStatus->setText(QStringLiteral("Update failed!"));
    SetStatusText(kStatusUpdate, QStringLiteral("Larkspur Workbook update failed."));
    ui_.ShowMessage("The update was not installed.\n\n" + message.toStdString(), "Update failed",
                    platform::MessageButtons::Ok, platform::MessageIcon::Error);
  });
  connect(BitmapButtonLWBUpdateAbort, &QPushButton::clicked, this, &TMainForm::BitmapButtonLWBUpdateAbortClick);
  c.About = std::make_unique<TAboutForm>(this);
  c.About->SetVersion(base_.versionText, base_.isBeta);
  c.About->SetWebsite(c.Addresses.MakerWebsite);
  c.About->OpenWebPage = [this](const std::string& url) { OpenWebPage(url); };
  InternetConnected = [] { return HaveNetworkConnection(); };

  // The log view shows plain text.
  SetUpLogView(*RichEditLog);

  connect(ButtonOpen, &QPushButton::clicked, this, &TMainForm::ButtonOpenClick);
  connect(Open1, &QAction::triggered, this, &TMainForm::ButtonOpenClick);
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
  connect(CheckForUpdate1, &QAction::triggered, this, [this] { CheckForUpdate1Click(true); });
  connect(TimerUpdateCheck, &QTimer::timeout, this, &TMainForm::TimerUpdateCheckTimer);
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
  emit UnsavedDataChecked();
  FileCommands->Files->PromptSaveUnsavedData(base_.currentStudy);
}

int TMainForm::AskSchemeChoice(const std::string& message, const std::string& caption, const std::string& fileButton,
                               const std::string& listButton, const std::string& updateButton) {
  if (!forms_ || !forms_->SchemePromptForm) return kChoiceFileScheme;
  TSchemePromptForm& prompt = *forms_->SchemePromptForm;
  prompt.Prepare(QString::fromStdString(caption), QString::fromStdString(message), QString::fromStdString(fileButton),
                 QString::fromStdString(listButton), QString::fromStdString(updateButton));
  dialogs_.RunModal(prompt);
  return static_cast<int>(prompt.Choice);
}

int TMainForm::ShowDataOverview(DeviceData* study) {
  TFrameDataOverview* overview = FrameDataOverview1;
  int result = 0;
  if (overview) {
    result = overview->ShowStudyOverview(study, &base_.preferences.QualityMeters);
    PanelDataDetail->resize(PanelDataDetail->width(), overview->PanelCounts->height() + PanelDataDetail->CaptionHeight() +
                                                          overview->PanelCounts->y() + 4);
  }
  ShowPanelFrame(FrameDataOverview1);
  if (AdvPanelDebug->isVisible()) FrameDebug1ShowStudyStatistics();
  return result;
}

void TMainForm::ShowDataOverview() {
  emit CurrentOverviewShown();
  if (base_.currentStudy) ShowDataOverview(base_.currentStudy);
}

int TMainForm::ReloadSchemeList() { return FileCommands->Files->ReloadSchemeList(); }

int TMainForm::ReapplySchemeAndProcess() { return FileCommands->Files->ReapplySchemeAndProcess(); }

void TMainForm::FrameDataOverview1ButtonEditHeaderClick() {
  DeviceData* study = base_.currentStudy;
  if (!study) return;
  ShowStudySetup(study, study->Layout, study->FileSchemeName, study->LoadedScheme ? &study->FileScheme : nullptr,
                 study->SchemeListIndex, study->Settings, study->Processing);
}

void TMainForm::FrameDataOverview1ButtonSaveClick() { FileCommands->Files->SaveDataClick(); }

void TMainForm::SaveDataVersion3Click() { FileCommands->Files->SaveDataVersion3Click(); }

// ---- print and export ----

void TMainForm::BindPrintExportDialogs() {
  if (!forms_ || !forms_->RangeSelectionForm || !forms_->SaveMultipleFilesForm || !forms_->AutomaticCounterReportsForm ||
      !forms_->CustomReportsFormInstance)
    return;
  PrintExportForms pf{forms_->RangeSelectionForm.get(), forms_->SaveMultipleFilesForm.get(),
                      forms_->AutomaticCounterReportsForm.get(), forms_->CustomReportsFormInstance.get()};
  FileCommands->PrintExport = std::make_unique<PrintExportCommands>(base_, ui_, dialogs_, pf);
}

void TMainForm::FrameDataOverview1ButtonPrintClick() {
  if (FileCommands->PrintExport) FileCommands->PrintExport->PrintClick();
}

void TMainForm::FrameDataOverview1ButtonExportClick() {
  if (FileCommands->PrintExport) FileCommands->PrintExport->ExportClick();
}

// ---- log panel ----

void TMainForm::LogFiles1Click() {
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
  LogFiles1->setChecked(false);
  RichEditLog->hide();
}

void TMainForm::ButtonClearLogClick() {
  const std::tm now = FileCommands->Now();
  std::error_code ec;
  if (!fs::exists(base_.logPath, ec)) {
    RichEditLog->clear();
    return;
  }
  if (ui_.ShowMessage("Clearing the log will erase the current contents of your log file and start a new one.\n\n"
                      "The old contents will be put in a file with today's date in case it is needed for later "
                      "retreival.\n\nAre you sure you would like to clear the log?",
                      "Clear log file?", MessageButtons::YesNo, MessageIcon::Question) != MessageResult::Yes)
    return;
  if (logfile::ArchiveLog(base_.logPath, now) == logfile::kArchived)
    RichEditLog->clear();
  else
    ui_.ShowMessage("Error renaming log file!", "Error");
}

// ---- web pages and About ----

void TMainForm::OpenWebPage(const std::string& address) {
  if (address.empty()) return;
  if (ui_.ShowMessage("Doing this will open up a web page using your default web browser.\n\nWould you like to "
                      "continue?",
                      "Open web browser?", MessageButtons::YesNo, MessageIcon::Question) == MessageResult::No)
    return;
  FileCommands->OpenUrl(QUrl(QString::fromStdString(address)));
}

void TMainForm::OnlineDocumentation1Click() { OpenWebPage(FileCommands->Addresses.Manual); }

void TMainForm::LarkspurWorkbookWebsite1Click() { OpenWebPage(FileCommands->Addresses.Website); }

void TMainForm::AboutLarkspurWorkbook1Click() { dialogs_.RunModal(*FileCommands->About); }

// ---- change log ----

void TMainForm::ShowChangeLog(const std::string& sinceVersion) {
  emit ChangeLogShown(QString::fromStdString(sinceVersion));
  if (ChangeLogBusy) return;
  ChangeLogBusy = true;
  // The change log lies beside the shipped schemes' folder, in the program's data.
  const auto lines = changelog::ReadLines((fs::path(base_.defaultFolder).parent_path() / "change_log.txt").string());
  HelpPanelControls controls{AdvPanelHelp, LabelHelpTitle, LabelHelpChangesSince, ComboBoxChangeLogVersions,
                             RichEditHelpText};
  const changelog::View view = changelog::BuildView(lines, sinceVersion, FileCommands->Addresses.Website);
  FillHelpPanel(controls, view);
  AdvPanelHelp->SetCaption(QString::fromStdString(view.Caption));
  AdvPanelHelp->show();
  AdvPanelHelp->raise();
  ChangeLogBusy = false;
}

void TMainForm::ViewChangeLog1Click() { ShowChangeLog(""); }

void TMainForm::ComboBoxChangeLogVersionsChange() { ShowChangeLog(ComboBoxChangeLogVersions->currentText().toStdString()); }

void TMainForm::BitmapButtonChangeLogPrintClick() {
  FileCommands->PrintHelpText(*RichEditHelpText, LabelHelpTitle->text());
}

// ---- update check ----

void TMainForm::CheckForUpdate1Click(bool interactive) {
  MainFormFileCommands& c = *FileCommands;
  // One check or update at a time; the running one answers. The current folder stays as it is: the
  // update works with whole paths.
  if (c.Updates->Running() || c.Update->Running()) return;
  c.UpdateInteractive = interactive;
  const WebAddresses& a = c.Addresses;
  c.Updates->Start(QUrl(QString::fromStdString(a.UpdateFileUrl(base_.isBeta))),
                   QString::fromStdString(UpdateAgent(base_.isBeta)), base_.versionText, a.Website);
}

void TMainForm::DoUpdate(const UpdateResult& update) {
  MainFormFileCommands& c = *FileCommands;
  const auto key = ParseMinisignPublicKey(c.Addresses.UpdatePublicKey);
  if (!key) return;
  UpdatePlace place;
  place.CacheFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString() +
                      "/LarkspurWorkbook/update";
  place.DocumentsFolder = base_.documentsFolder;
  place.Prefix = c.InstallPrefix;
  if (base_.preferences.WebUpdateLogging) place.LogFile = base_.appDataFolder + "WUPDATE.LOG";
  c.UpdateCancelled = false;
  c.UpdatePanelShown = false;
  c.Update->DoUpdate(update, *key, place, QString::fromStdString(UpdateAgent(base_.isBeta)));
}

void TMainForm::StopUpdateDownload() {
  if (FileCommands && FileCommands->Update) FileCommands->Update->Cancel();
}

void TMainForm::WebUpdateMainFileProgress(const QString& fileName, qint64 size, qint64 position) {
  if (fileName.toLower().endsWith(QStringLiteral(".inf"))) return;  // the control file
  MainFormFileCommands& c = *FileCommands;
  if (!c.UpdatePanelShown) {
    c.UpdatePanelShown = true;
    StaticTextLWBUpdateStatus->setText(QStringLiteral("Update started."));
    AdvPanelSoftwareUpdate->show();
    AdvPanelSoftwareUpdate->raise();
  }
  if (BitmapButtonLWBUpdateAbort->isHidden()) BitmapButtonLWBUpdateAbort->show();
  // A package is at most WebUpdate::kMaxPackageBytes, well inside the bar's range.
  if (AdvSmoothProgressBarLWBUpdate->maximum() != size) AdvSmoothProgressBarLWBUpdate->setMaximum(static_cast<int>(size));
  AdvSmoothProgressBarLWBUpdate->setValue(static_cast<int>(position));
}

void TMainForm::BitmapButtonLWBUpdateAbortClick() { FileCommands->UpdateCancelled = true; }

void TMainForm::WebUpdateMainProgressCancel(bool& cancel) {
  if (!FileCommands->UpdateCancelled) return;
  FileCommands->UpdateCancelled = false;
  BitmapButtonLWBUpdateAbort->hide();
  cancel = true;
  StaticTextLWBUpdateStatus->setText(QStringLiteral("Update aborted!"));
  SetStatusText(kStatusUpdate, QStringLiteral("Larkspur Workbook update aborted."));
}

void TMainForm::WebUpdateMainSuccess() {
  AdvSmoothProgressBarLWBUpdate->setValue(AdvSmoothProgressBarLWBUpdate->maximum());
  StaticTextLWBUpdateStatus->setText(QStringLiteral("Update finished.  Larkspur Workbook needs to be restarted."));
  SetStatusText(kStatusUpdate, QStringLiteral("Update finished.  Larkspur Workbook must be restarted."));
  BitmapButtonLWBUpdateAbort->hide();
}

void TMainForm::TimerUpdateCheckTimer() {
  TimerUpdateCheck->stop();
  if (!base_.preferences.AutoUpdate) return;
  if (InternetConnected && InternetConnected())
    CheckForUpdate1Click(false);
  else
    SetStatusText(kStatusUpdate, UpdateTexts::kNoConnection);
}

}  // namespace lwb
