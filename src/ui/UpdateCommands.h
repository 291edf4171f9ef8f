// The update topic of the main window: the update check (from the Online menu, the preferences
// screen and the timer after the first show) and the download and installation of a found update with
// its progress in the update panel. The window owns one; its handlers of the same names call it.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;

namespace lwb {

class DesktopDialogs;
class FloatingPanel;
class LWBBase;
class TBitmapButton;
class UpdateCheck;
class WebUpdate;
struct UpdateResult;
struct WebAddresses;
namespace platform {
class UiServices;
}

// The update panel's controls and what the update commands ask of the rest of the window.
struct UpdateWindow {
  FloatingPanel* Panel = nullptr;  // "Larkspur Workbook Update"
  QProgressBar* Progress = nullptr;
  QLabel* Status = nullptr;
  TBitmapButton* Abort = nullptr;  // shown while a download runs
  std::function<void(const std::string&)> SetStatus;  // status panel 2
};

class UpdateCommands : public QObject {
 public:
  // `addresses` are read at each check (the update server, the web site, the public key for updates).
  // A download page is opened through `dialogs`.
  UpdateCommands(LWBBase& base, platform::UiServices& ui, DesktopDialogs& dialogs, const WebAddresses& addresses,
                 UpdateWindow window);
  ~UpdateCommands() override;

  // The check; interactive when the user asked for it. One check or update at a time: while one runs
  // this does nothing. Once an update is installed, until the program restarts, no server is asked:
  // the check says that the installed update waits for the restart.
  void CheckForUpdate(bool interactive);
  // Downloads, verifies and installs the update the check found; nothing without a public key.
  void DoUpdate(const UpdateResult& update);
  // Ends a running download without a question (the window closes).
  void Stop();

  // The download's events: its progress (the control file's is passed over), the question whether to
  // cancel (true once after Abort), its success.
  void FileProgress(const QString& fileName, qint64 size, qint64 position);
  void ProgressCancel(bool& cancel);
  void Succeeded();
  // The update panel's Abort: the download ends at its next progress step.
  void Abort();

  UpdateCheck& Checker() const { return *check_; }
  WebUpdate& Download() const { return *download_; }
  // Abort was pressed and the download has not yet ended for it.
  bool Cancelled() const { return cancelled_; }
  // The version installed by this run of the program; empty: none.
  const std::string& Installed() const { return installed_; }

  // The running program's installed tree; empty: none (the package is kept, not installed).
  std::string InstallPrefix;

 private:
  void Answer(const UpdateResult& result);
  void Kept(const QString& path, const QString& reason);
  void Failed(const QString& message);
  std::string LogFile() const;

  LWBBase& base_;
  platform::UiServices& ui_;
  DesktopDialogs& dialogs_;
  const WebAddresses& addresses_;
  UpdateWindow window_;
  std::unique_ptr<UpdateCheck> check_;
  std::unique_ptr<WebUpdate> download_;
  bool interactive_ = false;  // the running check was asked for by the user
  bool panelShown_ = false;   // the update panel was shown for the running update
  bool cancelled_ = false;
  std::string updating_;   // the version of the running update
  std::string installed_;  // the version installed, waiting for the restart
};

}  // namespace lwb
