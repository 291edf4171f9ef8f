// Print Reports and Export Data: which file dialog each export type asks with, what a failed export or
// print shows, and the page-count question before a large print.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <filesystem>

#include "device/LWBBase.h"
#include "dialogs/DialogFixtures.h"
#include "dialogs/RangeSelectionForm.h"
#include "dialogs/SaveMultipleFilesForm.h"
#include "export/Exports.h"
#include "fixtures/PdfRuns.h"
#include "fixtures/TempHome.h"
#include "platform/Registry.h"
#include "reportengine/Render.h"
#include "platform/UiServices.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "reports/PrintReports.h"
#include "ui/PrintExportCommands.h"
#include "ui/UiTestApp.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using platform::MessageResult;

// A printer that refuses everything and remembers what it was given.
class RefusingOutput : public PrintOutput {
 public:
  bool HasDisplay() override { return true; }
  // Keeps the document and options for later checks, sets a fixed error and returns false, so
  // every print attempt counts as failed.
  bool Preview(const report::Document& document, const report::PreviewOptions& options, std::string* error) override {
    ++previews;
    shown = document;
    shownOptions = options;
    if (error) *error = "The printer is out of paper.";
    return false;
  }
  bool Print(const report::Document&, std::string*) override { return false; }
  bool WritePdf(const report::Document&, const std::string&, std::string*) override { return false; }
  int previews = 0;
  report::Document shown;
  report::PreviewOptions shownOptions;
};

class PrintExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UiApp();
    // A processed study with data; its StudyStart anchors every range that Select builds.
    study_ = testing::ProcessedStudy(false, 1.0);
    base_.currentStudy = study_.get();
    base_.SetExports(std::make_unique<Exports>());
    // Exports and their default folders stay inside the temporary home.
    base_.exportFolder = home_.Root().string();
    range_ = std::make_unique<TRangeSelectionForm>(ui_, dialogs_);
    multiple_ = std::make_unique<TSaveMultipleFilesForm>(ui_, dialogs_);
    // The range dialog answers rangeOk_; the save-multiple-files dialog is cancelled; the save and
    // folder dialogs answer from dialogs_.paths (none: cancelled).
    dialogs_.onModal = [this](QDialog& d) {
      return &d == range_.get() && rangeOk_ ? QDialog::Accepted : QDialog::Rejected;
    };
    commands_ = std::make_unique<PrintExportCommands>(
        base_, ui_, dialogs_, PrintExportForms{range_.get(), multiple_.get(), &daily_, &custom_}, &output_);
  }
  // The dialogs asked with after the range dialog: "save <filter>", "folder <caption>" or "multiple".
  std::vector<std::string> Asked() const {
    std::vector<std::string> asked;
    // Requests are read in the order they were made; other kinds, such as the range dialog itself,
    // are left out.
    for (const auto& r : dialogs_.requests) {
      if (r.kind == RecordingDesktopDialogs::Kind::Save) asked.push_back("save " + r.file.Filter);
      if (r.kind == RecordingDesktopDialogs::Kind::Folder) asked.push_back("folder " + r.caption);
      if (r.kind == RecordingDesktopDialogs::Kind::Modal && r.dialog == "lwb::TSaveMultipleFilesForm")
        asked.push_back("multiple");
    }
    return asked;
  }
  // Each pair is an entry type and a lane mask (bit 0 is lane 1, so 0x4 is lane 3); the range runs
  // from StudyStart to two days later at interval 60.
  void Select(int32_t exportType, std::vector<std::pair<int32_t, int32_t>> entries, RangeSelection& r) {
    r.ExportType = exportType;
    r.NumEntries = 0;
    for (auto [type, lanes] : entries) {
      r.EntryType[static_cast<size_t>(r.NumEntries)] = type;
      // NumEntries is advanced only after both arrays are written at the same index.
      r.EntryLanes[static_cast<size_t>(r.NumEntries++)] = lanes;
    }
    r.Start = DeviceDateToDateTime(study_->Status.StudyStart);
    r.Stop = r.Start;
    r.Stop.AddDays(2);
    r.Interval = 60;
  }

  testing::TempHome home_;
  platform::RecordingUiServices ui_;
  RecordingDesktopDialogs dialogs_;
  LWBBase base_{&ui_};
  std::unique_ptr<DeviceData> study_;
  std::unique_ptr<TRangeSelectionForm> range_;
  std::unique_ptr<TSaveMultipleFilesForm> multiple_;
  TAutomaticCounterReportsForm daily_;
  CustomReportsForm custom_;
  RefusingOutput output_;
  std::unique_ptr<PrintExportCommands> commands_;
  bool rangeOk_ = true;
};

TEST_F(PrintExportTest, EachExportTypeAsksWithItsDialog) {
  struct Case {
    int32_t type;
    std::vector<std::pair<int32_t, int32_t>> entries;
    std::string asked;  // empty: nothing is asked
  } cases[] = {
      {0, {{4, 0x4}}, "save Comma Separated Values (*.csv)|*.csv"},  // one class file, lane 3
      {0, {{1, 0x3}, {4, 0x3}}, "multiple"},
      {0, {{4, 0}}, ""},  // a class entry without a lane: no file, nothing asked
      {1, {{1, 0x3}}, "save PDF Files (*.pdf)|*.pdf"},
      {2, {{1, 0x3}}, "folder Select export folder"},
      {7, {{1, 0x3}}, "folder Select export folder"},
      {8, {{4, 0x1}}, "save Class File (*.cls)|*.cls"},
      {8, {{1, 0x3}, {8, 0x3}}, "multiple"},
      {9, {{1, 0x3}}, "save TXT Files (*.txt)|*.txt"},  // no station ID typed
      {99, {{1, 0x3}}, "folder Select export folder"},
      {42, {{1, 0x3}}, ""},
  };
  // requests is cleared for each case, so each case is compared only with the dialogs it caused;
  // exportRange is refilled every time.
  for (const Case& c : cases) {
    dialogs_.requests.clear();
    Select(c.type, c.entries, base_.exportRange);
    commands_->ExportClick();
    // A case asks either exactly one dialog or none; every save, folder or multiple-files dialog
    // is cancelled, so no export runs after it.
    EXPECT_EQ(Asked(), c.asked.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked})
        << "type " << c.type;
  }
  // The range dialog was used in export mode, as this title shows.
  EXPECT_EQ(range_->AdvPanelSelection->title().toStdString(), "Export Selection");
  // Cancelled dialogs and entries without lanes end silently: no case shows a message.
  EXPECT_TRUE(ui_.messages.empty());
}

TEST_F(PrintExportTest, OneCsvFileOfLaneThreeGetsThatLane) {
  Select(0, {{4, 0x4}}, base_.exportRange);
  // Filling the grid for one class entry with mask 0x4 gives one file row, and that row is for
  // lane 3.
  ASSERT_EQ(multiple_->FillFilenameGrid(study_.get(), &base_.exportRange, true), 1);
  EXPECT_EQ(multiple_->FileRows()[0].FileLane, 3);
}

TEST_F(PrintExportTest, FailedExportSaysWhy) {
  Select(2, {{1, 0x3}}, base_.exportRange);
  // A folder that does not exist under the temporary home, given as the folder dialog's answer.
  const std::string folderAnswer_ = (home_.Root() / "no" / "such" / "folder").string();
  dialogs_.paths = {folderAnswer_};
  commands_->ExportClick();
  ASSERT_FALSE(ui_.messages.empty());
  EXPECT_EQ(ui_.messages[0].caption, "Error: Export failed!") << ui_.messages[0].text;
  EXPECT_NE(ui_.messages[0].text.find("could not be completed"), std::string::npos);
  // The chosen folder is kept as the export folder even though the export failed.
  EXPECT_EQ(base_.exportFolder, folderAnswer_);
}

TEST_F(PrintExportTest, StudyWithoutDataIsNotExported) {
  DeviceData empty;
  base_.currentStudy = &empty;
  commands_->ExportClick();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].caption, "Unit has no data!");
  base_.currentStudy = nullptr;
  // With no current study, export and print return without a message, so the count stays at 1.
  commands_->ExportClick();
  commands_->PrintClick();
  EXPECT_EQ(ui_.messages.size(), 1u);
}

TEST_F(PrintExportTest, PrintAsksBeforeLargeReportsAndShowsFailures) {
  rangeOk_ = false;
  // Cancelling the range dialog prints nothing, and its title shows it was opened for reports.
  commands_->PrintClick();
  EXPECT_EQ(range_->AdvPanelSelection->title().toStdString(), "Report Selection");
  EXPECT_EQ(output_.previews, 0);
  rangeOk_ = true;

  Select(0, {}, base_.printRange);
  // An accepted range with no entries is refused with a message.
  commands_->PrintClick();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].caption, "No reports selected");

  // A small selection goes straight to the printer, which refuses.
  Select(0, {{1, 0x3}}, base_.printRange);
  ui_.messages.clear();
  commands_->PrintClick();
  // One preview attempt is made, and the refusal's error text becomes the message body.
  EXPECT_EQ(output_.previews, 1);
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].caption, "Error: Could not print reports!");
  EXPECT_EQ(ui_.messages[0].text, "The printer is out of paper.");

  // Many pages: asked first; No prints nothing.
  Select(0, {{1, 0x3}, {4, 0x3}, {8, 0x3}}, base_.printRange);
  base_.printRange.Interval = 1;
  // Interval 1 over 32 days and three entries makes the report long enough to ask first.
  base_.printRange.Stop.AddDays(30);
  ui_.messages.clear();
  ui_.answer = MessageResult::No;
  commands_->PrintClick();
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].caption, "WARNING: Large report, continue?");
  EXPECT_NE(ui_.messages[0].text.find("Approximate length: "), std::string::npos);
  // Still 1 from the small print, so answering No stops before Preview, and the wait cursor is not
  // left on.
  EXPECT_EQ(output_.previews, 1);
  EXPECT_FALSE(ui_.waitCursor);
}

TEST_F(PrintExportTest, PrintedReportsShowTheOrganisationNameOfTheSettingsFile) {
  {
    platform::Registry reg;
    // The organisation name is written into the settings store and read back into the preferences
    // before printing.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\LarkspurWorkbook", true));
    reg.WriteString("CompanyName", "Larkspur County Roads");
    reg.CloseKey();
  }
  base_.preferences.LoadFromRegistry("\\SOFTWARE\\LarkspurWorkbook");
  Select(0, {{1, 0x3}, {8, 0x1}, {256, 0}}, base_.printRange);  // volume, speed and weekly
  commands_->PrintClick();
  ASSERT_EQ(output_.previews, 1);
  const fs::path pdf = home_.Root() / "printed.pdf";
  // The previewed document is written to a PDF by the report engine, and the text runs of every
  // page header are searched for the name.
  ASSERT_TRUE(report::WritePdf(output_.shown, QString::fromStdString(pdf.string())));
  EXPECT_TRUE(testing::NameInEveryHeader(testing::ReadPdfRuns(pdf), "Larkspur County Roads"));
  // The preview's Save and Load start in the export folder.
  EXPECT_EQ(output_.shownOptions.folder.toStdString(), base_.exportFolder);
}

}  // namespace
}  // namespace lwb
