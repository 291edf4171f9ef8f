// What the main window keeps for its file, print, export, log, web-page and About commands (the
// handlers are TMainForm's, in MainFormFile.cpp): the command objects, the web addresses read from the
// settings when the window is made (which the help panel and the update commands read too) and the
// About box.
#pragma once

#include <memory>

#include "ui/PrintExportCommands.h"
#include "ui/StudyFileCommands.h"
#include "ui/UpdateCheck.h"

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
};

}  // namespace lwb
