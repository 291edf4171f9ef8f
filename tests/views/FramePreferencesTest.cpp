/*
 * Drives the preferences screen the way a user does, with typed keys, activated combo items,
 * clicks and the modal layout chooser, then saves and reads the result back through a fresh screen
 * built on the same stored file. The fixture redirects the config home, points the scheme list at
 * a scratch folder and the default data, and answers the file-name format dialog with a fixed
 * template. The tests cover a full round trip of every tab, byte-identical untouched saves,
 * clamping and unit conversion, enabling rules, refusals that leave the file unchanged, the update
 * button and an unreadable store. PreferencesModel's text helpers are tested directly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialogs/DialogFixtures.h"
#include "dialogs/FilenameFormatForm.h"
#include "fixtures/ScopedConfigHome.h"
#include "fixtures/Screenshots.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "study/ClassificationSchemeList.h"
#include "views/FramePreferences.h"
#include "views/LayoutSelectionForm.h"
#include "views/OverviewHost.h"
#include "views/PaintBox.h"
#include "views/PreferencesModel.h"
#include "widgets/DesktopDialogs.h"

namespace lwb {
namespace {

// The registry root handed to the frame by SetSources and opened again by the update-button test.
const std::string kRoot = "\\SOFTWARE\\LarkspurWorkbook";

// Only counts update checks; the other host calls are ignored.
class CountingHost : public OverviewHost {
 public:
  void SetStatusText(int, const std::string&) override {}
  void ShowDataOverview(DeviceData*) override {}
  void OpenTimestampList(DeviceData*) override {}
  void CheckForUpdates() override { ++updateChecks; }
  int updateChecks = 0;
};

// Reads in binary mode so that byte-for-byte comparisons of the store see every byte unchanged.
std::string FileText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string T(const QLineEdit* edit) {
  return edit->text().toStdString();
}

// Types into an edit as a user does (the change handlers run).
void Type(QLineEdit* edit, const QString& text) {
  // Clearing first means keyClicks builds the text from empty, firing the edit handlers once per
  // key.
  edit->selectAll();
  edit->del();
  QTest::keyClicks(edit, text);
}

// Picks a combo item as a user does.
void Pick(QComboBox* combo, int index) {
  combo->setCurrentIndex(index);
  // setCurrentIndex does not emit activated, which is the user-only signal, so it is emitted by
  // hand to run the handlers bound to it.
  emit combo->activated(index);
}

// Answers the layout chooser that `button` opens (window-modal, the frame's own) as a user does: a
// click on the cell of the preset built from type, lanes, hoses and median, then "Select Layout".
void ChooseLayoutPreset(TFramePreferences& f, QAbstractButton* button, int numHoses, int type, int lanes,
                        int hoses, int median) {
  button->click();
  auto* chooser = f.findChild<TLayoutSelectionForm*>();
  ASSERT_NE(chooser, nullptr);
  ASSERT_TRUE(chooser->isVisible());
  // CellRects is filled only by painting, so the grab must come before a cell is clicked.
  chooser->grab();  // painting lays out the preset cells
  LAYOUT_DATA wanted;
  wanted.SetHoseCount(numHoses);
  wanted.BuildPreset(type, lanes, hoses, median);
  // SelectLayout returns a one-based preset index, with 0 meaning no match; hence the check > 0
  // and CellRects[preset - 1].
  const int preset = chooser->PresetList.SelectLayout(wanted);
  ASSERT_GT(preset, 0);
  // Clearing the selection means the following click alone must select the preset, as the check
  // after it requires.
  chooser->PresetList.SetSelected(0);
  QTest::mouseClick(chooser->PaintBoxLayoutSelection, Qt::LeftButton, {},
                    chooser->PresetList.CellRects[preset - 1].center());
  ASSERT_EQ(chooser->PresetList.Selected, preset);
  chooser->ButtonSave->click();
  EXPECT_FALSE(chooser->isVisible());
}

class FramePreferencesTest : public ::testing::Test {
 protected:
  // Schemes come from a scratch folder under the redirected home plus the default data shipped
  // with the tests.
  FramePreferencesTest() {
    schemes.SetFolders((home.Root() / "schemes").string(),
                       std::string(LWB_TEST_SOURCE_DIR) + "/data/default");
    frame = MakeFrame();
  }

  std::unique_ptr<TFramePreferences> MakeFrame() {
    auto f = std::make_unique<TFramePreferences>(ui, dialogs);
    f->SetSources(kRoot, &schemes);
    f->SetHost(&host);
    // The file-name format dialog is answered with a custom template.
    dialogs.onModal = [](QDialog& d) {
      auto* form = qobject_cast<TFilenameFormatForm*>(&d);
      if (form == nullptr) return QDialog::Rejected;
      form->Template.FormatString = "%Y%_custom";
      return QDialog::Accepted;
    };
    f->resize(760, 620);
    f->LoadPreferences();
    return f;
  }

  // A screen of its own, read afresh from the stored preferences.
  std::unique_ptr<TFramePreferences> Reread() {
    // Reopening reloads the store from disk, so the new frame sees only what a save actually
    // wrote.
    testing::ScopedConfigHome::Reopen();
    return MakeFrame();
  }

  std::filesystem::path StoreFile() const {
    return home.Root() / "config" / "LarkspurWorkbook" / "registry.reg";
  }

  // Members are built in declaration order, so the application exists before any widget, and
  // frame, declared last, is destroyed first.
  QApplication& app = testing::App();
  testing::ScopedConfigHome home;
  platform::RecordingUiServices ui;
  CountingHost host;
  ClassificationSchemeList schemes;
  RecordingDesktopDialogs dialogs;
  std::unique_ptr<TFramePreferences> frame;
};

TEST_F(FramePreferencesTest, EveryTabChangedSavedAndReadBackByAFreshScreen) {
  TFramePreferences& f = *frame;
  ASSERT_GE(f.ComboBoxScheme->count(), 2);
  EXPECT_EQ(f.ComboBoxScheme->currentText(), "FHWA");
  const std::string dataDir = (home.Root() / "My Data").string();

  // General
  dialogs.paths = {dataDir + "/", "/tmp/exports"};
  f.ButtonBrowse->click();
  f.ButtonExportBrowse->click();
  std::vector<std::string> folderCaptions;
  for (const auto& r : dialogs.Asked(RecordingDesktopDialogs::Kind::Folder)) folderCaptions.push_back(r.caption);
  EXPECT_EQ(folderCaptions,
            (std::vector<std::string>{"Select the directory where you want to save data files",
                                      "Select the directory where you want to export files"}));
  Type(f.EditCompanyName, QString::fromUtf8("Stra\u00dfenbau & Co"));
  f.CheckBoxAutoUpdate->click();
  EXPECT_TRUE(f.CheckBoxAutoDownloadUpdate->isEnabled());
  f.CheckBoxAutoDownloadUpdate->click();
  f.CheckBoxLimitedReleaseUpdates->click();
  // Processing Defaults
  Pick(f.ComboBoxMeasure, 1);
  EXPECT_EQ(T(f.EditDefaultHoseSpacing), "91");
  EXPECT_EQ(f.LabelUnits->text(), "centimeters");
  Type(f.EditDefaultHoseSpacing, "150");
  Type(f.EditDwell, "40");
  Pick(f.ComboBoxScheme, 1);
  // "-1" is no valid factor; it is stored as the fallback 2.0.
  Type(f.EditAxleFactors[2], "2.5");
  Type(f.EditAxleFactors[6], "-1");
  f.AdvOfficeCheckBoxOldStyleCounterSetup->click();
  Type(f.EditDwellSpacing, "200");
  // Each chooser is answered with a preset; the two-channel one has a median, the four-channel one
  // has none.
  ChooseLayoutPreset(f, f.BitmapButton6100Layout, 2, kLayoutVolume, 2, 2, 1);
  ChooseLayoutPreset(f, f.BitmapButton6300Layout, 4, kLayoutShortLong, 4, 4, 0);
  // Speed Bins
  Type(f.EditNumSpeedBins, "3");
  EXPECT_EQ(f.AdvStringGridSpeedBins->rowCount(), 3);
  Pick(f.ComboBoxSpeedBinType, 1);
  // Column 2 holds the bin's Max, and row 2 becomes "30-99 KPH" once read back.
  f.AdvStringGridSpeedBins->item(2, 2)->setText("99");
  // Reports & Exports
  f.AdvPageControl->setCurrentWidget(f.AdvTabSheetExports);
  // Combo indexes are not the stored codes: index 3 is stored as ExportType 2, and interval index
  // 8 as 15 minutes for both exports and reports.
  Pick(f.ComboBoxExportType, 3);  // "PRN, Standard"
  Pick(f.ComboBoxInterval, 8);    // 15 minutes
  Pick(f.ComboBoxTimestampType, 2);
  Type(f.EditNumAxleSpacings, "4");
  Pick(f.ComboBoxFilenameFormat, 4);
  // The change handler is called directly after Pick as well.
  f.ComboBoxFilenameFormatChange();
  Type(f.EditCustomText, "Site7");
  f.CheckBoxSplitByDay->click();
  Pick(f.ComboBoxWeekStart, 2);
  f.CheckBoxCallExternalProgram->click();
  f.CheckBoxCallExternalMultiple->click();
  dialogs.paths = {"/usr/bin/env"};
  f.BitmapButtonExternalProgram->click();
  // Surrounding spaces are trimmed at Save, giving "%F %I".
  Type(f.EditExternalProgramParameters, "  %F %I  ");
  // Pattern 16 offers the custom format editor, which the fixture answers; the pick then returns
  // to pattern 4, and the custom template is still stored.
  Pick(f.ComboBoxFilenameFormat, 16);
  f.ComboBoxFilenameFormatChange();
  f.ButtonEditCustomFilenameFormat->click();
  Pick(f.ComboBoxFilenameFormat, 4);
  // Security
  Type(f.EditDefaultUnitPassword, "Secret123456789");
  // The password edit keeps 12 characters, so 15 typed become "Secret123456".
  EXPECT_EQ(T(f.EditDefaultUnitPassword), "Secret123456");
  // Quality Meters
  Pick(f.ComboBoxQualityMeterType, 2);
  // The click turns off Show for meter 2 only; meter 0 is later checked as unchanged.
  f.AdvOfficeCheckBoxQualityMeterEnabled->click();
  f.AdvStringGridQualityMeters->item(1, 0)->setText("45");
  f.AdvStringGridQualityMeters->item(1, 1)->setText("Weak");
  // Colour 10, 20, 30 is stored as 0x001E140A: red in the low byte and blue in the third.
  f.AdvStringGridQualityMetersColorSelect(2, 2, QColor(10, 20, 30));

  ASSERT_TRUE(f.ButtonSaveClick());
  EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text;
  // The data folder is created only when Save runs.
  EXPECT_TRUE(std::filesystem::is_directory(dataDir));  // made at Save

  auto fresh = Reread();
  const PreferencesData& p = fresh->Preferences();
  EXPECT_EQ(p.DataDir, dataDir);
  EXPECT_EQ(T(fresh->EditDataDir), dataDir);
  EXPECT_EQ(p.ExportDir, "/tmp/exports");
  EXPECT_EQ(p.CompanyName, "Stra\u00dfenbau & Co");
  EXPECT_TRUE(p.AutoUpdate);
  EXPECT_TRUE(p.AutoDownloadUpdate);
  EXPECT_TRUE(p.LimitedReleaseFirmwareUpdates);
  EXPECT_EQ(p.SetupDefaults.Metric, 1);
  EXPECT_EQ(p.DayFirstDates, 1);
  EXPECT_EQ(p.HoseSpacingCM, 150u);
  EXPECT_EQ(T(fresh->EditDefaultHoseSpacing), "150");
  EXPECT_DOUBLE_EQ(p.ProcessingDefaults.DwellA, 0.040);
  EXPECT_DOUBLE_EQ(p.ProcessingDefaults.DwellB, 0.040);
  EXPECT_EQ(T(fresh->EditDwell), "40");
  EXPECT_EQ(fresh->ComboBoxScheme->currentIndex(), 1);
  EXPECT_EQ(p.SchemeName, fresh->ComboBoxScheme->currentText().toStdString());
  EXPECT_FLOAT_EQ(p.ProcessingDefaults.AxleFactors[2], 2.5f);
  // The "-1" typed earlier was stored as the fallback 2.0.
  EXPECT_FLOAT_EQ(p.ProcessingDefaults.AxleFactors[6], 2.0f);  // "-1"
  EXPECT_EQ(T(fresh->EditAxleFactors[2]), "2.5");
  EXPECT_TRUE(p.UseOldSetup);
  EXPECT_EQ(p.DwellCalcSpacing, 200u);
  EXPECT_EQ(p.TwoChannelLayoutType, kLayoutVolume);
  EXPECT_EQ(p.TwoChannelNumLanes, 2);
  EXPECT_TRUE(p.TwoChannelHasMedian);
  EXPECT_EQ(p.FourChannelLayoutType, kLayoutShortLong);
  EXPECT_EQ(p.FourChannelNumLanes, 4);
  EXPECT_EQ(p.FourChannelNumHoses, 4);
  EXPECT_EQ(p.SpeedBinSet.NumBins, 3);
  EXPECT_FLOAT_EQ(p.SpeedBinSet.KPHBins[2].Max, 99.0f);
  // A metric screen opens the speed-bin view on KPH.
  EXPECT_EQ(fresh->ComboBoxSpeedBinType->currentIndex(), 1);  // KPH for Metric
  EXPECT_EQ(fresh->AdvStringGridSpeedBins->item(2, 4)->text(), "30-99 KPH");
  EXPECT_EQ(p.ExportOptions.ExportType, 2);
  EXPECT_EQ(p.ExportOptions.Interval, 15);
  EXPECT_EQ(p.ReportOptions.Interval, 15);
  EXPECT_EQ(p.ExportOptions.TimestampFormat, 2);
  EXPECT_EQ(p.ExportOptions.NumAxleSpacings, 4);
  EXPECT_EQ(p.ExportOptions.PRNFileFormat, 4);
  EXPECT_EQ(p.ExportOptions.CustomText, "Site7");
  EXPECT_TRUE(p.ExportOptions.PRNSplitByDay);
  EXPECT_EQ(p.ReportOptions.WeekStart, 2);
  EXPECT_TRUE(p.ExportOptions.RunProgramAfterExport);
  EXPECT_TRUE(p.ExportOptions.RunProgramAfterEachFile);
  EXPECT_EQ(p.ExportOptions.ProgramToRun, "/usr/bin/env");
  EXPECT_EQ(p.ExportOptions.ProgramParameters, "%F %I");
  EXPECT_EQ(p.ExportOptions.CustomFilenameFormat.FormatString, "%Y%_custom");
  EXPECT_EQ(p.DefaultUnitPassword, "Secret123456");
  EXPECT_FALSE(p.QualityMeters.Meters[2].Show);
  EXPECT_EQ(p.QualityMeters.Meters[2].Percent[1], 45);
  EXPECT_EQ(p.QualityMeters.Meters[2].Text[1], "Weak");
  EXPECT_EQ(p.QualityMeters.Meters[2].Color[2], 0x001E140Au);
  EXPECT_TRUE(p.QualityMeters.Meters[0].Show);  // the other meters untouched
}

TEST_F(FramePreferencesTest, AnUntouchedSaveChangesNothingAndCancelWritesNothing) {
  // Store every value once, then save an untouched screen: the file stays byte for byte.
  Type(frame->EditDwell, "48");
  ASSERT_TRUE(frame->ButtonSaveClick());
  auto fresh = Reread();
  const std::string before = FileText(StoreFile());
  ASSERT_TRUE(fresh->ButtonSaveClick());
  EXPECT_EQ(FileText(StoreFile()), before);

  // Edits and Cancel: nothing is written.
  Type(fresh->EditCompanyName, "Changed");
  Pick(fresh->ComboBoxMeasure, 1);
  Type(fresh->EditNumSpeedBins, "2");
  fresh->ButtonCancelClick();
  EXPECT_EQ(FileText(StoreFile()), before);

  // The file is the user's alone, and the password is not in it as typed.
  struct stat st {};
  ASSERT_EQ(stat(StoreFile().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  Type(fresh->EditDefaultUnitPassword, "Tulip9");
  ASSERT_TRUE(fresh->ButtonSaveClick());
  EXPECT_EQ(FileText(StoreFile()).find("Tulip9"), std::string::npos);
  EXPECT_EQ(Reread()->Preferences().DefaultUnitPassword, "Tulip9");
}

TEST_F(FramePreferencesTest, EditedValuesAtTheirLimits) {
  TFramePreferences& f = *frame;
  // 36 inches to 91 cm and back; 48 inches to 122 cm.
  Type(f.EditDefaultHoseSpacing, "36");
  Type(f.EditDwellSpacing, "48");
  Pick(f.ComboBoxMeasure, 1);
  EXPECT_EQ(T(f.EditDefaultHoseSpacing), "91");
  EXPECT_EQ(T(f.EditDwellSpacing), "122");
  EXPECT_EQ(f.LabelDwellSpacingUnits->text(), "centimeters");
  Pick(f.ComboBoxMeasure, 0);
  EXPECT_EQ(T(f.EditDefaultHoseSpacing), "36");
  EXPECT_EQ(f.LabelUnits->text(), "inches");

  // Speed-bin counts kept in 1..255.
  const std::pair<const char*, const char*> counts[] = {{"0", "1"}, {"-3", "1"}, {"300", "255"}};
  for (const auto& [typed, shown] : counts) {
    Type(f.EditNumSpeedBins, typed);
    EXPECT_EQ(T(f.EditNumSpeedBins), shown) << typed;
    EXPECT_EQ(f.AdvStringGridSpeedBins->rowCount(), std::stoi(shown)) << typed;
  }

  // "Custom?" off shows the range and locks the title; on shows the stored name again.
  f.BitmapButtonSpeedBinDefaultsClick();
  Pick(f.ComboBoxSpeedBinType, 0);
  f.EditedSpeedBins.MPHBins[0].Name = "Slow";
  f.ComboBoxSpeedBinTypeChange();
  // Column 3 is the custom check; column 4 shows the stored name and is editable only while the
  // check is on.
  f.AdvStringGridSpeedBins->item(0, 3)->setCheckState(Qt::Checked);
  EXPECT_EQ(f.AdvStringGridSpeedBins->item(0, 4)->text(), "Slow");
  EXPECT_TRUE(f.AdvStringGridSpeedBins->item(0, 4)->flags() & Qt::ItemIsEditable);
  f.AdvStringGridSpeedBins->item(0, 3)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(f.AdvStringGridSpeedBins->item(0, 4)->text(), "5-14 MPH");
  EXPECT_FALSE(f.AdvStringGridSpeedBins->item(0, 4)->flags() & Qt::ItemIsEditable);
  // A Min that is no number stores 0.
  f.AdvStringGridSpeedBins->item(0, 1)->setText("abc");
  EXPECT_EQ(f.AdvStringGridSpeedBins->item(0, 4)->text(), "0-14 MPH");
  // Reset on the KPH view resets both sets.
  Pick(f.ComboBoxSpeedBinType, 1);
  f.BitmapButtonSpeedBinDefaults->click();
  // Min went to 0 above, so 5 proves that the reset from the KPH view also restored the MPH set.
  EXPECT_FLOAT_EQ(f.EditedSpeedBins.MPHBins[0].Min, 5.0f);

  // Channel Quality defaults: thresholds 0, 40, 60, 90, 95, 95.
  Pick(f.ComboBoxQualityMeterType, 2);
  f.AdvStringGridQualityMeters->item(3, 0)->setText("7");
  f.BitmapButtonQualityMeterDefaults->click();
  std::vector<std::string> thresholds;
  for (int r = 0; r < 6; ++r)
    thresholds.push_back(f.AdvStringGridQualityMeters->item(r, 0)->text().toStdString());
  EXPECT_EQ(thresholds, (std::vector<std::string>{"0", "40", "60", "90", "95", "95"}));
  // A picked background paints the preview and the swatch at once.
  f.AdvStringGridQualityMetersColorSelect(2, 2, QColor(Qt::blue));
  EXPECT_EQ(f.AdvStringGridQualityMeters->item(2, 1)->background().color(), QColor(Qt::blue));
  EXPECT_EQ(f.AdvStringGridQualityMeters->item(2, 2)->background().color(), QColor(Qt::blue));
  // A click on a colour cell asks the colour chooser from the cell's colour; a cancel changes nothing.
  dialogs.colours = {QColor(Qt::red)};
  emit f.AdvStringGridQualityMeters->cellClicked(2, 2);
  emit f.AdvStringGridQualityMeters->cellClicked(2, 2);  // no answer left: cancelled
  const auto picks = dialogs.Asked(RecordingDesktopDialogs::Kind::Colour);
  ASSERT_EQ(picks.size(), 2u);
  EXPECT_EQ(picks[0].colour, QColor(Qt::blue));
  EXPECT_EQ(picks[1].colour, QColor(Qt::red));
  EXPECT_EQ(f.AdvStringGridQualityMeters->item(2, 2)->background().color(), QColor(Qt::red));

  // Unchecking "Check for updates" disables and, at Save, clears automatic downloads.
  f.CheckBoxAutoUpdate->setChecked(true);
  // Setting the check and calling the handler directly syncs the download box's enabled state; the
  // click after that unchecks the update box.
  f.CheckBoxAutoUpdateClick();
  f.CheckBoxAutoDownloadUpdate->setChecked(true);
  f.CheckBoxAutoUpdate->click();
  EXPECT_FALSE(f.CheckBoxAutoDownloadUpdate->isEnabled());
  ASSERT_TRUE(f.ButtonSaveClick());
  EXPECT_FALSE(f.CheckBoxAutoDownloadUpdate->isChecked());
  EXPECT_FALSE(f.Preferences().AutoDownloadUpdate);
}

TEST_F(FramePreferencesTest, ExportTypeAndPatternDecideWhatCanBeTyped) {
  TFramePreferences& f = *frame;
  // The frame is shown because isVisible is false for widgets whose window is hidden.
  f.show();
  f.AdvPageControl->setCurrentWidget(f.AdvTabSheetExports);
  // A PDF export has no file-name pattern, so the pattern and custom text are disabled.
  Pick(f.ComboBoxExportType, 2);  // PDF
  EXPECT_FALSE(f.ComboBoxFilenameFormat->isEnabled());
  EXPECT_FALSE(f.EditCustomText->isEnabled());
  Pick(f.ComboBoxExportType, 3);  // PRN, Standard
  EXPECT_TRUE(f.ComboBoxFilenameFormat->isEnabled());
  EXPECT_TRUE(f.EditCustomText->isEnabled());
  // Pattern 16 shows the custom-format button in place of the custom text edit.
  Pick(f.ComboBoxFilenameFormat, 16);
  EXPECT_TRUE(f.ButtonEditCustomFilenameFormat->isVisible());
  EXPECT_FALSE(f.EditCustomText->isVisible());
  Pick(f.ComboBoxFilenameFormat, 0);
  EXPECT_FALSE(f.ButtonEditCustomFilenameFormat->isVisible());
  EXPECT_FALSE(f.EditCustomText->isEnabled());
  // The program edit is enabled only while the call-program box is checked.
  EXPECT_FALSE(f.EditExternalProgram->isEnabled());
  f.CheckBoxCallExternalProgram->click();
  EXPECT_TRUE(f.EditExternalProgram->isEnabled());
  EXPECT_TRUE(
      f.EditExternalProgramParameters->toolTip().startsWith("If your program expects any parameters"));
}

TEST_F(FramePreferencesTest, EachRefusalNamesTheFieldKeepsTheScreenAndWritesNothing) {
  // A first save sets the reference file that every refused save must leave unchanged.
  ASSERT_TRUE(frame->ButtonSaveClick());
  const std::string before = FileText(StoreFile());
  struct Case {
    const char* what;
    std::function<void(TFramePreferences&)> change;
    const char* named;
  };
  const std::vector<Case> cases = {
      {"spacing 0", [](TFramePreferences& f) { Type(f.EditDefaultHoseSpacing, "0"); },
       "Default Hose Spacing"},
      {"spacing negative", [](TFramePreferences& f) { Type(f.EditDefaultHoseSpacing, "-5"); },
       "Default Hose Spacing"},
      {"spacing too large", [](TFramePreferences& f) { Type(f.EditDefaultHoseSpacing, "5000000000"); },
       "Default Hose Spacing"},
      {"minimum spacing 0", [](TFramePreferences& f) { Type(f.EditDwellSpacing, "0"); }, "Minimum Spacing"},
      {"dwell 0", [](TFramePreferences& f) { Type(f.EditDwell, "0"); }, "Default Dwell Time"},
      {"dwell too large", [](TFramePreferences& f) { Type(f.EditDwell, "100000"); }, "Default Dwell Time"},
      {"bin min above its max",
       [](TFramePreferences& f) {
         Pick(f.ComboBoxSpeedBinType, 1);
         // Min 200 lies above bin 4's Max in the KPH view.
         f.AdvStringGridSpeedBins->item(3, 1)->setText("200");
       },
       "Speed bins (KPH), bin 4"},
      {"bin overlapping the one before",
       [](TFramePreferences& f) {
         Pick(f.ComboBoxSpeedBinType, 0);
         // Min 14 equals the Max of MPH bin 1, so bin 2 overlaps it.
         f.AdvStringGridSpeedBins->item(1, 1)->setText("14");
       },
       "Speed bins (MPH), bin 2"},
      {"last channel-quality threshold 0",
       [](TFramePreferences& f) {
         Pick(f.ComboBoxQualityMeterType, 2);
         // The last of the six channel-quality thresholds must not be 0.
         f.AdvStringGridQualityMeters->item(5, 0)->setText("0");
       },
       "Channel Quality"},
      {"program name beyond 8-bit text",
       [](TFramePreferences& f) {
         // Text beyond 8-bit characters is refused for the program, its parameters and the custom
         // text.
         f.EditExternalProgram->setText(QString::fromUtf8("/opt/\u65e5\u672c/run"));
       },
       "Program to run:"},
      {"parameters beyond 8-bit text",
       [](TFramePreferences& f) { f.EditExternalProgramParameters->setText(QString::fromUtf8("\u2603 %F")); },
       "Program parameters:"},
      {"custom text beyond 8-bit text",
       [](TFramePreferences& f) { f.EditCustomText->setText(QString::fromUtf8("\u0416")); }, "Custom Text:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a fresh screen, so one change cannot mask another.
    auto f = Reread();
    ui.messages.clear();
    c.change(*f);
    EXPECT_FALSE(f->ButtonSaveClick());
    ASSERT_EQ(ui.messages.size(), 1u);
    // The single warning must name the field, so a user can find the value that was refused.
    EXPECT_NE(ui.messages[0].text.find(c.named), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(ui.messages[0].icon, platform::MessageIcon::Warning);
    EXPECT_EQ(FileText(StoreFile()), before);
  }
  // Text that is no number is no refusal: the stored value stays.
  auto f = Reread();
  // Text that is no number keeps the stored value: 91 cm and the 0.055 s default dwell.
  Type(f->EditDefaultHoseSpacing, "abc");
  Type(f->EditDwell, "x");
  ASSERT_TRUE(f->ButtonSaveClick());
  EXPECT_EQ(f->Preferences().HoseSpacingCM, 91u);
  EXPECT_DOUBLE_EQ(f->Preferences().ProcessingDefaults.DwellA, 0.055);
}

TEST_F(FramePreferencesTest, UpdateButtonStoresOnlyTheUpdateChoicesAndTheTimeThenChecks) {
  ASSERT_TRUE(frame->ButtonSaveClick());
  auto f = Reread();
  Type(f->EditCompanyName, "Not saved by this button");
  f->CheckBoxAutoUpdate->click();
  f->CheckBoxAutoDownloadUpdate->click();
  // The update button writes the update choices and LastChecked, then asks the host to check;
  // other edits, such as the company name, are not written.
  const double before = KMDateTime::Now().ToDateTime();
  f->ButtonUpdateCheck->click();
  EXPECT_EQ(host.updateChecks, 1);

  testing::ScopedConfigHome::Reopen();
  platform::Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kRoot));
  EXPECT_TRUE(reg.ReadBool("AutoUpdate"));
  EXPECT_TRUE(reg.ReadBool("AutoDownloadUpdate"));
  // The stored time is read back as a float, so a small tolerance allows for rounding.
  EXPECT_GE(reg.ReadFloat("LastChecked"), before - 1e-6);
  EXPECT_EQ(reg.ReadString("CompanyName"), "");
}

TEST_F(FramePreferencesTest, ASettingsFileThatCannotBeReadIsNamedAndNothingIsSaved) {
  ASSERT_TRUE(frame->ButtonSaveClick());
  // The store is overwritten with text that cannot be parsed.
  std::ofstream(StoreFile(), std::ios::trunc) << "this is not a settings file\n[[[";
  const std::string broken = FileText(StoreFile());
  ui.messages.clear();
  auto f = Reread();
  // Loading reports the unreadable file once, naming its path.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find(StoreFile().string()), std::string::npos);
  ui.messages.clear();
  // Save is refused with a warning naming the path, and the broken file is left as it was.
  EXPECT_FALSE(f->ButtonSaveClick());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_NE(ui.messages[0].text.find(StoreFile().string()), std::string::npos) << ui.messages[0].text;
  EXPECT_EQ(FileText(StoreFile()), broken);
}

TEST(PreferencesModel, TextsOfTheEdits) {
  using namespace prefscreen;
  // With a stored value of 0 the text follows the chosen unit; with inches chosen, the inch text
  // is returned whether the value is 0 or 122.
  EXPECT_EQ(LengthText(0, true, "91", "36"), "91");
  EXPECT_EQ(LengthText(0, false, "91", "36"), "36");
  EXPECT_EQ(LengthText(122, false, "91", "48"), "48");
  EXPECT_EQ(ConvertLengthText("36", true), "91");
  EXPECT_EQ(ConvertLengthText("91", false), "36");
  // Conversion of text that is no number gives "0".
  EXPECT_EQ(ConvertLengthText("abc", true), "0");
  // Dwell shows in milliseconds, rounded: 0.0404 s is 40.4, shown as "40"; a value of 0 shows the
  // default "55".
  EXPECT_EQ(DwellText(0), "55");
  EXPECT_EQ(DwellText(0.0404), "40");
  // Text that is no number, zero, negative, or beyond float range (1e40) falls back to 2.0; a
  // comma is accepted as the decimal separator.
  const std::pair<const char*, float> factors[] = {{"abc", 2.0f}, {"0", 2.0f},     {"-1", 2.0f},
                                                   {"1.5", 1.5f}, {"1,25", 1.25f}, {"1e40", 2.0f}};
  for (const auto& [text, value] : factors) EXPECT_FLOAT_EQ(AxleFactorFromText(text), value) << text;
  EXPECT_EQ(AxleFactorText(2.0f), "2");
  // Factors show up to three decimals, with trailing zeros dropped.
  EXPECT_EQ(AxleFactorText(2.33333f), "2.333");
  EXPECT_EQ(WithoutTrailingSeparator("/data/"), "/data");
  // The root separator alone is kept, so the path never becomes empty.
  EXPECT_EQ(WithoutTrailingSeparator("/"), "/");
}

}  // namespace
}  // namespace lwb

namespace lwb {
namespace {

TEST_F(FramePreferencesTest, Screenshots) {
  const QString dir = testing::ScreenshotFolder();
  frame->show();
  for (int i = 0; i < frame->AdvPageControl->count(); ++i) {
    // Hidden tabs are skipped; the gap-bins tab is one of them.
    if (!frame->AdvPageControl->isTabVisible(i)) continue;
    frame->AdvPageControl->setCurrentIndex(i);
    const QString name = frame->AdvPageControl->widget(i)->objectName();
    EXPECT_TRUE(frame->grab().save(dir + "/preferences-" + name + ".png"));
  }
  EXPECT_FALSE(
      frame->AdvPageControl->isTabVisible(frame->AdvPageControl->indexOf(frame->AdvTabSheetGapBins)));
  EXPECT_EQ(frame->AdvPageControl->tabText(frame->AdvPageControl->indexOf(frame->AdvTabSheetExports)),
            "Reports && Exports");
}

}  // namespace
}  // namespace lwb
