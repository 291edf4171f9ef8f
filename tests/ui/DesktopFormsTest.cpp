// The program's forms in the order the start-up makes them: the main window first, its dialogs after it.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QPushButton>

#include <memory>
#include <vector>

#include "device/LWBBase.h"
#include "dialogs/RangeSelectionForm.h"
#include "fixtures/SynthStudies.h"
#include "fixtures/TempHome.h"
#include "platform/UiServices.h"
#include "synth/Synth.h"
#include "ui/DesktopForms.h"
#include "ui/MainForm.h"
#include "ui/MainFormFile.h"
#include "ui/UiTestApp.h"
#include "views/FrameDataOverview.h"
#include "widgets/DesktopDialogs.h"

namespace lwb {
namespace {

// Print Reports and Export Data on an opened study reach the range dialog that the forms made after
// the window (both once crashed on a dialog that did not exist yet when the window bound them).
TEST(DesktopForms, PrintAndExportReachTheDialogsMadeAfterTheWindow) {
  testing::UiApp();
  testing::TempHome home;
  platform::RecordingUiServices ui;
  auto base = std::make_unique<LWBBase>(&ui);
  base->SetProgramFolder(LWB_TEST_SOURCE_DIR "/data");
  ASSERT_EQ(base->Startup("2.4.1.17", false, {"larkspur-workbook"}), kStartupOk);
  RecordingDesktopDialogs dialogs;
  auto forms = std::make_unique<DesktopForms>(*base, ui, dialogs);
  TMainForm& form = *forms->MainForm;

  const synth::Scenario scenario = synth::TwoLaneScenario(synth::Format::TickRecord, 0.5, 300, 5);
  DeviceData study;
  testing::FillFromScenario(scenario, study);
  const std::string path = (home.Root() / "east.lwb").string();
  ASSERT_EQ(study.SaveToFile(path), 0);
  form.OpenDataFile(QString::fromStdString(path));
  ASSERT_EQ(base->currentStudy, &base->fileStudy);

  ASSERT_NE(form.FileCommands->PrintExport, nullptr);
  std::vector<std::string> shown;
  dialogs.onModal = [&](QDialog& dialog) {
    auto* range = qobject_cast<TRangeSelectionForm*>(&dialog);
    EXPECT_EQ(range, forms->RangeSelectionForm.get());
    if (range) shown.push_back(range->AdvPanelSelection->title().toStdString());
    return QDialog::Rejected;  // cancelled
  };
  form.FrameDataOverview1->ButtonPrint->click();
  form.FrameDataOverview1->ButtonExport->click();
  form.PrintReports1->trigger();
  form.ExportData1->trigger();
  EXPECT_EQ(shown, (std::vector<std::string>{"Report Selection", "Export Selection", "Report Selection",
                                              "Export Selection"}));

  // As the start-up ends: the application object first, then the forms.
  base.reset();
  forms.reset();
}

}  // namespace
}  // namespace lwb
