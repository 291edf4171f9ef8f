// What the main window keeps for its file, print, export, log, web-page and About commands (the
// handlers are TMainForm's, in MainFormFile.cpp): the command objects, the web addresses (which the
// help panel and the update commands read too), the About box, and the openers they go through, which
// tests replace.
#pragma once

#include <QUrl>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "ui/PrintExportCommands.h"
#include "ui/StudyFileCommands.h"
#include "ui/UpdateCheck.h"

class QTextEdit;

namespace lwb {

class TAboutForm;

struct MainFormFileCommands {
  MainFormFileCommands();
  ~MainFormFileCommands();

  std::unique_ptr<StudyFileWindow> Window;  // the window as the file commands see it
  std::unique_ptr<StudyFileCommands> Files;
  std::unique_ptr<PrintExportCommands> PrintExport;
  std::unique_ptr<TAboutForm> About;
  WebAddresses Addresses;

  // ---- what the commands go through besides the dialogs; each has a default that does the real thing ----
  std::function<void(const QUrl&)> OpenUrl;
  std::function<std::tm()> Now;  // local time
  std::function<void(QTextEdit&, const QString& title)> PrintHelpText;  // on the default printer
};

}  // namespace lwb
