/*
 * Ties the update check and the package download to the main window. CheckForUpdate starts an
 * UpdateCheck, whose Finished signal reaches Answer; Answer builds UpdateActions and hands them to
 * ShowUpdateResult, and a chosen update comes back through DoUpdate into WebUpdate. WebUpdate's
 * signals then drive the update panel: FileProgress shows the panel and moves the bar,
 * ProgressCancel turns a pressed Abort into a cancel, and Succeeded, Kept, Failed or Cancelled end
 * the run. The version being installed is held in updating_ and moves to installed_ on success,
 * after which a check only reports that a restart is needed.
 */
#include "ui/UpdateCommands.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <QUrl>

#include "device/LWBBase.h"
#include "platform/UiServices.h"
#include "ui/UpdateCheck.h"
#include "ui/UpdateDownload.h"
#include "ui/UpdatePackage.h"
#include "ui/UpdateSignature.h"
#include "widgets/BitmapButton.h"
#include "widgets/DesktopDialogs.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

// InstallPrefix comes from the running executable's folder. WebUpdate installs into it, and Kept
// names it as the tar target.
UpdateCommands::UpdateCommands(LWBBase& base, platform::UiServices& ui, DesktopDialogs& dialogs,
                               const WebAddresses& addresses, UpdateWindow window)
    : InstallPrefix(InstallPrefixOf(QCoreApplication::applicationDirPath().toStdString())),
      base_(base),
      ui_(ui),
      dialogs_(dialogs),
      addresses_(addresses),
      window_(std::move(window)),
      check_(std::make_unique<UpdateCheck>()),
      download_(std::make_unique<WebUpdate>()) {
  connect(check_.get(), &UpdateCheck::Finished, this, &UpdateCommands::Answer);
  // WebUpdate asks whether to cancel through a callback that returns bool. This adapts it to
  // ProgressCancel's out parameter, which stays false unless Abort was pressed.
  download_->ProgressCancel = [this] {
    bool cancel = false;
    ProgressCancel(cancel);
    return cancel;
  };
  connect(download_.get(), &WebUpdate::FileProgress, this, &UpdateCommands::FileProgress);
  connect(download_.get(), &WebUpdate::Success, this, &UpdateCommands::Succeeded);
  // Only the button is hidden here. When the cancel came from Abort, ProgressCancel has already
  // set the status texts.
  connect(download_.get(), &WebUpdate::Cancelled, this, [this] { window_.Abort->hide(); });
  connect(download_.get(), &WebUpdate::Kept, this, &UpdateCommands::Kept);
  connect(download_.get(), &WebUpdate::Failed, this, &UpdateCommands::Failed);
}

UpdateCommands::~UpdateCommands() = default;

void UpdateCommands::CheckForUpdate(bool interactive) {
  // The current folder stays as it is: the update works with whole paths.
  if (check_->Running() || download_->Running()) return;
  // After a successful install no server is asked. The status says a restart is needed, and an
  // interactive check also explains it in a box.
  if (!installed_.empty()) {
    window_.SetStatus(UpdateTexts::kRestart);
    if (interactive)
      ui_.ShowMessage("Larkspur Workbook " + installed_ +
                          " has been installed and is used once Larkspur Workbook is restarted.  Please restart "
                          "Larkspur Workbook before you check for updates again.",
                      "Update installed", platform::MessageButtons::Ok, platform::MessageIcon::Information);
    return;
  }
  // Kept for Answer, which runs later when Finished arrives. Only one check runs at a time, so one
  // flag is enough.
  interactive_ = interactive;
  // The beta flag chooses the control file and the agent. The running version is compared with the
  // server's, and the web site serves as the download page when the control file names none.
  check_->Start(QUrl(QString::fromStdString(addresses_.UpdateFileUrl(base_.isBeta))),
                QString::fromStdString(UpdateAgent(base_.isBeta)), base_.versionText, addresses_.Website);
}

void UpdateCommands::Answer(const UpdateResult& result) {
  UpdateActions actions;
  actions.SetStatus = window_.SetStatus;
  actions.OpenUrl = [this](const std::string& page) { dialogs_.OpenUrl(page); };
  // The log file is chosen now and captured by value. LogFile is empty when update logging is off,
  // and AppendUpdateLog then writes nothing.
  actions.Log = [log = LogFile()](const std::string& line) { AppendUpdateLog(log, line); };
  // Without a public key for updates nothing is installed; the download page is offered instead.
  std::string keyError;
  // The key is parsed only to decide. A parsable key makes the update installable through
  // DoUpdate; otherwise CannotInstall carries the parser's error after the fixed sentence.
  if (ParseMinisignPublicKey(addresses_.UpdatePublicKey, &keyError))
    actions.DoUpdate = [this](const UpdateResult& u) { DoUpdate(u); };
  else
    actions.CannotInstall = "This copy of Larkspur Workbook cannot verify updates, so it does not install them.  " +
                            keyError;
  ShowUpdateResult(result, interactive_, base_.preferences.AutoDownloadUpdate, ui_, actions);
}

void UpdateCommands::DoUpdate(const UpdateResult& update) {
  // The key is parsed again here, so a key setting that cannot be parsed makes DoUpdate do nothing
  // at all.
  const auto key = ParseMinisignPublicKey(addresses_.UpdatePublicKey);
  if (!key) return;
  // The cache folder receives the download, the documents folder receives a package that is kept,
  // and the prefix receives an installed one.
  UpdatePlace place;
  place.CacheFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString() +
                      "/LarkspurWorkbook/update";
  place.DocumentsFolder = base_.documentsFolder;
  place.Prefix = InstallPrefix;
  place.LogFile = LogFile();
  // These are reset for each run. A leftover Abort press must not cancel the new download, the
  // panel is shown again on the new run's first progress, and updating_ names the version that
  // Succeeded records.
  cancelled_ = false;
  panelShown_ = false;
  updating_ = update.Version;
  download_->DoUpdate(update, *key, place, QString::fromStdString(UpdateAgent(base_.isBeta)), base_.versionText);
}

std::string UpdateCommands::LogFile() const {
  // appDataFolder is joined without a separator, so it must already end with one.
  return base_.preferences.WebUpdateLogging ? base_.appDataFolder + "WUPDATE.LOG" : std::string();
}

// This bypasses ProgressCancel, so no status text changes. WebUpdate still removes its files and
// emits Cancelled.
void UpdateCommands::Stop() { download_->Cancel(); }

void UpdateCommands::FileProgress(const QString& fileName, qint64 size, qint64 position) {
  // Matched case-insensitively, so the panel and bar follow only the package.
  if (fileName.toLower().endsWith(QStringLiteral(".inf"))) return;  // the control file
  // The panel is shown and raised once per update, on its first progress step.
  if (!panelShown_) {
    panelShown_ = true;
    window_.Status->setText(QStringLiteral("Update started."));
    window_.Panel->show();
    window_.Panel->raise();
  }
  if (window_.Abort->isHidden()) window_.Abort->show();
  // A package is at most WebUpdate::kMaxPackageBytes, well inside the bar's range.
  if (window_.Progress->maximum() != size) window_.Progress->setMaximum(static_cast<int>(size));
  // Position stays within size, because WebUpdate refuses data beyond the announced size before it
  // reports progress.
  window_.Progress->setValue(static_cast<int>(position));
}

void UpdateCommands::Abort() { cancelled_ = true; }

// Consumes one Abort press: clearing cancelled_ makes the next question answer false. The texts
// are set here because the Cancelled handler only hides the button.
void UpdateCommands::ProgressCancel(bool& cancel) {
  if (!cancelled_) return;
  cancelled_ = false;
  window_.Abort->hide();
  cancel = true;
  window_.Status->setText(QStringLiteral("Update aborted!"));
  window_.SetStatus("Larkspur Workbook update aborted.");
}

void UpdateCommands::Succeeded() {
  // From now on CheckForUpdate asks no server until the program restarts.
  installed_ = updating_;
  window_.Progress->setValue(window_.Progress->maximum());
  window_.Status->setText(QStringLiteral("Update finished.  Larkspur Workbook needs to be restarted."));
  window_.SetStatus(UpdateTexts::kRestart);
  window_.Abort->hide();
}

namespace {

// `text` as one word of the shell.
std::string ShellQuoted(const std::string& text) {
  // Each single quote closes the quote, adds an escaped quote and reopens it. For example, it's
  // becomes 'it'\''s'.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

// WebUpdate has saved the verified package and its signature in the documents folder; this message
// explains how to unpack it by hand.
void UpdateCommands::Kept(const QString& path, const QString& reason) {
  window_.Abort->hide();
  window_.Status->setText(QStringLiteral("Update downloaded, not installed."));
  window_.SetStatus("Larkspur Workbook update downloaded, not installed.");
  // The package is a .tar.gz of the installed tree (bin/, share/): it is unpacked over the prefix.
  const std::string package = path.toStdString();
  // WebUpdate keeps a package with a non-empty prefix only when that folder may not be changed, so
  // the command uses sudo and unpacks there. With no prefix it unpacks into ~/.local, which stays
  // unquoted so the shell expands the tilde.
  const bool readOnly = !InstallPrefix.empty();
  const std::string command = std::string(readOnly ? "sudo " : "") + "tar -xzf " + ShellQuoted(package) + " -C " +
                              (readOnly ? ShellQuoted(InstallPrefix) : "~/.local");
  ui_.ShowMessage(
      "Larkspur Workbook " + updating_ + " was downloaded and verified, but it cannot be installed here: " +
          reason.toStdString() + "\n\nThe package and its signature were saved as\n" + package + "\n" + package +
          ".minisig\n\nThe package is a .tar.gz of the program's folders bin/ and share/.  To install it by hand, "
          "unpack it into the folder " +
          (readOnly ? "Larkspur Workbook is installed in" : "you install programs in") +
          ", for example with\n\n    " + command + "\n\nand then start Larkspur Workbook again" +
          (readOnly ? "." : " from there (~/.local/bin/larkspur-workbook)."),
      "Update not installed", platform::MessageButtons::Ok, platform::MessageIcon::Information);
}

// WebUpdate has already removed its files and logged the message; only the panel, the status and
// the error box remain.
void UpdateCommands::Failed(const QString& message) {
  window_.Abort->hide();
  window_.Status->setText(QStringLiteral("Update failed!"));
  window_.SetStatus("Larkspur Workbook update failed.");
  ui_.ShowMessage("The update was not installed.\n\n" + message.toStdString(), "Update failed",
                  platform::MessageButtons::Ok, platform::MessageIcon::Error);
}

}  // namespace lwb
