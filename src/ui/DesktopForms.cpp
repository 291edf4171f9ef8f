/*
 * Builds and tears down the program's forms. The main window is made first and is the parent
 * passed to most dialogs, while the two report forms are made without one. The main window also
 * receives this object.
 */
#include "ui/DesktopForms.h"

#include "dialogs/FilenameFormatForm.h"
#include "dialogs/NYSDOTExportForm.h"
#include "dialogs/RangeSelectionForm.h"
#include "dialogs/SaveMultipleFilesForm.h"
#include "dialogs/SchemePromptForm.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "ui/MainForm.h"
#include "views/LayoutSelectionForm.h"

namespace lwb {

DesktopForms::DesktopForms(LWBBase& base, platform::UiServices& ui, DesktopDialogs& dialogs) {
  // When TMainForm is constructed, every other form pointer here is still null.
  MainForm = std::make_unique<TMainForm>(base, ui, dialogs, this);
  QWidget* main = MainForm.get();
  AutomaticCounterReportsForm = std::make_unique<TAutomaticCounterReportsForm>();
  RangeSelectionForm = std::make_unique<TRangeSelectionForm>(ui, dialogs, main);
  SchemePromptForm = std::make_unique<TSchemePromptForm>(main);
  FilenameFormatForm = std::make_unique<TFilenameFormatForm>(main);
  NYSDOTExportForm = std::make_unique<TNYSDOTExportForm>(main);
  SaveMultipleFilesForm = std::make_unique<TSaveMultipleFilesForm>(ui, dialogs, main);
  LayoutSelectionForm = std::make_unique<TLayoutSelectionForm>(main);
  // The layout chooser is handed over only once it exists. BindPrintExportDialogs runs last, after
  // every form is in place.
  MainForm->SetLayoutChooser(LayoutSelectionForm.get());
  CustomReportsFormInstance = std::make_unique<CustomReportsForm>();
  MainForm->BindPrintExportDialogs();
}

DesktopForms::~DesktopForms() {
  // The dialogs are children of the main window: they go first, while it still stands.
  CustomReportsFormInstance.reset();
  LayoutSelectionForm.reset();
  SaveMultipleFilesForm.reset();
  NYSDOTExportForm.reset();
  FilenameFormatForm.reset();
  SchemePromptForm.reset();
  RangeSelectionForm.reset();
  AutomaticCounterReportsForm.reset();
  // The main window is destroyed last, after every dialog that was made with it as parent.
  MainForm.reset();
}

}  // namespace lwb
