// The program's forms, made once at start-up in a fixed order and owned here: the main window first
// (it becomes the application's main window), then the dialogs that the commands show when needed.
// The start-up destroys the application object before these forms, so no form's destructor may use it.
#pragma once

#include <memory>

namespace lwb {

class CustomReportsForm;
class DesktopDialogs;
class LWBBase;
class TAutomaticCounterReportsForm;
class TFilenameFormatForm;
class TLayoutSelectionForm;
class TMainForm;
class TNYSDOTExportForm;
class TRangeSelectionForm;
class TSaveMultipleFilesForm;
class TSchemePromptForm;
namespace platform {
class UiServices;
}

class DesktopForms {
 public:
  // Makes every form in order. `base`, `ui` and `dialogs` must outlive the use the forms make of them.
  DesktopForms(LWBBase& base, platform::UiServices& ui, DesktopDialogs& dialogs);
  ~DesktopForms();
  DesktopForms(const DesktopForms&) = delete;
  DesktopForms& operator=(const DesktopForms&) = delete;

  // In the order they are made (the about box, the password dialog and the layout chooser join them
  // where their screens are built).
  std::unique_ptr<TMainForm> MainForm;
  std::unique_ptr<TAutomaticCounterReportsForm> AutomaticCounterReportsForm;
  std::unique_ptr<TRangeSelectionForm> RangeSelectionForm;
  std::unique_ptr<TSchemePromptForm> SchemePromptForm;
  std::unique_ptr<TFilenameFormatForm> FilenameFormatForm;
  std::unique_ptr<TNYSDOTExportForm> NYSDOTExportForm;
  std::unique_ptr<TSaveMultipleFilesForm> SaveMultipleFilesForm;
  std::unique_ptr<TLayoutSelectionForm> LayoutSelectionForm;
  std::unique_ptr<CustomReportsForm> CustomReportsFormInstance;
};

}  // namespace lwb
