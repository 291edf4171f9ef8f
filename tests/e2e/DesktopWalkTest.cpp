// A technician's day through the desktop program: the program's own start-up and main window, the
// counter simulator on a pseudo-terminal, every step taken through the window's controls (clicks, keys,
// menu commands), message boxes answered from a script and file dialogs through the window's
// replaceable dialogs. What the window shows is compared with the study it holds and with the same
// study processed directly. Pictures of every step go to <build>/screenshots/desktop-walk.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/LWBBase.h"
#include "device/SimulatorProcess.h"
#include "dialogs/RangeSelectionForm.h"
#include "dialogs/SaveMultipleFilesForm.h"
#include "reportengine/Preview.h"
#include "reports/PrintReports.h"
#include "fixtures/ProgramRun.h"
#include "fixtures/Screenshots.h"
#include "fixtures/TempHome.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "ui/DesktopStart.h"
#include "ui/DeviceFrames.h"
#include "ui/DeviceWindowRig.h"
#include "ui/MainForm.h"
#include "ui/MainFormFile.h"
#include "ui/PrintExportCommands.h"
#include "views/FrameClassificationRules.h"
#include "ui/UiTestApp.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/FrameDataOverview.h"
#include "views/FramePreferences.h"
#include "views/FrameTimestampGraphical.h"
#include "views/FrameTimestampList.h"
#include "views/LayoutSelectionForm.h"
#include "views/StudySetupModel.h"
#include "widgets/BitmapButton.h"
#include "widgets/ColorButton.h"
#include "widgets/DesktopDialogs.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using platform::MessageButtons;
using platform::MessageResult;
using testing::ScriptedUi;

// ---- driving controls as a user does ----

// Runs the event loop until `done` holds; false after a generous wait.
bool Until(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < until) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A left click in the middle of a button the user can see.
::testing::AssertionResult Click(QAbstractButton* button) {
  if (button == nullptr) return ::testing::AssertionFailure() << "no button";
  if (!button->isVisible() || !button->isEnabled())
    return ::testing::AssertionFailure() << button->objectName().toStdString() << " ("
                                         << button->text().toStdString() << ") is not there to click";
  QTest::mouseClick(button, Qt::LeftButton);
  return ::testing::AssertionSuccess();
}

// Picks the item at `target` by the arrow keys, as a user does with the keyboard.
::testing::AssertionResult ChooseIndexByKeys(QComboBox* combo, int target) {
  if (target < 0 || target >= combo->count()) return ::testing::AssertionFailure() << "no item " << target;
  if (!combo->isVisible() || !combo->isEnabled())
    return ::testing::AssertionFailure() << combo->objectName().toStdString() << " is not there to use";
  combo->setFocus();
  for (int guard = 0; combo->currentIndex() != target && guard < 100; ++guard)
    QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
  if (combo->currentIndex() != target) return ::testing::AssertionFailure() << "could not reach the item";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult ChooseByKeys(QComboBox* combo, const QString& text) {
  const int target = combo->findText(text);
  if (target < 0) {
    auto failure = ::testing::AssertionFailure() << "no item \"" << text.toStdString() << "\" among";
    for (int i = 0; i < combo->count(); ++i) failure << " \"" << combo->itemText(i).toStdString() << "\"";
    return failure;
  }
  return ChooseIndexByKeys(combo, target);
}

// Whether the whole widget lies inside the window's client area (nothing cut off at its edges).
::testing::AssertionResult InsideClientArea(const TMainForm& f, const QWidget* w) {
  const QRect area = f.AdvPanelMain->rect();
  const QRect r(w->mapTo(f.AdvPanelMain, QPoint(0, 0)), w->size());
  if (area.contains(r)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << w->objectName().toStdString() << " at " << r.x() << "," << r.y() << " "
                                       << r.width() << "x" << r.height() << " is cut off by the client area "
                                       << area.width() << "x" << area.height();
}

// Types into a line edit as a user does: select all, type, leave with Tab.
void TypeInto(QLineEdit* edit, const QString& text) {
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, text);
  QTest::keyClick(edit, Qt::Key_Tab);
}

QToolButton* PanelCloseButton(FloatingPanel* panel) {
  return panel->findChild<QToolButton*>("CloseButton");
}

// ---- pictures ----

void Shot(QWidget* widget, const std::string& name) {
  QApplication::processEvents();
  widget->grab().save(testing::ScreenshotFolder("desktop-walk") + "/" + QString::fromStdString(name) + ".png");
}

// ---- reading what the window shows ----

std::string Text(const QLabel* label) { return label->text().toStdString(); }

// The class table of the data overview: "Class n" to its count.
std::map<std::string, std::string> OverviewClasses(const TFrameDataOverview& overview) {
  std::map<std::string, std::string> out;
  const QTableWidget* grid = overview.AdvStringGridClasses;
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c + 1 < grid->columnCount(); c += 2) {
      const QTableWidgetItem* label = grid->item(r, c);
      const QTableWidgetItem* count = grid->item(r, c + 1);
      if (label && count && !label->text().isEmpty()) out[label->text().toStdString()] = count->text().toStdString();
    }
  return out;
}

std::map<std::string, std::string> StudyClasses(const DeviceData& study) {
  std::map<std::string, std::string> out;
  const int classes = study.LoadedScheme ? study.LoadedScheme->ClassCount : 0;
  for (int n = 1; n <= classes; ++n)
    out["Class " + std::to_string(n)] = std::to_string(study.Counters.ClassCounts[n - 1]);
  return out;
}

// The values of one key of the settings file, as text ("dword:00000001", "\"text\"").
std::map<std::string, std::string> RegistryValues(const fs::path& file, const std::string& keyEnd) {
  std::ifstream in(file);
  std::map<std::string, std::string> values;
  bool inKey = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '[') {
      const std::string key = line.substr(1, line.size() - 2);
      inKey = key.size() >= keyEnd.size() && key.compare(key.size() - keyEnd.size(), keyEnd.size(), keyEnd) == 0;
      continue;
    }
    const size_t eq = line.find("\"=");
    if (!inKey || line.empty() || line.front() != '"' || eq == std::string::npos) continue;
    values[line.substr(1, eq - 1)] = line.substr(eq + 2);
  }
  return values;
}

// Every cell's text fits its column (none is cut short with an ellipsis).
::testing::AssertionResult CellsFit(const QTableWidget* grid) {
  const QFontMetrics metrics(grid->font());
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c)
      if (const QTableWidgetItem* item = grid->item(r, c))
        if (metrics.horizontalAdvance(item->text()) + 6 > grid->columnWidth(c))
          return ::testing::AssertionFailure() << grid->objectName().toStdString() << " cell " << r << "," << c
                                               << " \"" << item->text().toStdString() << "\" is cut short";
  return ::testing::AssertionSuccess();
}

// Ticks or clears a check box in a grid cell by clicking its indicator.
void ClickCheckBox(QCheckBox* box) {
  QStyleOptionButton option;
  option.initFrom(box);
  const QRect hit = box->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, box);
  QTest::mouseClick(box, Qt::LeftButton, {}, hit.isValid() ? hit.center() : box->rect().center());
}

// Ticks exactly the rows of the range dialog's grid whose labels are given under the report type
// `type` (e.g. "Classifications" with the lane names), by clicking as a user does.
::testing::AssertionResult TickOnly(TRangeSelectionForm& form, const std::string& type,
                                    const std::vector<std::string>& lanes) {
  QTableWidget* grid = form.AdvStringGridSelection;
  auto box = [grid](int r) { return qobject_cast<QCheckBox*>(grid->cellWidget(r, 1)); };
  // First every tick away (a header row clears its lanes with it).
  for (int pass = 0; pass < 3; ++pass)
    for (int r = 0; r < grid->rowCount(); ++r)
      if (QCheckBox* b = box(r); b && b->isChecked()) ClickCheckBox(b);
  std::string header;
  size_t ticked = 0;
  for (int r = 0; r < grid->rowCount(); ++r) {
    const QTableWidgetItem* label = grid->item(r, 0);
    if (!label) continue;
    if (label->font().bold()) header = label->text().toStdString();
    if (header != type || label->font().bold()) continue;
    if (std::find(lanes.begin(), lanes.end(), label->text().toStdString()) == lanes.end()) continue;
    QCheckBox* b = box(r);
    if (!b) return ::testing::AssertionFailure() << "row " << label->text().toStdString() << " has no check box";
    ClickCheckBox(b);
    if (!b->isChecked()) return ::testing::AssertionFailure() << "row " << label->text().toStdString() << " did not tick";
    ++ticked;
  }
  if (ticked != lanes.size()) return ::testing::AssertionFailure() << "ticked " << ticked << " of " << lanes.size();
  return ::testing::AssertionSuccess();
}

// The lines of a PDF's text, the time of printing in each page head masked: the window prints and the
// batch run exports a little apart, and a minute may turn between them.
std::vector<std::string> PdfLines(const fs::path& pdf) {
  const fs::path text = pdf.string() + ".txt";
  if (std::system(("pdftotext -layout '" + pdf.string() + "' '" + text.string() + "'").c_str()) != 0) return {};
  static const std::regex printedAt(R"(Printed: \d\d/\d\d/\d{4} at \d\d:\d\d)");
  std::vector<std::string> lines;
  std::istringstream in(testing::ReadAll(text));
  for (std::string line; std::getline(in, line);)
    lines.push_back(std::regex_replace(line, printedAt, "Printed: MM/DD/YYYY at HH:MM"));
  return lines;
}

// The printed reports: shown in the report engine's preview window, which then saves them as PDF as its
// Save does once a file is chosen.
class PreviewThenSave : public PrintOutput {
 public:
  PreviewThenSave(QWidget* parent, fs::path target) : parent_(parent), target_(std::move(target)) {}
  bool HasDisplay() override { return true; }
  bool Preview(const report::Document& document, const report::PreviewOptions& options,
               std::string* error) override {
    report::PreviewWindow preview(document, parent_, options);
    preview.open();
    pages = document.PageCount();
    Shot(&preview, "20-print-preview");
    QString message;
    const bool saved = preview.SaveTo(QString::fromStdString(target_.string()), report::SaveFormat::Pdf, &message);
    if (!saved && error) *error = message.toStdString();
    preview.close();
    return saved;
  }
  bool Print(const report::Document&, std::string* error) override {
    if (error) *error = "no printer in the walk";
    return false;
  }
  bool WritePdf(const report::Document&, const std::string&, std::string* error) override {
    if (error) *error = "the walk prints through the preview";
    return false;
  }
  int pages = 0;

 private:
  QWidget* parent_;
  fs::path target_;
};


// The hoses and lanes of a layout: which hose crosses which lane and which hoses count each lane (the
// names, spacings and texts aside).
bool SameRoad(const LAYOUT_DATA& a, const LAYOUT_DATA& b) {
  if (a.HoseCount != b.HoseCount || a.LaneCount != b.LaneCount || a.Median != b.Median) return false;
  for (int h = 0; h < LAYOUT_DATA::kMaxHoses; ++h)
    if (a.Hoses[h].Enabled != b.Hoses[h].Enabled || a.Hoses[h].FirstLane != b.Hoses[h].FirstLane ||
        a.Hoses[h].LastLane != b.Hoses[h].LastLane || a.ChannelMap[h] != b.ChannelMap[h])
      return false;
  for (int l = 0; l < LAYOUT_DATA::kMaxLanes; ++l) {
    const LANE_DATA &x = a.Lanes[l], &y = b.Lanes[l];
    if (x.Enabled != y.Enabled || x.PrimaryHose != y.PrimaryHose || x.SecondHose != y.SecondHose ||
        x.SubtractHose1 != y.SubtractHose1 || x.SubtractHose2 != y.SubtractHose2)
      return false;
  }
  return true;
}

// What the data overview shows of the counts.
struct OverviewFigures {
  std::string total;
  std::map<std::string, std::string> classes;
  bool operator==(const OverviewFigures&) const = default;
};

OverviewFigures Shown(const TFrameDataOverview& overview) {
  return {overview.StaticTextTotalVehicles->text().toStdString(), OverviewClasses(overview)};
}

OverviewFigures Of(const DeviceData& study) {
  return {std::to_string(study.Counters.TotalVehicles), StudyClasses(study)};
}

std::ostream& operator<<(std::ostream& out, const OverviewFigures& f) {
  out << "total " << f.total << ";";
  for (const auto& [k, v] : f.classes) out << " " << k << "=" << v;
  return out;
}

// Sets the travel direction of the two lanes of the setup as the simulator's traffic runs: to the left
// on the first road (B then A), to the right on the second (C then D).
void SetTravel(TFrameAutomaticCounterSetup4Channel& setup) {
  ASSERT_TRUE(ChooseIndexByKeys(setup.ComboBoxTravelDirection1, 1));
  ASSERT_TRUE(ChooseIndexByKeys(setup.ComboBoxTravelDirection2, 0));
}

// ---- the walk ----

constexpr const char* kAutoUpdateCaption = "Larkspur Workbook: Enable auto-updating?";

// The steps of the walk in their order. Each is one test below; the walk runs once per test program
// and every test reports its own step.
enum class Step {
  FirstStart,
  Download,
  TimestampViews,
  DataSettings,
  SaveAndExit,
  SavedFileProcessed,
  OpenFromRecentFiles,
  PrintAndExport,
  SchemeEditor,
  ClearAndExitUnsaved,
  AgainstTheBatchRun,
  SavedSchemeProcessed,
  WhatExitSaved,
  Count
};

// What failed in one step, or why it did not run.
struct StepOutcome {
  bool ran = false;
  std::string notRun;
  std::vector<::testing::TestPartResult> failures;
  // Ran to its end: what it hands on to later steps is there (a failed expectation does not stop it).
  bool Completed() const {
    return ran && std::none_of(failures.begin(), failures.end(),
                               [](const ::testing::TestPartResult& r) { return r.fatally_failed(); });
  }
};

// Records every failure reported while it lives (on any thread) in `into`, in place of the running test.
class FailureCapture {
 public:
  explicit FailureCapture(std::vector<::testing::TestPartResult>& into) : into_(into) {}
  ~FailureCapture() {
    for (int i = 0; i < results_.size(); ++i)
      if (results_.GetTestPartResult(i).failed()) into_.push_back(results_.GetTestPartResult(i));
  }

 private:
  std::vector<::testing::TestPartResult>& into_;
  ::testing::TestPartResultArray results_;
  ::testing::ScopedFakeTestPartResultReporter reporter_{::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,
                                                         &results_};
};

class Walk {
 public:
  // The parts of the walk, each run once, in this order: the first program run (steps up to SaveAndExit),
  // the file it saved, the second program run and what that one wrote.
  enum Phase { kFirstSession, kSavedFile, kSecondSession, kAfterSecondSession, kPhases };

  Walk() {
    FailureCapture capture(start_.failures);
    Begin();
  }
  ~Walk() { unsetenv("LWB_SERIAL_PORTS"); }

  // Runs the phases not yet run, up to and with the one `step` belongs to.
  void Through(Step step) {
    const Phase last = step <= Step::SaveAndExit          ? kFirstSession
                       : step == Step::SavedFileProcessed ? kSavedFile
                       : step <= Step::ClearAndExitUnsaved ? kSecondSession
                                                          : kAfterSecondSession;
    for (; phasesRun_ <= last; ++phasesRun_) {
      if (!start_.failures.empty()) continue;
      switch (phasesRun_) {
        case kFirstSession: FirstSession(); break;
        case kSavedFile: SavedFile(); break;
        case kSecondSession: SecondSession(); break;
        default: AfterSecondSession(); break;
      }
    }
  }

  const StepOutcome& Setup() const { return start_; }
  const StepOutcome& Outcome(Step step) const { return outcomes_[static_cast<int>(step)]; }

 private:
  // Runs one step when the steps it needs ran to their end; a fatal failure ends only this step, and its
  // failures are kept for it.
  void RunStep(Step step, std::initializer_list<Step> needs, const std::function<void()>& body) {
    StepOutcome& out = outcomes_[static_cast<int>(step)];
    for (Step need : needs)
      if (!Outcome(need).Completed()) {
        out.notRun = "not run: it needs step " + std::to_string(static_cast<int>(need) + 1) + ", which " +
                     (Outcome(need).ran ? "stopped on a failure" : "did not run");
        return;
      }
    FailureCapture capture(out.failures);
    out.ran = true;
    body();
  }

  // One run of the program for `script`; what fails around the steps (the start, the exit code) counts
  // for `exitStep`, the step that ends the run.
  void RunSession(Step exitStep, const std::function<void(TMainForm&)>& script) {
    FailureCapture capture(outcomes_[static_cast<int>(exitStep)].failures);
    EXPECT_EQ(Session(script), 0);
  }

  void FirstSession();
  void SavedFile();
  void SecondSession();
  void AfterSecondSession();

  void Begin() {
    // The offscreen platform's screen is as large as a desk's (its own is 800 x 600): the window may
    // grow to show a wide panel whole, as it does on a real screen.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::string(platform) == "offscreen")
      setenv("QT_QPA_PLATFORM", "offscreen:configfile=" LWB_TEST_SOURCE_DIR "/tests/e2e/WalkScreen.json", 1);
    testing::UiApp();
    sim = std::make_unique<testing::Simulator>(std::vector<std::string>{"--days", "7", "--volume", "400", "--seed", "29"});
    ASSERT_FALSE(sim->Device().empty());
    setenv("LWB_SERIAL_PORTS", sim->Device().c_str(), 1);
    dataFolder = home.Root() / "Traffic Data";
    fs::create_directories(dataFolder);
    saved = dataFolder / "north road.lwb";
    savedAgain = dataFolder / "north road, elm street.lwb";
    exportFolder = home.Root() / "exports";
    printedPdf = exportFolder / "printed.pdf";
    fs::create_directories(exportFolder);
  }

  // One run of the desktop program: its start-up, its window shown, `script` run in its event loop. The
  // script's end closes the window when the script has not, which ends the program.
  int Session(const std::function<void(TMainForm&)>& script) {
    bool ran = false;
    QTimer::singleShot(0, qApp, [&] {
      ran = true;
      TMainForm* form = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TMainForm*>(w)) form = f;
      if (form == nullptr) {
        ADD_FAILURE() << "no main window";
        QCoreApplication::quit();
        return;
      }
      script(*form);
      for (const auto& r : dialogs.Asked(RecordingDesktopDialogs::Kind::Open))
        ADD_FAILURE() << "unexpected open dialog: " << r.file.Title;
      for (const std::string& page : dialogs.pages) ADD_FAILURE() << "no web page may open: " << page;
      if (form->isVisible()) form->close();
      Until([&] { return !form->isVisible(); });
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    InstallDialogs();
    const int code = RunDesktopProgram(ui, dialogs, {"larkspur-workbook"}, true);
    EXPECT_TRUE(ran);
    return code;
  }

  // The window's dialogs answer from the walk's script: the file and folder choosers from
  // dialogs.paths, the range and save-multiple-files dialogs are driven as a user drives them.
  void InstallDialogs() {
    dialogs.onModal = [this](QDialog& dialog) {
      if (auto* form = qobject_cast<TRangeSelectionForm*>(&dialog)) return RangeDialog(*form);
      if (auto* form = qobject_cast<TSaveMultipleFilesForm*>(&dialog)) return SaveMultipleFiles(*form);
      ADD_FAILURE() << "unexpected dialog: " << dialog.windowTitle().toStdString();
      return static_cast<int>(QDialog::Rejected);
    };
  }
  int RangeDialog(TRangeSelectionForm& form) {
    form.open();
    if (!Until([&] { return form.isVisible(); })) return QDialog::Rejected;
    if (rangeScript) rangeScript(form);
    Shot(&form, rangeShot);
    if (!Click(form.ButtonSave)) return QDialog::Rejected;
    return form.result() == QDialog::Accepted && !form.isVisible() ? QDialog::Accepted : QDialog::Rejected;
  }
  int SaveMultipleFiles(TSaveMultipleFilesForm& form) {
    form.open();
    if (!Until([&] { return form.isVisible(); })) return QDialog::Rejected;
    EXPECT_TRUE(Click(form.ButtonBrowse));  // the folder from dialogs.paths
    Shot(&form, "22-save-multiple-files");
    multipleNames = form.FileNames();
    if (!Click(form.ButtonSave)) return QDialog::Rejected;
    return form.result();
  }
  std::vector<FileChoice> SaveDialogs() const {
    std::vector<FileChoice> shown;
    for (const auto& r : dialogs.Asked(RecordingDesktopDialogs::Kind::Save)) shown.push_back(r.file);
    return shown;
  }

  // Answers the layout chooser the window opened: the preset in cell `preset` (1-based), "Select Layout".
  void ChooseLayoutPreset(int preset, const std::string& shot, LAYOUT_DATA* chosen) {
    TLayoutSelectionForm* chooser = nullptr;
    ASSERT_TRUE(Until([&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TLayoutSelectionForm*>(w); c && c->isVisible()) chooser = c;
      return chooser != nullptr;
    }));
    Shot(chooser, shot);  // painting lays out the preset cells
    ASSERT_LE(preset, chooser->PresetList.Count);
    const QRect cell = chooser->PresetList.CellRects[preset - 1];
    ASSERT_FALSE(cell.isEmpty());
    QTest::mouseClick(reinterpret_cast<QWidget*>(chooser->PaintBoxLayoutSelection), Qt::LeftButton, {},
                      cell.center());
    ASSERT_EQ(chooser->PresetList.Selected, preset);
    if (chosen) *chosen = *chooser->PresetList.GetItem(preset);
    ASSERT_TRUE(Click(chooser->ButtonSave));
    ASSERT_TRUE(Until([&] { return !chooser->isVisible(); }));
  }

  StepOutcome start_;
  StepOutcome outcomes_[static_cast<int>(Step::Count)];
  int phasesRun_ = kFirstSession;

  testing::TempHome home;
  std::unique_ptr<testing::Simulator> sim;
  fs::path dataFolder;
  ScriptedUi ui;
  RecordingDesktopDialogs dialogs;
  // What the range dialog is answered with, and the name of its picture.
  std::function<void(TRangeSelectionForm&)> rangeScript;
  std::string rangeShot = "range-dialog";
  std::vector<std::string> multipleNames;

  // What the steps hand on to the steps after them.
  LAYOUT_DATA defaultLayout, changedLayout;
  OverviewFigures downloaded, changed, edited;
  fs::path copyScheme;
  uint32_t typedSpacingCm = 0;
  fs::path saved, savedAgain, exportFolder, printedPdf;
};
// ======== The first session: set up the program, download, look, change, save, exit ========
void Walk::FirstSession() {
  RunSession(Step::SaveAndExit, [&](TMainForm& f) {
    LWBBase& base = f.Base();
    // ---- 1. First start: the first-show questions, then the preferences ----
    RunStep(Step::FirstStart, {}, [&] {
      SCOPED_TRACE("step 1: first start and preferences");
      // With a network the program asks once whether to check for updates (answered No); without one
      // it asks nothing. Nothing else is asked on a first start.
      for (const ScriptedUi::Shown& s : ui.shown) EXPECT_EQ(s.caption, kAutoUpdateCaption) << s.text;
      EXPECT_LE(ui.shown.size(), 1u);
      ui.shown.clear();
      EXPECT_TRUE(f.windowTitle().startsWith("Larkspur Workbook  v")) << f.windowTitle().toStdString();
      EXPECT_TRUE(f.PanelCommunications->isVisible());
      EXPECT_FALSE(f.FrameNotConnected1->isHidden());
      Shot(&f, "01-first-start");

      ASSERT_TRUE(Click(f.ButtonPreferences));
      TFramePreferences& prefs = *f.FramePreferences1;
      ASSERT_TRUE(f.PanelPreferences->isVisible());
      ASSERT_TRUE(prefs.isVisible());
      Shot(&f, "02-preferences");
      prefs.AdvPageControl->setCurrentWidget(prefs.AdvTabSheetGeneral);
      dialogs.paths = {dataFolder.string()};
      ASSERT_TRUE(Click(prefs.ButtonBrowse));
      EXPECT_EQ(prefs.EditDataDir->text().toStdString(), dataFolder.string());
      prefs.AdvPageControl->setCurrentWidget(prefs.AdvTabSheetProcessing);
      ASSERT_TRUE(ChooseByKeys(prefs.ComboBoxMeasure, "English"));
      ASSERT_TRUE(Click(prefs.BitmapButton6300Layout));
      // "4 hoses (equal length), 2 lanes with median": the simulator's two roads.
      ASSERT_NO_FATAL_FAILURE(ChooseLayoutPreset(10, "03-layout-chooser", &defaultLayout));
      Shot(&f, "04-preferences-set");
      ASSERT_TRUE(Click(prefs.ButtonSave));
      EXPECT_FALSE(f.PanelPreferences->isVisible());
      EXPECT_EQ(base.preferences.SetupDefaults.Metric, 0);
      // The folders reach the running program at its next start; the rest at once.
      LAYOUT_DATA live;
      live.SetHoseCount(4);
      live.BuildPreset(base.preferences.FourChannelLayoutType, static_cast<uint8_t>(base.preferences.FourChannelNumLanes),
                       static_cast<uint8_t>(base.preferences.FourChannelNumHoses),
                       base.preferences.FourChannelHasMedian ? 1 : 0);
      EXPECT_TRUE(SameRoad(live, defaultLayout));

      // The settings file holds them.
      const auto values = RegistryValues(home.RegistryFile(), base.registryRoot);
      ASSERT_FALSE(values.empty()) << home.RegistryFile();
      EXPECT_EQ(values.at("DataDir"), "\"" + dataFolder.string() + "\"");
      EXPECT_EQ(values.at("Measure"), "dword:00000000");
      auto number = [&](const char* name) {
        const std::string v = values.count(name) ? values.at(name) : "";
        EXPECT_EQ(v.rfind("dword:", 0), 0u) << name << " = " << v;
        return v.size() > 6 ? static_cast<int32_t>(std::stoul(v.substr(6), nullptr, 16)) : -1;
      };
      LAYOUT_DATA stored;
      stored.SetHoseCount(4);
      stored.BuildPreset(number("6300LayoutType"), static_cast<uint8_t>(number("6300NumLanes")),
                         static_cast<uint8_t>(number("6300NumHoses")), number("6300HasMedian") ? 1 : 0);
      EXPECT_TRUE(SameRoad(stored, defaultLayout)) << "the settings file does not hold the chosen default layout";
    });

    // ---- 2. Connect, download a week, set up, the overview ----
    RunStep(Step::Download, {Step::FirstStart}, [&] {
      SCOPED_TRACE("step 2: connect and download");
      QAction* port = nullptr;
      for (QAction* a : f.Connect1->actions())
        if (a->text().toStdString() == sim->Device()) port = a;
      ASSERT_NE(port, nullptr) << "the simulator's port is not offered under Connect To";
      ASSERT_TRUE(f.Connect1->menuAction()->isEnabled());
      port->trigger();
      ASSERT_TRUE(Until([&] { return f.StatusText(1) == "Device Info Read Successfully"; }))
          << f.StatusText(1).toStdString();
      TFrameAutomaticCounter& unit = *f.FrameAutomaticCounter1;
      EXPECT_FALSE(unit.isHidden());
      EXPECT_EQ(Text(unit.FrameGenericUnitInfo1->StaticTextUnitModel), "Dunlin 6300");
      EXPECT_EQ(Text(unit.FrameGenericUnitInfo1->StaticTextUnitSerialNumber), "SIM0000001");
      EXPECT_EQ(Text(unit.FrameGenericUnitInfo1->StaticTextUnitID), "SIMULATED UNIT");
      EXPECT_EQ(f.StatusText(0).toStdString(), sim->Device() + " Opened");
      Shot(&f, "05-connected");

      std::vector<int> bar;
      bool progressShown = false;
      auto watch = QObject::connect(f.ProgressBar, &QProgressBar::valueChanged, [&](int v) {
        bar.push_back(v);
        progressShown = progressShown || f.PanelProgress->isVisible();
        if (bar.size() == 3) Shot(&f, "06-downloading");
      });
      ASSERT_TRUE(Click(f.ButtonDownloadData));
      QObject::disconnect(watch);
      EXPECT_TRUE(progressShown);
      ASSERT_GE(bar.size(), 3u);
      EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
      EXPECT_EQ(bar.back(), 100);
      EXPECT_EQ(Text(f.StaticTextProgressStatus), "Download Complete.");

      // The setup frame for the four-channel unit, filled from the preferences.
      auto* setup = qobject_cast<TFrameAutomaticCounterSetup4Channel*>(f.FrameAutomaticCounterSetup4Channel1);
      ASSERT_NE(setup, nullptr);
      ASSERT_TRUE(Until([&] { return setup->isVisible(); }));
      EXPECT_TRUE(f.PanelDataSetup->isVisible());
      EXPECT_TRUE(SameRoad(setup->SetupLayout, defaultLayout)) << "the setup does not start from the default layout";
      EXPECT_EQ(setup->ComboBoxMeasure->currentText().toStdString(), "English");
      EXPECT_EQ(Text(setup->LabelUnits), "inches");
      EXPECT_TRUE(InsideClientArea(f, f.PanelDataSetup));
      // The simulator's traffic runs from B to A on the first road and from C to D on the second.
      SetTravel(*setup);
      Shot(&f, "07-setup-after-download");
      ASSERT_TRUE(Click(setup->ButtonSave));
      ASSERT_TRUE(Until([&] { return f.PanelDataDetail->isVisible(); }));
      EXPECT_FALSE(f.PanelDataSetup->isVisible());

      DeviceData* study = base.currentStudy;
      ASSERT_NE(study, nullptr);
      const TFrameDataOverview& overview = *f.FrameDataOverview1;
      ASSERT_TRUE(overview.isVisible());
      EXPECT_GT(study->Counters.TotalVehicles, 7 * 400);
      downloaded = Shown(overview);
      EXPECT_EQ(downloaded, Of(*study));
      EXPECT_FALSE(downloaded.classes.empty());
      EXPECT_EQ(Text(overview.StaticTextUnitID), "SIMULATED UNIT");
      EXPECT_TRUE(CellsFit(overview.AdvStringGridClasses));
      EXPECT_TRUE(CellsFit(overview.AdvStringGridSpeeds));
      EXPECT_TRUE(InsideClientArea(f, f.PanelDataDetail));
      Shot(&f, "08-overview-after-download");
    });

    // ---- 3. Both timestamp views: a day on and back, zoom, close ----
    RunStep(Step::TimestampViews, {Step::Download}, [&] {
      SCOPED_TRACE("step 3: timestamp views");
      ASSERT_TRUE(f.GraphicalTimestampView1->isEnabled());
      f.GraphicalTimestampView1->trigger();
      TFrameTimestampGraphical& g = *f.FrameTimestampGraphical1;
      ASSERT_TRUE(f.AdvPanelTimestampGraphical->isVisible());
      ASSERT_TRUE(g.isVisible());
      const std::string firstDay = Text(g.LabelDayStart);
      EXPECT_FALSE(firstDay.empty());
      EXPECT_TRUE(InsideClientArea(f, f.AdvPanelTimestampGraphical));
      // The view opens at the first day's midnight; the study starts at nine: a jump to its first minute.
      auto rawRows = [&] { return g.AdvStringGridRawTimestamps->model()->rowCount(); };
      TypeInto(g.EditGoto, "60");
      ASSERT_TRUE(Click(g.ButtonGoto));
      ASSERT_TRUE(Until([&] { return rawRows() > 0; }));
      EXPECT_GE(g.CheckBoxShowTimestampLists->width(), g.CheckBoxShowTimestampLists->sizeHint().width())
          << "the list switch's caption is cut short";
      Shot(&f, "09-graphical-view");
      ASSERT_TRUE(Click(g.ButtonNextDay));
      ASSERT_TRUE(Until([&] { return Text(g.LabelDayStart) != firstDay; }));
      Shot(&f, "10-graphical-next-day");
      ASSERT_TRUE(Click(g.ButtonPrevDay));
      ASSERT_TRUE(Until([&] { return Text(g.LabelDayStart) == firstDay; }));
      ASSERT_TRUE(Click(g.ButtonGoto));  // back to the first minute of the study
      ASSERT_TRUE(Until([&] { return rawRows() > 0; }));
      const QString zoomBefore = g.ComboBoxTimePerScreen->currentText();
      const double spanBefore = g.WindowEnd() - g.WindowStart();
      const int zoom = g.ComboBoxTimePerScreen->currentIndex();
      ASSERT_TRUE(ChooseByKeys(g.ComboBoxTimePerScreen, g.ComboBoxTimePerScreen->itemText(zoom > 0 ? zoom - 1 : zoom + 1)));
      EXPECT_NE(g.ComboBoxTimePerScreen->currentText(), zoomBefore);
      EXPECT_TRUE(Until([&] { return g.WindowEnd() - g.WindowStart() != spanBefore; }));
      ASSERT_TRUE(Click(g.ButtonGoto));
      EXPECT_TRUE(Until([&] { return rawRows() > 0; }));
      Shot(&f, "11-graphical-zoomed");
      ASSERT_TRUE(Click(g.ButtonClose));
      EXPECT_FALSE(f.AdvPanelTimestampGraphical->isVisible());

      ASSERT_TRUE(f.ShowTimestampList1->isEnabled());
      f.ShowTimestampList1->trigger();
      TFrameTimestampList& list = *f.FrameTimestampList1;
      ASSERT_TRUE(f.AdvPanelTimestampList->isVisible());
      auto rows = [&] { return list.AdvStringGridTimestamps->model() ? list.AdvStringGridTimestamps->model()->rowCount() : 0; };
      ASSERT_TRUE(Until([&] { return rows() > 0; }));
      const int firstRows = rows();
      Shot(&f, "12-timestamp-list");
      ASSERT_TRUE(Click(list.ButtonNextDay));
      ASSERT_TRUE(Until([&] { return rows() != firstRows && rows() > 0; }));
      ASSERT_TRUE(Click(list.ButtonPrevDay));
      ASSERT_TRUE(Until([&] { return rows() == firstRows; }));
      ASSERT_TRUE(Click(PanelCloseButton(f.AdvPanelTimestampList)));
      EXPECT_FALSE(f.AdvPanelTimestampList->isVisible());
      // The overview stays as it was.
      EXPECT_TRUE(f.PanelDataDetail->isVisible());
      EXPECT_EQ(Shown(*f.FrameDataOverview1), downloaded);
      Shot(&f, "13-views-closed");
    });

    // ---- 4. Data Settings: another hose spacing and layout ----
    RunStep(Step::DataSettings, {Step::Download}, [&] {
      SCOPED_TRACE("step 4: data settings");
      TFrameDataOverview& overview = *f.FrameDataOverview1;
      EXPECT_EQ(overview.ButtonEditHeader->text().toStdString(), "Data Settings");
      ASSERT_TRUE(Click(overview.ButtonEditHeader));
      auto* setup = qobject_cast<TFrameAutomaticCounterSetup4Channel*>(f.FrameAutomaticCounterSetup4Channel1);
      ASSERT_TRUE(Until([&] { return setup->isVisible(); }));
      EXPECT_TRUE(InsideClientArea(f, f.PanelDataSetup));
      EXPECT_TRUE(SameRoad(setup->SetupLayout, base.currentStudy->Layout));
      EXPECT_EQ(Text(setup->LabelUnits), "inches");
      TypeInto(setup->EditHoseSpacing, "48");
      typedSpacingCm = static_cast<uint32_t>(std::lround(48 * 2.54));
      ASSERT_TRUE(Click(setup->ButtonSelectLayout));
      // "4 hoses (equal length), 2 lanes": the second pair of hoses crosses both lanes.
      ASSERT_NO_FATAL_FAILURE(ChooseLayoutPreset(9, "14-setup-layout-chooser", &changedLayout));
      EXPECT_TRUE(SameRoad(setup->SetupLayout, changedLayout));
      EXPECT_EQ(setup->EditHoseSpacing->text().toStdString(), "48");
      SetTravel(*setup);
      // The chosen layout, its lanes running as the simulator's traffic does.
      setupmodel::SetTravel(changedLayout, 1, 1);
      setupmodel::SetTravel(changedLayout, 2, 0);
      Shot(&f, "15-setup-changed");
      ASSERT_TRUE(Click(setup->ButtonSave));
      ASSERT_TRUE(Until([&] { return !f.PanelDataSetup->isVisible(); }));
      DeviceData* study = base.currentStudy;
      EXPECT_TRUE(SameRoad(study->Layout, changedLayout));
      for (int lane = 0; lane < study->Layout.LaneCount; ++lane)
        EXPECT_NEAR(study->Layout.Lanes[lane].HoseSpacing, typedSpacingCm, 1) << "lane " << lane + 1;
      EXPECT_TRUE(f.PanelDataDetail->isVisible());
      changed = Shown(overview);
      EXPECT_EQ(changed, Of(*study));
      EXPECT_NE(changed, downloaded);
      Shot(&f, "16-overview-changed");
    });

    // ---- 5. Save, and Exit with nothing unsaved ----
    RunStep(Step::SaveAndExit, {Step::Download}, [&] {
      SCOPED_TRACE("step 5: save and exit");
      TFrameDataOverview& overview = *f.FrameDataOverview1;
      dialogs.paths = {saved.string()};
      const size_t asked = ui.shown.size();
      const std::string lastFolder = base.dataFolder;
      ASSERT_TRUE(Click(overview.ButtonSave));
      ASSERT_EQ(SaveDialogs().size(), 1u);
      EXPECT_NE(SaveDialogs()[0].Filter.find("*.lwb"), std::string::npos) << SaveDialogs()[0].Filter;
      EXPECT_EQ(SaveDialogs()[0].StartFolder, lastFolder);
      EXPECT_EQ(base.dataFolder, dataFolder.string());
      ASSERT_TRUE(fs::exists(saved));
      EXPECT_EQ(base.currentStudy->Modified, 0);
      EXPECT_EQ(f.PanelDataDetail->Caption().toStdString(), "Data Overview - north road.lwb");
      Shot(&f, "17-saved");
      ASSERT_TRUE(Click(f.ButtonClose));
      EXPECT_TRUE(Until([&] { return !f.isVisible(); }));
      EXPECT_EQ(ui.shown.size(), asked) << ui.shown.back().caption;  // nothing asked on the way out
    });
  });
}

// The saved file processed directly gives the overview's figures of step 4.
void Walk::SavedFile() {
  RunStep(Step::SavedFileProcessed, {Step::DataSettings, Step::SaveAndExit}, [&] {
    SCOPED_TRACE("step 4: direct processing");
    ClassificationSchemeList none;
    DeviceData direct;
    ASSERT_EQ(direct.LoadFromFile(saved.string(), &none), 0);
    EXPECT_TRUE(SameRoad(direct.Layout, changedLayout));
    EXPECT_NEAR(direct.Layout.Lanes[0].HoseSpacing, typedSpacingCm, 1);
    ASSERT_EQ(direct.ProcessData(false), 0);
    EXPECT_EQ(Of(direct), changed);
  });
}

// ======== The second session: the program started again ========
void Walk::SecondSession() {
  RunSession(Step::ClearAndExitUnsaved, [&](TMainForm& f) {
    LWBBase& base = f.Base();
    // ---- 5. Open the saved file from the recent files ----
    RunStep(Step::OpenFromRecentFiles, {Step::DataSettings, Step::SaveAndExit}, [&] {
      SCOPED_TRACE("step 5: open from the recent files");
      EXPECT_TRUE(ui.shown.empty()) << ui.shown.front().caption;  // a second start asks nothing
      EXPECT_EQ(base.dataFolder, dataFolder.string());  // the preferences' folder, now in force
      f.File1->popup(f.mapToGlobal(QPoint(10, 10)));
      ASSERT_TRUE(Until([&] { return f.File1->isVisible(); }));
      ASSERT_TRUE(f.RecentFileList->menuAction()->isVisible());
      QAction* recent = f.RecentFile[0];
      ASSERT_TRUE(recent->isVisible());
      EXPECT_EQ(recent->text().toStdString(), saved.string());
      Shot(f.File1, "18-file-menu");
      f.File1->hide();
      recent->trigger();
      ASSERT_TRUE(Until([&] { return f.PanelDataDetail->isVisible(); }));
      DeviceData* study = base.currentStudy;
      ASSERT_NE(study, nullptr);
      EXPECT_EQ(Shown(*f.FrameDataOverview1), changed);
      EXPECT_TRUE(SameRoad(study->Layout, changedLayout));
      EXPECT_NEAR(study->Layout.Lanes[0].HoseSpacing, typedSpacingCm, 1);
      EXPECT_EQ(study->Modified, 0);
      Shot(&f, "19-reopened");
    });

    // ---- 6. Print the class reports of both lanes; export their class tables as CSV and the volumes as PRN ----
    RunStep(Step::PrintAndExport, {Step::OpenFromRecentFiles}, [&] {
      SCOPED_TRACE("step 6: print and export");
      const std::vector<std::string> lanes = {base.currentStudy->Layout.Lanes[0].Name,
                                              base.currentStudy->Layout.Lanes[1].Name};
      PreviewThenSave output(&f, printedPdf);
      f.FileCommands->PrintExport->SetOutput(&output);
      rangeShot = "20-range-print";
      rangeScript = [&](TRangeSelectionForm& form) {
        EXPECT_EQ(form.AdvPanelSelection->title().toStdString(), "Report Selection");
        EXPECT_TRUE(TickOnly(form, "Classifications", lanes));
        EXPECT_TRUE(ChooseByKeys(form.ComboBoxInterval, "60 Min"));
      };
      ASSERT_TRUE(Click(f.FrameDataOverview1->ButtonPrint));
      f.FileCommands->PrintExport->SetOutput(nullptr);
      EXPECT_GT(output.pages, 0);
      ASSERT_TRUE(fs::exists(printedPdf));

      rangeShot = "21-range-export-csv";
      rangeScript = [&](TRangeSelectionForm& form) {
        EXPECT_EQ(form.AdvPanelSelection->title().toStdString(), "Export Selection");
        EXPECT_TRUE(ChooseByKeys(form.ComboBoxExportType, "CSV, Standard"));
        EXPECT_TRUE(TickOnly(form, "Classifications", lanes));
        EXPECT_TRUE(ChooseByKeys(form.ComboBoxInterval, "60 Min"));
      };
      dialogs.paths = {(exportFolder / "csv").string()};
      fs::create_directories(exportFolder / "csv");
      ASSERT_TRUE(Click(f.FrameDataOverview1->ButtonExport));
      EXPECT_EQ(multipleNames.size(), 2u);

      rangeShot = "23-range-export-prn";
      rangeScript = [&](TRangeSelectionForm& form) {
        EXPECT_TRUE(ChooseByKeys(form.ComboBoxExportType, "PRN, Standard"));
        EXPECT_TRUE(TickOnly(form, "Volume", lanes));
        EXPECT_TRUE(ChooseByKeys(form.ComboBoxInterval, "60 Min"));
      };
      dialogs.paths = {(exportFolder / "prn").string()};
      fs::create_directories(exportFolder / "prn");
      ASSERT_TRUE(Click(f.FrameDataOverview1->ButtonExport));
      for (const ScriptedUi::Shown& m : ui.shown) ADD_FAILURE() << "unexpected message: " << m.caption << ": " << m.text;
      ui.shown.clear();
      Shot(&f, "24-exported");
    });

    // ---- 7. The scheme editor: copy FHWA, use the copy, change one rule, save ----
    RunStep(Step::SchemeEditor, {Step::OpenFromRecentFiles}, [&] {
      SCOPED_TRACE("step 7: scheme editor");
      ASSERT_TRUE(f.EditClassificationRulesSchemes1->isEnabled());
      f.EditClassificationRulesSchemes1->trigger();
      auto* editor = qobject_cast<TFrameClassificationRules*>(f.FrameClassificationRules1);
      ASSERT_NE(editor, nullptr);
      ASSERT_TRUE(Until([&] { return editor->isVisible(); }));
      EXPECT_TRUE(InsideClientArea(f, f.AdvPanelClassificationRules));
      ASSERT_TRUE(ChooseByKeys(editor->ComboBoxScheme, "FHWA"));
      EXPECT_EQ(editor->SchemeName(), "FHWA");
      Shot(&f, "25-scheme-editor");
      ASSERT_TRUE(Click(editor->BitmapButtonCopyScheme));
      EXPECT_EQ(editor->SchemeName(), "FHWA Copy");
      EXPECT_TRUE(editor->ComboBoxScheme->currentText().startsWith("FHWA Copy"))
          << editor->ComboBoxScheme->currentText().toStdString();

      // The study takes the copy in its Data Settings.
      ASSERT_TRUE(Click(f.FrameDataOverview1->ButtonEditHeader));
      auto* setup = qobject_cast<TFrameAutomaticCounterSetup4Channel*>(f.FrameAutomaticCounterSetup4Channel1);
      ASSERT_TRUE(Until([&] { return setup->isVisible(); }));
      ASSERT_TRUE(ChooseByKeys(setup->ComboBoxClassScheme, "FHWA Copy (*)"));
      ASSERT_TRUE(Click(setup->ButtonSave));
      ASSERT_TRUE(Until([&] { return !f.PanelDataSetup->isVisible(); }));
      EXPECT_EQ(base.currentStudy->SchemeName(), "FHWA Copy");
      const OverviewFigures withCopy = Shown(*f.FrameDataOverview1);
      EXPECT_EQ(withCopy, changed);  // the copy classifies as FHWA does

      // One rule of the copy: what it classified as class 2 becomes class 3.
      f.AdvPanelClassificationRules->raise();
      editor->AdvPageControlMain->setCurrentWidget(editor->AdvTabSheetClassRules);
      ASSERT_TRUE(Click(editor->BitmapButtonExpandAll));
      QTreeWidgetItem* carRule = nullptr;
      for (QTreeWidgetItemIterator it(editor->TreeView1); *it && !carRule; ++it) {
        editor->TreeView1->setCurrentItem(*it);
        const RULE_DATA* rule = editor->SelectedRule();
        if (rule && rule->ResultType == kResultClassify && rule->ResultValue == 2) carRule = *it;
      }
      ASSERT_NE(carRule, nullptr) << "no rule gives class 2";
      editor->TreeView1->setCurrentItem(editor->TreeView1->topLevelItem(0));
      editor->TreeView1->scrollToItem(carRule);
      QTest::mouseClick(editor->TreeView1->viewport(), Qt::LeftButton, {},
                        editor->TreeView1->visualItemRect(carRule).center());
      ASSERT_EQ(editor->TreeView1->currentItem(), carRule);
      TypeInto(editor->EditResult, "3");
      EXPECT_EQ(editor->SelectedRule()->ResultValue, 3);
      Shot(&f, "26-scheme-rule-changed");
      ASSERT_TRUE(Click(editor->BitmapButtonSaveScheme));
      // The study's scheme was saved: the window processed the study again with it.
      ASSERT_TRUE(Until([&] { return Shown(*f.FrameDataOverview1) != withCopy; }));
      copyScheme = fs::path(base.schemesFolder) / "FHWA Copy.lwq";
      EXPECT_TRUE(fs::exists(copyScheme)) << copyScheme;
      edited = Shown(*f.FrameDataOverview1);
      EXPECT_EQ(edited, Of(*base.currentStudy));
      // The vehicles that rule gave class 2 have class 3 now; no other class changed.
      auto count = [](const OverviewFigures& o, int n) { return std::stoi(o.classes.at("Class " + std::to_string(n))); };
      const int moved = count(withCopy, 2) - count(edited, 2);
      EXPECT_GT(moved, 0);
      EXPECT_EQ(count(edited, 3) - count(withCopy, 3), moved);
      EXPECT_EQ(edited.total, withCopy.total);
      Shot(&f, "27-reprocessed-with-scheme");
      ASSERT_TRUE(Click(PanelCloseButton(f.AdvPanelClassificationRules)));
      for (const ScriptedUi::Shown& m : ui.shown) ADD_FAILURE() << "unexpected message: " << m.caption << ": " << m.text;
      ui.shown.clear();
    });

    // ---- 8. Clear the unit, disconnect; a change, then Exit asks to save ----
    RunStep(Step::ClearAndExitUnsaved, {Step::OpenFromRecentFiles, Step::SchemeEditor}, [&] {
      SCOPED_TRACE("step 8: clear, disconnect, exit with unsaved data");
      QAction* port = nullptr;
      for (QAction* a : f.Connect1->actions())
        if (a->text().toStdString() == sim->Device()) port = a;
      ASSERT_NE(port, nullptr);
      port->trigger();
      ASSERT_TRUE(Until([&] { return f.StatusText(1) == "Device Info Read Successfully"; }));
      QLabel* usage = f.FrameAutomaticCounter1->StaticTextMemoryUsage;
      EXPECT_NE(Text(usage), "0%");
      ui.answers = {MessageResult::Yes};
      ASSERT_TRUE(Click(f.ButtonResetUnit));
      ASSERT_EQ(ui.shown.size(), 1u);
      EXPECT_EQ(ui.shown[0].caption, "Erase unit data?");
      ASSERT_TRUE(Until([&] { return Text(usage) == "0%"; })) << Text(usage);
      Shot(&f, "28-unit-cleared");
      ASSERT_TRUE(f.Disconnect1->isEnabled());
      f.Disconnect1->trigger();
      ASSERT_TRUE(Until([&] { return !f.FrameNotConnected1->isHidden(); }));
      EXPECT_EQ(f.FrameNotConnected1->ButtonConnect->text().toStdString(), "Connect");
      EXPECT_TRUE(f.ButtonDownloadData->isHidden());
      // The study shown is untouched by the unit's clearing.
      EXPECT_EQ(Shown(*f.FrameDataOverview1), edited);

      ASSERT_TRUE(Click(f.FrameDataOverview1->ButtonEditHeader));
      auto* setup = qobject_cast<TFrameAutomaticCounterSetup4Channel*>(f.FrameAutomaticCounterSetup4Channel1);
      ASSERT_TRUE(Until([&] { return setup->isVisible(); }));
      TypeInto(setup->EditLocation, "North Road at Elm Street");
      ASSERT_TRUE(Click(setup->ButtonSave));
      ASSERT_TRUE(Until([&] { return !f.PanelDataSetup->isVisible(); }));
      EXPECT_EQ(Text(f.FrameDataOverview1->StaticTextLocation), "North Road at Elm Street");
      EXPECT_NE(base.currentStudy->Modified, 0);

      // Exit: save first? Yes; the save dialog cancelled; asked again: Yes, and saved.
      ui.shown.clear();
      ui.answers = {MessageResult::Yes, MessageResult::Yes};
      dialogs.requests.clear();
      dialogs.paths = {"", savedAgain.string()};
      Shot(&f, "29-before-exit");
      ASSERT_TRUE(Click(f.ButtonClose));
      EXPECT_TRUE(Until([&] { return !f.isVisible(); }));
      ASSERT_EQ(ui.shown.size(), 2u);
      for (const ScriptedUi::Shown& m : ui.shown) {
        EXPECT_EQ(m.caption, "Unsaved data, save first?");
        EXPECT_EQ(m.text, "You have not saved your data since changes were made.\r\n\r\nWould you like to save first?");
      }
      EXPECT_EQ(SaveDialogs().size(), 2u);
      EXPECT_TRUE(fs::exists(savedAgain));
    });
  });
}

void Walk::AfterSecondSession() {
  // ---- 6. The same reports and exports from the batch run of the saved study ----
  RunStep(Step::AgainstTheBatchRun, {Step::SaveAndExit, Step::PrintAndExport}, [&] {
    SCOPED_TRACE("step 6: against the batch run");
    const fs::path batch = exportFolder / "batch";
    fs::create_directories(batch / "prn");
    auto run = [&](std::vector<std::string> args) {
      args.insert(args.begin(), {"/O", saved.string()});
      const testing::RunResult r = testing::RunProgram(batch, args);
      EXPECT_EQ(r.code, 0) << r.err;
    };
    run({"/E", "class", "/ET", "csv", "/L", "3", "/I", "60", "/EF", (batch / "class.csv").string()});
    run({"/E", "volume", "/ET", "prn", "/L", "3", "/I", "60", "/EF", (batch / "prn" / "volume.prn").string()});
    run({"/E", "class", "/ET", "pdf", "/L", "3", "/I", "60", "/EF", (batch / "class.pdf").string()});

    // The CSV class tables, lane by lane, cell by cell.
    std::vector<fs::path> csv;
    for (const auto& e : fs::directory_iterator(exportFolder / "csv")) csv.push_back(e.path());
    std::sort(csv.begin(), csv.end());
    ASSERT_EQ(csv.size(), 2u);
    for (int lane = 1; lane <= 2; ++lane) {
      SCOPED_TRACE("lane " + std::to_string(lane));
      const std::string window = testing::ReadAll(csv[lane - 1]);
      const std::string batchCsv = testing::ReadAll(batch / ("class-lane" + std::to_string(lane) + ".csv"));
      EXPECT_FALSE(window.empty());
      EXPECT_EQ(window, batchCsv);
    }
    // The PRN volume file(s), named by the same template.
    std::vector<std::string> windowPrn, batchPrn;
    for (const auto& e : fs::directory_iterator(exportFolder / "prn")) windowPrn.push_back(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(batch / "prn")) batchPrn.push_back(e.path().filename().string());
    std::sort(windowPrn.begin(), windowPrn.end());
    std::sort(batchPrn.begin(), batchPrn.end());
    EXPECT_FALSE(windowPrn.empty());
    EXPECT_EQ(windowPrn, batchPrn);
    for (const std::string& name : windowPrn) {
      // The window's range dialog offers the unit's serial number as the file's ID number (columns 14 to
      // 25 of the first line); the batch run has no ID number. Everything else is the same.
      std::string window = testing::ReadAll(exportFolder / "prn" / name);
      std::string batchPrn = testing::ReadAll(batch / "prn" / name);
      ASSERT_GT(window.size(), 25u);
      EXPECT_EQ(window.substr(13, 12), "00SIM0000001");
      EXPECT_EQ(batchPrn.substr(13, 12), "000000000000");
      window.replace(13, 12, 12, '0');
      EXPECT_EQ(window, batchPrn) << name;
    }
    // The printed class reports read as the batch run's PDF of them.
    const auto printed = PdfLines(printedPdf);
    const auto exported = PdfLines(batch / "class.pdf");
    EXPECT_FALSE(printed.empty());
    EXPECT_EQ(printed, exported);
  });

  // ---- 7. The saved study with the saved scheme, processed directly ----
  RunStep(Step::SavedSchemeProcessed, {Step::SaveAndExit, Step::SchemeEditor}, [&] {
    SCOPED_TRACE("step 7: direct processing with the saved scheme");
    ClassificationScheme scheme;
    ASSERT_EQ(scheme.LoadFromFile(copyScheme.string()), 0);
    ClassificationSchemeList none;
    DeviceData direct;
    ASSERT_EQ(direct.LoadFromFile(saved.string(), &none), 0);
    direct.SetScheme(&scheme, "FHWA Copy");
    ASSERT_EQ(direct.ProcessData(false), 0);
    EXPECT_EQ(Of(direct), edited);
  });
  // ---- 8. What Exit saved ----
  RunStep(Step::WhatExitSaved, {Step::SchemeEditor, Step::ClearAndExitUnsaved}, [&] {
    SCOPED_TRACE("step 8: the file saved on the way out");
    ClassificationSchemeList none;
    DeviceData again;
    ASSERT_EQ(again.LoadFromFile(savedAgain.string(), &none), 0);
    EXPECT_STREQ(again.Settings.Location, "North Road at Elm Street");
    EXPECT_EQ(again.SchemeName(), "FHWA Copy");
    ASSERT_EQ(again.ProcessData(false), 0);
    EXPECT_EQ(Of(again), edited);
  });
}

// ---- the steps as tests ----

// The walk is run once, by the first of these tests the test program runs (far enough for it), and ended
// after the last. A step that stopped on a failure shows the later steps that need it as skipped.
class DesktopWalk : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { walk.reset(); }

  static void Report(const StepOutcome& outcome) {
    for (const ::testing::TestPartResult& r : outcome.failures)
      ADD_FAILURE_AT(r.file_name() ? r.file_name() : "unknown file", r.line_number()) << r.message();
    if (!outcome.ran && outcome.failures.empty()) GTEST_SKIP() << outcome.notRun;
  }

  void Check(Step step) {
    if (!walk) walk = std::make_unique<Walk>();
    walk->Through(step);
    if (!walk->Setup().failures.empty()) {
      Report(walk->Setup());
      return;
    }
    Report(walk->Outcome(step));
  }

  static std::unique_ptr<Walk> walk;
};

std::unique_ptr<Walk> DesktopWalk::walk;

TEST_F(DesktopWalk, Step01FirstStartAndPreferences) { Check(Step::FirstStart); }
TEST_F(DesktopWalk, Step02ConnectAndDownload) { Check(Step::Download); }
TEST_F(DesktopWalk, Step03TimestampViews) { Check(Step::TimestampViews); }
TEST_F(DesktopWalk, Step04DataSettings) { Check(Step::DataSettings); }
TEST_F(DesktopWalk, Step05SaveAndExit) { Check(Step::SaveAndExit); }
TEST_F(DesktopWalk, Step06SavedFileProcessedDirectly) { Check(Step::SavedFileProcessed); }
TEST_F(DesktopWalk, Step07OpenFromTheRecentFiles) { Check(Step::OpenFromRecentFiles); }
TEST_F(DesktopWalk, Step08PrintAndExport) { Check(Step::PrintAndExport); }
TEST_F(DesktopWalk, Step09SchemeEditor) { Check(Step::SchemeEditor); }
TEST_F(DesktopWalk, Step10ClearDisconnectAndExitWithUnsavedData) { Check(Step::ClearAndExitUnsaved); }
TEST_F(DesktopWalk, Step11ExportsAsTheBatchRunWritesThem) { Check(Step::AgainstTheBatchRun); }
TEST_F(DesktopWalk, Step12SavedSchemeProcessedDirectly) { Check(Step::SavedSchemeProcessed); }
TEST_F(DesktopWalk, Step13WhatExitSaved) { Check(Step::WhatExitSaved); }

}  // namespace
}  // namespace lwb
