// What the main window keeps for its file, print, export, log, web-page, About, change-log and
// update-check commands (the handlers are TMainForm's, in MainFormFile.cpp): the command objects, the
// web addresses, the About box, and the openers they go through, which tests replace.
#pragma once

#include <QUrl>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "ui/PrintExportCommands.h"
#include "ui/StudyFileCommands.h"
#include "ui/UpdateCheck.h"
#include "ui/UpdateDownload.h"

class QTextEdit;

namespace lwb {

class TAboutForm;

struct MainFormFileCommands {
  MainFormFileCommands();
  ~MainFormFileCommands();

  std::unique_ptr<StudyFileWindow> Window;  // the window as the file commands see it
  std::unique_ptr<StudyFileCommands> Files;
  std::unique_ptr<PrintExportCommands> PrintExport;
  std::unique_ptr<UpdateCheck> Updates;
  std::unique_ptr<WebUpdate> Update;  // the download and installation of a found update
  std::string InstallPrefix;          // the running program's installed tree; empty: none
  bool UpdatePanelShown = false;      // the update panel was shown for the running update
  bool UpdateCancelled = false;       // Abort was pressed; the download ends at its next progress step
  std::unique_ptr<TAboutForm> About;
  WebAddresses Addresses;
  bool UpdateInteractive = false;  // the running check was asked for by the user

  // ---- what the commands go through besides the dialogs; each has a default that does the real thing ----
  std::function<void(const QUrl&)> OpenUrl;
  std::function<std::tm()> Now;  // local time
  std::function<void(QTextEdit&, const QString& title)> PrintHelpText;  // on the default printer
};

}  // namespace lwb
