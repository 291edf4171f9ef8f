// The three dialogs as the user drives them (offscreen platform, no modal waits), and their screenshots.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "dialogs/DialogFixtures.h"
#include "dialogs/FilenameFormatForm.h"
#include "dialogs/RangeSelectionForm.h"
#include "dialogs/SaveMultipleFilesForm.h"
#include "fixtures/Screenshots.h"
#include "platform/UiServices.h"
#include "study/RangeSelection.h"
#include "widgets/DesktopDialogs.h"

namespace lwb {
namespace {

using lwb::testing::App;
using lwb::testing::ProcessedStudy;
using namespace rangedialog;

class RangeDialogTest : public ::testing::Test {
 protected:
  // Shows the dialog as the main window's Print or Export command does.
  void Open(DeviceData& study, bool exportMode) {
    // The title and note are set by the caller, not by Setup, so each Open sets them for the mode
    // before Setup runs.
    form.AdvPanelSelection->setTitle(exportMode ? "Export Selection" : "Report Selection");
    form.LabelNote1->setText(exportMode ? "Only data between the start and stop times will be exported."
                                        : "Only data between the start and stop times will be printed.");
    // Export fields are handed over only in export mode; in print mode Setup gets null and writes
    // no export fields.
    form.Setup(&study, &selection, exportMode, exportMode ? &fields : nullptr);
    form.show();
    // An ASSERT here returns only from Open, so a test that calls Open keeps running after a
    // failed exposure wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  }

  // The tick box of a row is a cell widget in column 1; qobject_cast yields null for a row whose
  // cell holds no check box.
  QCheckBox* RowBox(int row) {
    return qobject_cast<QCheckBox*>(form.AdvStringGridSelection->cellWidget(row, 1));
  }
  QString Label(int row) { return form.AdvStringGridSelection->item(row, 0)->text(); }
  // Returns -1 when no row has the label. Lane names repeat under every data type, so `from` lets
  // a search start past an earlier match.
  int RowOf(const QString& label, int from = 0) {
    for (int r = from; r < form.AdvStringGridSelection->rowCount(); ++r)
      if (Label(r) == label) return r;
    return -1;
  }
  // Clicks eight pixels from the left edge at mid-height, where a check box or radio button draws
  // its indicator, so the click toggles it as a user's would.
  void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2)); }
  void ChooseExportType(const char* text) {
    form.ComboBoxExportType->setCurrentIndex(form.ComboBoxExportType->findText(text));
    // The change handler is called directly after the index is set, so rows and panels are rebuilt
    // as when the user picks a type.
    form.ComboBoxExportTypeChange();
  }

  // Members are built in declaration order, so this member must stay above `form` for the
  // QApplication to exist when the form is constructed.
  QApplication& app = App();  // before any widget
  platform::RecordingUiServices ui;
  RecordingDesktopDialogs dialogs;
  TRangeSelectionForm form{ui, dialogs};
  RangeSelection selection;
  ExportFields fields;
};

TEST_F(RangeDialogTest, PrintModeTwoLanesTicksAndContinue) {
  auto study = ProcessedStudy();
  Open(*study, false);
  EXPECT_FALSE(form.PanelExportOptions->isVisible());
  EXPECT_TRUE(form.PanelReportOptions->isVisible());
  EXPECT_FALSE(form.PanelWeeklyReportOptions->isVisible());
  // Thirteen rows: Volume, Classifications and Speeds each have a header, two lanes and Total, and
  // Weekly Volume is a single header row (4 + 1 + 4 + 4).
  ASSERT_EQ(form.AdvStringGridSelection->rowCount(), 13);
  EXPECT_EQ(Label(0), "Volume");
  EXPECT_EQ(Label(4), "Weekly Volume");
  EXPECT_EQ(Label(5), "Classifications");
  EXPECT_FALSE(form.ButtonSave->isEnabled());
  // The start is shown in month/day/year order with the data start time of 09:00.
  EXPECT_EQ(form.MaskEditDataStartDate->text(), "06/03/2025");
  EXPECT_EQ(form.MaskEditDataStartTime->text(), "09:00");
  EXPECT_EQ(form.ComboBoxStartDate->count(), 2);
  // 1.5 days from 09:00 on 3 June end at 21:00 on 4 June, which touches two calendar days; hence
  // two start dates and a day count of 2.
  EXPECT_EQ(form.EditNumDays->text(), "2");

  Click(RowBox(0));  // the Volume header ticks its lanes and Total
  EXPECT_TRUE(RowBox(1)->isChecked() && RowBox(2)->isChecked() && RowBox(3)->isChecked());
  EXPECT_TRUE(form.ButtonSave->isEnabled());
  Click(RowBox(1));  // untick lane 1 again
  Click(RowBox(4));  // Weekly Volume shows its options
  EXPECT_TRUE(form.PanelWeeklyReportOptions->isVisible());
  EXPECT_FALSE(form.EditAADTCorrectionFactor->isEnabled());
  Click(form.CheckBoxShowAADT);
  EXPECT_TRUE(form.EditAADTCorrectionFactor->isEnabled());
  form.EditAADTCorrectionFactor->setText("1.1");
  Click(RowBox(11));  // Speeds, Southbound

  Click(form.ButtonSave);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
  ASSERT_EQ(selection.NumEntries, 3);
  EXPECT_EQ(selection.EntryType[0], kVolume);
  // The lane word is a bit mask: 0x80000000 is the Total bit and 2 is lane 2. Lane 1 (bit 1) was
  // unticked again, leaving 0x80000002.
  EXPECT_EQ(static_cast<uint32_t>(selection.EntryLanes[0]), 0x80000002u);
  EXPECT_EQ(selection.EntryType[1], kWeeklyVolume);
  EXPECT_EQ(selection.EntryType[2], kSpeeds);
  // Only the Southbound row of Speeds was ticked, so the mask is lane bit 2 with no Total bit.
  EXPECT_EQ(selection.EntryLanes[2], 2);
  EXPECT_FLOAT_EQ(selection.AADTFactor, 1.1f);
  // Selecting by days yields whole days: the start is midnight of the first day and the stop is
  // 23:59 of the last, 3 June through 4 June for two days.
  EXPECT_EQ(selection.SelectByDays, 1);
  EXPECT_EQ(selection.NumDays, 2);
  EXPECT_EQ(selection.Start.FormatDateYMD("-") + " " + selection.Start.FormatTimeHM(":"), "2025-06-03 00:00");
  EXPECT_EQ(selection.Stop.FormatDateYMD("-") + " " + selection.Stop.FormatTimeHM(":"), "2025-06-04 23:59");
  // An accepted Continue raises no message box.
  EXPECT_TRUE(ui.messages.empty());

  // Shown again: the range comes back, no row is ticked.
  Open(*study, false);
  // Reopening restores the chosen range mode and day count, but every row comes back unticked, so
  // Save starts disabled again.
  EXPECT_TRUE(form.RadioButtonSelectDays->isChecked());
  EXPECT_EQ(form.EditNumDays->text(), "2");
  EXPECT_FALSE(RowBox(1)->isChecked());
  EXPECT_FALSE(form.ButtonSave->isEnabled());
  form.reject();
}

TEST_F(RangeDialogTest, VolumeOnlyStudyOffersVolumeAndWeeklyOnly) {
  auto study = ProcessedStudy(true);
  Open(*study, false);
  // Five rows: the Volume header with two lanes and Total, plus Weekly Volume; the per-vehicle
  // types are absent for a volume-only layout.
  EXPECT_EQ(form.AdvStringGridSelection->rowCount(), 5);
  EXPECT_EQ(RowOf("Classifications"), -1);
  EXPECT_EQ(RowOf("Speeds"), -1);
  form.reject();
  // Cancelling leaves the selection marked invalid.
  EXPECT_EQ(selection.Valid, 0);

  // Exporting lists the data types the study supports, whatever its layout.
  Open(*study, true);
  EXPECT_EQ(Label(0), "Volume");
  EXPECT_NE(RowOf("Axle Volume"), -1);
  EXPECT_NE(RowOf("Hose Hit List"), -1);
  form.reject();
}

TEST_F(RangeDialogTest, ExportModeTypesPanelsAndFields) {
  auto study = ProcessedStudy();
  // The location is set so the Geocounts copy-from-location button has text to turn into a station
  // ID.
  std::snprintf(study->Settings.Location, sizeof study->Settings.Location, "%s", "Oak Rd / Pine");
  Open(*study, true);
  EXPECT_TRUE(form.PanelExportOptions->isVisible());
  EXPECT_FALSE(form.PanelReportOptions->isVisible());
  // The model of this study offers all nine export types, and the stored type, CSV by default, is
  // selected first.
  EXPECT_EQ(form.ComboBoxExportType->count(), 9);
  EXPECT_EQ(form.ComboBoxExportType->currentText(), "CSV, Standard");
  EXPECT_EQ(RowOf("Hose Hit List"), form.AdvStringGridSelection->rowCount() - 1);
  EXPECT_FALSE(form.PanelPRNOptions->isVisible());

  // Vehicle List is a timestamped list, so ticking it brings up the timestamp-format panel.
  Click(RowBox(RowOf("Vehicle List")));
  EXPECT_TRUE(form.PanelTimestampOptions->isVisible());

  ChooseExportType("INDOT (PRN)");
  EXPECT_TRUE(form.PanelPRNOptions->isVisible());
  EXPECT_TRUE(form.PanelFilenameOptions->isVisible());
  // INDOT rows carry no Total row.
  EXPECT_EQ(RowOf("Total"), -1);
  // The first direction label is lane 1's name. Since the names read north and south, the boxes
  // start at POS for lane 1 and NEG for lane 2.
  EXPECT_EQ(form.LabelPRNDirection1->text(), "Northbound");
  EXPECT_EQ(form.ComboBoxPRNDirection1->currentText(), "POS");
  EXPECT_EQ(form.ComboBoxPRNDirection2->currentText(), "NEG");
  EXPECT_FALSE(form.ButtonSave->isEnabled());  // the rows were rebuilt unticked

  ChooseExportType("Geocounts");
  EXPECT_TRUE(form.PanelGeocountsOptions->isVisible());
  EXPECT_FALSE(form.PanelPRNOptions->isVisible());
  // "Oak Rd / Pine" becomes "OakRd-Pine": spaces are dropped and the slash becomes a dash.
  Click(form.ButtonGCCopyFromLocation);
  EXPECT_EQ(form.EditGCStationID->text(), "OakRd-Pine");
  // Ticking the Axle Volume header ticks both lanes, and Geocounts has no Total, so the entry mask
  // is lanes 1|2 = 3.
  Click(RowBox(0));  // Axle Volume header
  Click(form.ButtonSave);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(selection.ExportType, kExportGeocounts);
  // With Geocounts the station number written to the export fields is the station ID.
  EXPECT_EQ(fields.StationNumber, "OakRd-Pine");
  ASSERT_EQ(selection.NumEntries, 1);
  EXPECT_EQ(selection.EntryType[0], kAxleVolume);
  EXPECT_EQ(selection.EntryLanes[0], 3);

  // The CSV-and-PDF-only model keeps two export types; its stored Geocounts choice falls back to CSV.
  study->Header.ModelNumber = kCsvPdfOnlyModel;
  // Setup runs again for the new model number; the export type list shrinks and the stored
  // Geocounts choice is replaced by CSV.
  Open(*study, true);
  EXPECT_EQ(form.ComboBoxExportType->count(), 2);
  EXPECT_EQ(form.ComboBoxExportType->currentText(), "CSV, Standard");
  EXPECT_NE(RowOf("Axle Volume"), -1);
  form.reject();
}

TEST_F(RangeDialogTest, TypedTimesSnapAndARefusedDateKeepsTheDialogOpen) {
  auto study = ProcessedStudy();
  Open(*study, false);
  // Choosing specific times swaps the by-day panel for the custom date and time boxes.
  Click(form.RadioButtonSelectCustom);
  EXPECT_TRUE(form.PanelSelectCustom->isVisible());
  EXPECT_FALSE(form.PanelSelectByDay->isVisible());
  EXPECT_EQ(form.ComboBoxADTCalculation->currentIndex(), 1);
  form.ComboBoxInterval->setCurrentIndex(form.ComboBoxInterval->findText("15 Min"));
  form.MaskEditReportTime->setText("08:07");
  // The focus-out handler is called directly. The box passed in decides the rule: a start time
  // rounds up to the interval and a stop time rounds down.
  form.MaskEditReportTimeExit(form.MaskEditReportTime);
  EXPECT_EQ(form.MaskEditReportTime->text(), "08:15");
  form.MaskEditReportStopTime->setText("17:52");
  form.MaskEditReportTimeExit(form.MaskEditReportStopTime);
  EXPECT_EQ(form.MaskEditReportStopTime->text(), "17:45");
  form.MaskEditReportDate->setText("06/03/2025");
  form.MaskEditReportTime->setText("23:50");
  form.MaskEditReportTimeExit(form.MaskEditReportTime);
  // 23:50 rounds up to 24:00, which is shown as 00:00, and the date box moves to the next day
  // instead of showing hour 24.
  EXPECT_EQ(form.MaskEditReportTime->text(), "00:00");
  EXPECT_EQ(form.MaskEditReportDate->text(), "06/04/2025");
  form.ComboBoxInterval->setCurrentIndex(form.ComboBoxInterval->findText("60 Min"));
  form.MaskEditReportTime->setText("08:15");
  // Changing the interval re-snaps the start: 08:15 rounds up to 09:00 on the 60-minute grid.
  form.ComboBoxIntervalChange();
  EXPECT_EQ(form.MaskEditReportTime->text(), "09:00");

  // One ticked row is needed for Save to be enabled at all.
  Click(RowBox(1));
  const RangeSelection before = selection;
  form.MaskEditReportDate->setText("02/30/2025");
  Click(form.ButtonSave);
  // February 30 does not parse, so Continue refuses. The dialog stays open with exactly one
  // message and the selection keeps its earlier values.
  EXPECT_TRUE(form.isVisible());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].caption, "Invalid Start/Stop Time");
  EXPECT_EQ(selection.Valid, before.Valid);
  EXPECT_EQ(selection.NumEntries, before.NumEntries);

  // Typed as a user does: digits into the masked boxes.
  form.MaskEditReportDate->selectAll();
  // Only the digits are typed; the input mask of the box supplies the slashes.
  QTest::keyClicks(form.MaskEditReportDate, "06032025");
  EXPECT_EQ(form.MaskEditReportDate->displayText(), "06/03/2025");
  form.MaskEditReportStopDate->setText("06/04/2025");
  Click(form.ButtonSave);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(selection.Start.FormatTimeHM(":"), "09:00");
  EXPECT_EQ(selection.Stop.FormatTimeHM(":"), "17:00");  // snapped again to the 60-minute bins
  EXPECT_EQ(selection.Interval, 60);
  EXPECT_EQ(selection.SelectByDays, 0);

  // Reopening in custom mode restores the specific start and stop, not the by-day values.
  Open(*study, false);  // the specific times come back
  EXPECT_TRUE(form.RadioButtonSelectCustom->isChecked());
  EXPECT_EQ(form.MaskEditReportTime->text(), "09:00");
  EXPECT_EQ(form.MaskEditReportStopDate->text(), "06/04/2025");
  form.reject();
}

TEST_F(RangeDialogTest, CustomFormatIsEditedInTheFileNameDialog) {
  auto study = ProcessedStudy();
  // The form is marked as having its options loaded before ExportSettingsCopy is seeded. The
  // checks after Open expect the custom PRN preset and template set here to be what the form
  // shows.
  form.OptionsLoaded = true;
  form.ExportSettingsCopy.PRNFileFormat = CustomFilenameFormat::kCustomPreset;
  form.ExportSettingsCopy.CustomFilenameFormat.FormatString = "%STATION%.prn";
  selection.ExportType = kExportPrn;
  Open(*study, true);
  EXPECT_EQ(form.ComboBoxExportType->currentText(), "PRN, Standard");
  EXPECT_TRUE(form.ButtonEditCustomFilenameFormat->isVisible());
  EXPECT_FALSE(form.EditCustomText->isVisible());
  EXPECT_EQ(form.WorkingTemplate.FormatString, "%STATION%.prn");

  std::string shownSample;
  // The recording dialogs hand each modal dialog to this callback instead of running it. The
  // callback fixes the sample day, reads the first sample, retypes the template, accepts, and
  // returns the result as exec would.
  dialogs.onModal = [&](QDialog& d) {
    auto& dlg = dynamic_cast<TFilenameFormatForm&>(d);
    dlg.SampleDay.EncodeDateTime(2017, 8, 22, 0, 0, 0);
    dlg.show();
    shownSample = dlg.StaticTextSampleFilename->text().toStdString();
    dlg.EditFilenameFormat->clear();
    QTest::keyClicks(dlg.EditFilenameFormat, "%DIRNAME%_%YY%.prn");
    dlg.accept();
    return dlg.result();
  };
  Click(form.ButtonEditCustomFilenameFormat);
  EXPECT_EQ(shownSample, "00123456.prn");
  EXPECT_EQ(form.WorkingTemplate.FormatString, "%DIRNAME%_%YY%.prn");
  // Accepting the file-name dialog copies its template into both the working and the custom
  // template of the form.
  EXPECT_EQ(form.CustomTemplate.FormatString, "%DIRNAME%_%YY%.prn");

  // A ready-made pattern takes the custom text typed after it was chosen.
  form.ComboBoxFilenameFormat->setCurrentIndex(3);
  form.ComboBoxFilenameFormatChange();
  EXPECT_TRUE(form.EditCustomText->isVisible());
  QTest::keyClicks(form.EditCustomText, "SITE");
  Click(RowBox(1));
  Click(form.ButtonSave);
  EXPECT_EQ(selection.FilenameFormat.FormatString, "SITE_%AUTOINC%.prn");
}

TEST(FilenameFormatDialog, EditsTheTemplateAndShowsTheSampleAsTheUserTypes) {
  App();
  TFilenameFormatForm dlg;
  dlg.Template.FormatString = "%STATION%";
  dlg.Sample = {2, "Westbound", 0};
  dlg.SampleDay.EncodeDateTime(2017, 8, 22, 0, 0, 0);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.EditFilenameFormat->text(), "%STATION%");
  EXPECT_EQ(dlg.StaticTextSampleFilename->text(), "00123456");
  // keyClicks appends at the cursor after the existing "%STATION%", and the sample name is
  // recomputed as the text changes.
  QTest::keyClicks(dlg.EditFilenameFormat, "_%DIRCODE%_%YY%%MM%%DD%_%AUTOINC%.prn");
  EXPECT_EQ(dlg.StaticTextSampleFilename->text(), "00123456_3_170822_001.prn");
  EXPECT_EQ(dlg.Template.FormatString, "%STATION%_%DIRCODE%_%YY%%MM%%DD%_%AUTOINC%.prn");
  QTest::mouseClick(dlg.CheckBoxRemoveLeadingZeros, Qt::LeftButton, {}, QPoint(6, 6));
  EXPECT_TRUE(dlg.Template.RemoveLeadingZeros);
  // Removing leading zeros strips only the zeros before the station number, turning "00123456"
  // into "123456".
  EXPECT_EQ(dlg.StaticTextSampleFilename->text(), "123456_3_170822_001.prn");
  QTest::keyClicks(dlg.EditTypeTextClass, "CLS");
  // The class type-text box fills the second TypeText slot.
  EXPECT_EQ(dlg.Template.TypeText[1], "CLS");
  dlg.reject();
}

TEST(SaveMultipleFilesDialog, FillsTheRowsOfATwoLaneCsvRunAndRefusesCollidingNames) {
  App();
  auto study = ProcessedStudy();
  RangeSelection range;
  // Entry 0 is Volume (type bit 1) on lanes 1|2. Entry 1 is Classifications (type bit 4) on lanes
  // 1|2 plus the Total bit.
  range.NumEntries = 2;
  range.EntryType[0] = 1;
  range.EntryLanes[0] = 3;
  range.EntryType[1] = 4;
  range.EntryLanes[1] = static_cast<int32_t>(0x80000003u);
  platform::RecordingUiServices ui;
  RecordingDesktopDialogs dialogs;
  TSaveMultipleFilesForm dlg(ui, dialogs);
  KMDateTime now;
  now.EncodeDateTime(2017, 8, 22, 14, 5, 0);
  // Four file rows result: one Volume file covering both lanes, and one Classifications file each
  // for Northbound, Southbound and Total. Names are based on the given time, 22 August 2017 14:05.
  EXPECT_EQ(dlg.FillFilenameGrid(study.get(), &range, true, now), 4);
  dlg.LastExportFolder = QDir::tempPath().toStdString();
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  EXPECT_EQ(dlg.EditCurrentDirectory->text(), QDir::tempPath());
  EXPECT_EQ(dlg.AdvStringGridFilenames->item(1, 0)->text(), "Classes, Northbound");
  EXPECT_EQ(dlg.FileNames(),
            (std::vector<std::string>{"2017-08-22_1405-VOL", "2017-08-22_1405-Northbound-CLS",
                                      "2017-08-22_1405-Southbound-CLS", "2017-08-22_1405-Total-CLS"}));
  EXPECT_TRUE(dlg.ButtonSave->isEnabled());

  // Browse asks for a folder from the one shown and shows the chosen one; a cancel keeps it.
  const QString other = QDir::tempPath() + "/elsewhere";
  // One answer is queued. The first Browse gets it; the second gets none, acts as a cancel and
  // keeps the folder already shown.
  dialogs.paths = {other.toStdString()};
  QTest::mouseClick(dlg.ButtonBrowse, Qt::LeftButton);
  QTest::mouseClick(dlg.ButtonBrowse, Qt::LeftButton);
  const auto folders = dialogs.Asked(RecordingDesktopDialogs::Kind::Folder);
  ASSERT_EQ(folders.size(), 2u);
  EXPECT_EQ(folders[0].caption, "Choose a directory to save files in...");
  EXPECT_EQ(folders[0].start, QDir::tempPath().toStdString());
  EXPECT_EQ(folders[1].start, other.toStdString());
  EXPECT_EQ(dlg.EditCurrentDirectory->text(), other);
  dlg.EditCurrentDirectory->setText(QDir::tempPath());

  QLineEdit* base = dlg.ComboBoxBaseFilename->lineEdit();
  base->selectAll();
  QTest::keyClicks(base, "Site");
  EXPECT_EQ(dlg.FileNames()[0], "Site-VOL");
  base->selectAll();
  // With the base name cleared, every derived name is empty and Save is disabled until a name is
  // typed again.
  QTest::keyClick(base, Qt::Key_Delete);
  EXPECT_FALSE(dlg.ButtonSave->isEnabled());
  EXPECT_EQ(dlg.FileNames()[0], "");
  QTest::keyClicks(base, "Site");
  EXPECT_TRUE(dlg.ButtonSave->isEnabled());

  // A name typed into a cell loses its ".csv" extension. A blank entry is refused and the previous
  // name stays.
  dlg.AdvStringGridFilenames->item(2, 1)->setText("Site-Northbound-CLS.csv");  // as typed into the cell
  EXPECT_EQ(dlg.FileNames()[2], "Site-Northbound-CLS");
  dlg.AdvStringGridFilenames->item(3, 1)->setText("   ");  // refused: the name stays
  EXPECT_EQ(dlg.FileNames()[3], "Site-Total-CLS");
  // Row 2 now has the same name as row 1, so Save is refused. The message lists the colliding name
  // on its own line and the dialog stays open.
  QTest::mouseClick(dlg.ButtonSave, Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find("Site-Northbound-CLS\n"), std::string::npos);

  dlg.AdvStringGridFilenames->item(2, 1)->setText("Site-South");
  // A folder that does not exist is refused in the same way, with a second message.
  dlg.EditCurrentDirectory->setText(QDir::tempPath() + "/no-such-folder-here");
  QTest::mouseClick(dlg.ButtonSave, Qt::LeftButton);
  EXPECT_TRUE(dlg.isVisible());
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_NE(ui.messages[1].text.find("does not exist"), std::string::npos);

  // Surrounding spaces in the folder are trimmed before it is checked and stored, and the stored
  // folder also becomes the last export folder.
  dlg.EditCurrentDirectory->setText(" " + QDir::tempPath() + " ");
  QTest::mouseClick(dlg.ButtonSave, Qt::LeftButton);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.ChosenFolder, QDir::tempPath().toStdString());
  EXPECT_EQ(dlg.LastExportFolder, dlg.ChosenFolder);
  EXPECT_EQ(dlg.FileRows()[3].FileLane, 5);
}

// Pictures of the three dialogs for a look by eye (written into the build tree).
TEST(DialogScreenshots, GrabTheThreeDialogs) {
  App();
  const QString dir = testing::ScreenshotFolder();
  auto study = ProcessedStudy();
  platform::RecordingUiServices ui;
  RecordingDesktopDialogs dialogs;
  RangeSelection selection;
  ExportFields fields;
  {
    TRangeSelectionForm form(ui, dialogs);
    form.AdvPanelSelection->setTitle("Report Selection");
    form.LabelNote1->setText("Only data between the start and stop times will be printed.");
    form.Setup(study.get(), &selection, false, nullptr);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Ticking Weekly Volume (row 4) brings its options panel into the picture.
    form.AdvStringGridSelectionCheckBoxClick(4, true);
    form.RadioButtonSelectCustom->click();  // the specific-times boxes in this picture
    QCoreApplication::processEvents();     // layouts settle
    form.adjustSize();
    EXPECT_TRUE(form.grab().save(dir + "/range-print.png"));
    form.reject();
    form.AdvPanelSelection->setTitle("Export Selection");
    form.LabelNote1->setText("Only data between the start and stop times will be exported.");
    selection.ExportType = kExportIndot;
    // The same form is set up again in export mode with the INDOT type stored, so the picture
    // shows the PRN direction panel.
    form.Setup(study.get(), &selection, true, &fields);
    form.show();
    form.adjustSize();
    EXPECT_TRUE(form.grab().save(dir + "/range-export-prn.png"));
    form.reject();
    selection.ExportType = kExportGeocounts;
    form.show();
    form.adjustSize();
    EXPECT_TRUE(form.grab().save(dir + "/range-export-geocounts.png"));
    form.reject();
  }
  {
    TFilenameFormatForm dlg;
    // The sample shown uses the dialog's default sample source, since none is set here.
    dlg.Template.FormatString = "%STATION%_%DIRCODE%_%YY%%MM%%DD%_%AUTOINC%.prn";
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.adjustSize();
    EXPECT_TRUE(dlg.grab().save(dir + "/filename-format.png"));
  }
  {
    RangeSelection range;
    range.NumEntries = 2;
    range.EntryType[0] = 1;
    range.EntryLanes[0] = 3;
    range.EntryType[1] = 4;
    range.EntryLanes[1] = static_cast<int32_t>(0x80000003u);
    TSaveMultipleFilesForm dlg(ui, dialogs);
    // Without a time argument the file names are based on the default time value.
    dlg.FillFilenameGrid(study.get(), &range, true);
    dlg.LastExportFolder = QDir::tempPath().toStdString();
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.adjustSize();
    EXPECT_TRUE(dlg.grab().save(dir + "/save-multiple-files.png"));
  }
}

}  // namespace
}  // namespace lwb
