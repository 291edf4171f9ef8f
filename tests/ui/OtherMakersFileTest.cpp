// Another maker's data file (".ec0" to ".ec9") in the window: it is recognised and opens as an empty
// study, and wherever that study's dates show (the range dialog, a report) they read as the empty date,
// never as a year far past every real date.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "device/LWBBase.h"
#include "dialogs/RangeSelectionForm.h"
#include "dialogs/SaveMultipleFilesForm.h"
#include "export/Exports.h"
#include "fixtures/TempHome.h"
#include "platform/UiServices.h"
#include "reportengine/TextDump.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "reports/PrintReports.h"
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

// Printing the empty study (the data overview of the study opened before stays reachable): the range
// dialog and the weekly report show 1 January 1970, the date that stands for none.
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
