// Another maker's data file (".ec0" to ".ec9") in the window: it is recognised and opens as an empty
// study, and wherever that study's dates show (the range dialog, a report) they read as the empty date,
// never as a year far past every real date.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "device/LWBBase.h"
#include "dialogs/RangeSelectionForm.h"
#include "dialogs/SaveMultipleFilesForm.h"
#include "export/Exports.h"
#include "fixtures/SynthStudies.h"
#include "fixtures/TempHome.h"
#include "platform/UiServices.h"
#include "reportengine/TextDump.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "reports/PrintReports.h"
#include "synth/Synth.h"
#include "views/FrameDataOverview.h"
#include "widgets/FloatingPanel.h"
#include "ui/MainWindowRig.h"
#include "ui/PrintExportCommands.h"
#include "ui/UiTestApp.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;

// A few bytes under another maker's extension: the program reads nothing of it.
std::string WriteOtherMakersFile(const fs::path& folder, const std::string& name = "site.ec0") {
  const fs::path path = folder / name;
  std::ofstream(path, std::ios::binary) << "\x01\x02 not read \x03";
  return path.string();
}

// Every text the widget and its children show.
std::string ShownTexts(const QWidget& top) {
  std::string all;
  for (const QLabel* l : top.findChildren<QLabel*>()) all += l->text().toStdString() + "\n";
  for (const QLineEdit* e : top.findChildren<QLineEdit*>()) all += e->text().toStdString() + "\n";
  return all;
}

TEST(OtherMakersFile, OpensInTheWindowAsAnEmptyStudyWithNothingToProcess) {
  testing::MainWindowRig rig;
  rig.Show();
  const std::string path = WriteOtherMakersFile(rig.home.Root());
  rig.dialogs.paths = {path};
  rig.form->Open1->setEnabled(true);
  rig.form->Open1->trigger();
  ASSERT_EQ(rig.ui.messages.size(), 1u);
  EXPECT_EQ(rig.ui.messages[0].caption, "Importing of MetroCount files is experimental!");
  const DeviceData& study = rig.base->fileStudy;
  EXPECT_EQ(rig.base->currentStudy, &study);
  EXPECT_EQ(std::string(study.Title), "site.ec0");
  EXPECT_EQ(study.RawMemoryLength, 0u);
  EXPECT_EQ(rig.form->StatusText(1).toStdString(), "No data to process!");
  EXPECT_FALSE(rig.form->PrintReports1->isEnabled());
  EXPECT_FALSE(rig.form->ExportData1->isEnabled());
  EXPECT_EQ(ShownTexts(*rig.form).find("60267"), std::string::npos);
}

// A study with figures is shown, then another maker's file is opened: the overview of the first study
// does not stay on screen under the new name, and nothing offers to print, export or edit the settings
// of a study that is not shown. Opening a study with data afterwards shows its overview again.
TEST(OtherMakersFile, PutsAwayTheOverviewOfTheStudyShownBefore) {
  testing::MainWindowRig rig;
  rig.Show();
  const fs::path folder = rig.home.Root();
  const auto makeStudyFile = [&](const std::string& name) {
    DeviceData s;
    testing::FillFromScenario(synth::TwoLaneScenario(synth::Format::TickRecord, 0.5, 400, 3), s);
    std::strcpy(s.Settings.Location, name.c_str());
    EXPECT_EQ(s.SaveToFile((folder / name).string()), 0);
    return (folder / name).string();
  };
  const std::string study = makeStudyFile("north.lwb");
  const std::string other = WriteOtherMakersFile(folder, "sample.ec0");
  TMainForm& f = *rig.form;
  TFrameDataOverview& overview = *f.FrameDataOverview1;
  const std::vector<QAction*> studyCommands{f.Save1, f.SaveDataVersion3, f.PrintReports1, f.ExportData1};

  f.OpenDataFile(QString::fromStdString(study));
  ASSERT_TRUE(overview.isVisible());
  ASSERT_TRUE(f.PanelDataDetail->isVisible());
  EXPECT_EQ(f.PanelDataDetail->Caption().toStdString(), "Data Overview - north.lwb");
  for (QAction* a : studyCommands) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
  // Its settings are open for editing when the other file comes.
  overview.ButtonEditHeader->click();
  ASSERT_NE(f.OpenFrame(), nullptr);
  ASSERT_TRUE(f.PanelDataSetup->isVisible());

  f.OpenDataFile(QString::fromStdString(other));
  EXPECT_EQ(rig.base->currentStudy, &rig.base->fileStudy);
  EXPECT_EQ(std::string(rig.base->fileStudy.Title), "sample.ec0");
  EXPECT_EQ(f.StatusText(1).toStdString(), "No data to process!");
  EXPECT_FALSE(overview.isVisible());
  EXPECT_FALSE(f.PanelDataDetail->isVisible());
  EXPECT_FALSE(overview.ButtonPrint->isVisible());
  EXPECT_FALSE(overview.ButtonExport->isVisible());
  EXPECT_FALSE(f.PanelDataSetup->isVisible());
  EXPECT_EQ(f.OpenFrame(), nullptr);
  for (QAction* a : studyCommands) EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();

  f.OpenDataFile(QString::fromStdString(study));
  EXPECT_TRUE(overview.isVisible());
  EXPECT_TRUE(f.PanelDataDetail->isVisible());
  EXPECT_EQ(f.PanelDataDetail->Caption().toStdString(), "Data Overview - north.lwb");
  for (QAction* a : studyCommands) EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

// Printing the empty study, as the print command would for it: the range dialog and the weekly
// report show 1 January 1970, the date that stands for none.
TEST(OtherMakersFile, RangeDialogAndReportShowTheEmptyDate) {
  testing::UiApp();
  testing::TempHome home;
  platform::RecordingUiServices ui;
  RecordingDesktopDialogs dialogs;
  LWBBase base{&ui};
  base.SetExports(std::make_unique<Exports>());
  base.exportFolder = home.Root().string();
  DeviceData study;
  ASSERT_EQ(study.LoadFromFile(WriteOtherMakersFile(home.Root(), "SITE.EC7"), nullptr), 2);
  study.ProcessData(false);
  base.currentStudy = &study;

  TRangeSelectionForm range(ui, dialogs);
  TSaveMultipleFilesForm multiple(ui, dialogs);
  TAutomaticCounterReportsForm daily;
  CustomReportsForm custom;
  struct Shown : PrintOutput {
    bool HasDisplay() override { return true; }
    bool Preview(const report::Document& d, const report::PreviewOptions&, std::string*) override {
      document = d;
      ++previews;
      return true;
    }
    bool Print(const report::Document&, std::string*) override { return true; }
    bool WritePdf(const report::Document&, const std::string&, std::string*) override { return true; }
    report::Document document;
    int previews = 0;
  } output;
  std::string dialogTexts;
  dialogs.onModal = [&](QDialog& d) {
    if (&d != &range) return int(QDialog::Rejected);
    range.show();
    dialogTexts = ShownTexts(range) + range.ComboBoxStartDate->currentText().toStdString();
    for (size_t row = 0; row < range.Rows().size(); ++row)
      if (range.Rows()[row].TypeBit == 256) range.AdvStringGridSelectionCheckBoxClick(int(row), true);
    range.ButtonSave->click();
    return range.result();
  };
  PrintExportCommands commands(base, ui, dialogs, PrintExportForms{&range, &multiple, &daily, &custom}, &output);
  commands.PrintClick();

  EXPECT_EQ(range.MaskEditDataStartDate->text().toStdString(), "01/01/1970");
  EXPECT_EQ(range.MaskEditDataStopDate->text().toStdString(), "01/01/1970");
  EXPECT_EQ(range.ComboBoxStartDate->currentText().toStdString(), "01/01/1970");
  EXPECT_EQ(dialogTexts.find("60267"), std::string::npos) << dialogTexts;
  ASSERT_EQ(output.previews, 1) << (ui.messages.empty() ? "" : ui.messages[0].caption);
  const std::string report = report::TextDump(output.document, false).toStdString();
  EXPECT_NE(report.find("Week of 01/01/1970"), std::string::npos) << report;
  EXPECT_EQ(report.find("60267"), std::string::npos) << report;
}

}  // namespace
}  // namespace lwb
