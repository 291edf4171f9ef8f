// A technician's day through the desktop program: the program's own start-up and main window, the
// counter simulator on a pseudo-terminal, every step taken through the window's controls (clicks, keys,
// menu commands), message boxes answered from a script and file dialogs through the window's
// replaceable dialogs. What the window shows is compared with the study it holds and with the same
// study processed directly. Pictures of every step go to <build>/screenshots/desktop-walk.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "device/LWBBase.h"
#include "device/SimulatorProcess.h"
#include "fixtures/TempHome.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "ui/DesktopStart.h"
#include "ui/DeviceFrames.h"
#include "ui/DeviceWindowRig.h"
#include "ui/MainForm.h"
#include "ui/MainFormFile.h"
#include "ui/UiTestApp.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/FrameDataOverview.h"
#include "views/FramePreferences.h"
#include "views/FrameTimestampGraphical.h"
#include "views/FrameTimestampList.h"
#include "views/LayoutSelectionForm.h"
#include "widgets/BitmapButton.h"
#include "widgets/ColorButton.h"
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
  if (target < 0) return ::testing::AssertionFailure() << "no item \"" << text.toStdString() << "\"";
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

fs::path ShotFolder() {
  return fs::path(LWB_TEST_BINARY_DIR) / "screenshots" / "desktop-walk";
}

void Shot(QWidget* widget, const std::string& name) {
  fs::create_directories(ShotFolder());
  QApplication::processEvents();
  widget->grab().save(QString::fromStdString((ShotFolder() / (name + ".png")).string()));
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

// ---- the walk ----

constexpr const char* kAutoUpdateCaption = "Larkspur Workbook: Enable auto-updating?";

class DesktopWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::UiApp();
    sim = std::make_unique<testing::Simulator>(std::vector<std::string>{"--days", "7", "--volume", "400", "--seed", "29"});
    ASSERT_FALSE(sim->Device().empty());
    setenv("LWB_SERIAL_PORTS", sim->Device().c_str(), 1);
    dataFolder = home.Root() / "Traffic Data";
    fs::create_directories(dataFolder);
  }
  void TearDown() override { unsetenv("LWB_SERIAL_PORTS"); }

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
      InstallDialogs(*form);
      script(*form);
      if (form->isVisible()) form->close();
      Until([&] { return !form->isVisible(); });
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    });
    const int code = RunDesktopProgram(ui, {"larkspur-workbook"}, true);
    EXPECT_TRUE(ran);
    return code;
  }

  // The window's file dialogs answer from the walk's script.
  void InstallDialogs(TMainForm& f) {
    MainFormFileCommands& c = *f.FileCommands;
    c.ChooseSaveFile = [this](const FileChoice& choice) {
      saveDialogs.push_back(choice);
      if (saveAnswers.empty()) return std::string();
      std::string a = saveAnswers.front();
      saveAnswers.pop_front();
      return a;
    };
    c.ChooseOpenFile = [this](const FileChoice& choice) {
      ADD_FAILURE() << "unexpected open dialog: " << choice.Title;
      return std::string();
    };
    c.ChooseFolder = [this](const std::string& caption, const std::string&, const std::string& start) {
      folderDialogs.push_back(caption + "|" + start);
      if (folderAnswers.empty()) return std::string();
      std::string a = folderAnswers.front();
      folderAnswers.pop_front();
      return a;
    };
    c.OpenUrl = [](const QUrl& url) { ADD_FAILURE() << "no web page may open: " << url.toString().toStdString(); };
    f.FramePreferences1->ChooseFolder = [this](const std::string& caption, const std::string& start) {
      folderDialogs.push_back(caption + "|" + start);
      if (folderAnswers.empty()) return std::string();
      std::string a = folderAnswers.front();
      folderAnswers.pop_front();
      return a;
    };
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

  testing::TempHome home;
  std::unique_ptr<testing::Simulator> sim;
  fs::path dataFolder;
  ScriptedUi ui;
  std::deque<std::string> saveAnswers, folderAnswers;
  std::vector<FileChoice> saveDialogs;
  std::vector<std::string> folderDialogs;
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

// Sets the travel direction of the two lanes of the setup as the simulator's traffic runs: to the right
// on the first road (A then B), to the left on the second (D then C).
void SetTravel(TFrameAutomaticCounterSetup4Channel& setup) {
  ASSERT_TRUE(ChooseIndexByKeys(setup.ComboBoxTravelDirection1, 0));
  ASSERT_TRUE(ChooseIndexByKeys(setup.ComboBoxTravelDirection2, 1));
}

TEST_F(DesktopWalk, ATechniciansDay) {
  LAYOUT_DATA defaultLayout, changedLayout;
  OverviewFigures downloaded, changed;
  uint32_t typedSpacingCm = 0;
  const fs::path saved = dataFolder / "north road.lwb";

  // ======== The first session: set up the program, download, look, change, save, exit ========
  int code = Session([&](TMainForm& f) {
    LWBBase& base = f.Base();
    // ---- 1. First start: the first-show questions, then the preferences ----
    {
      SCOPED_TRACE("step 1: first start and preferences");
      // With a network the program asks once whether to check for updates (answered No); without one
      // it asks nothing. Nothing else is asked on a first start.
      for (const ScriptedUi::Shown& s : ui.shown) EXPECT_EQ(s.caption, kAutoUpdateCaption) << s.text;
      EXPECT_LE(ui.shown.size(), 1u);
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
      folderAnswers = {dataFolder.string()};
      ASSERT_TRUE(Click(prefs.ButtonBrowse));
      EXPECT_EQ(prefs.EditDataDir->text().toStdString(), dataFolder.string());
      prefs.AdvPageControl->setCurrentWidget(prefs.AdvTabSheetProcessing);
      ASSERT_TRUE(ChooseByKeys(prefs.ComboBoxMeasure, "English"));
      ASSERT_TRUE(Click(prefs.BitmapButton6300Layout));
      // "4 hoses (equal length), 2 lanes with median": the simulator's two roads.
      ChooseLayoutPreset(10, "03-layout-chooser", &defaultLayout);
      if (HasFatalFailure()) return;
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
    }
    if (HasFatalFailure()) return;

    // ---- 2. Connect, download a week, set up, the overview ----
    {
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
      // The simulator's traffic runs from A to B on the first road and from D to C on the second.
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
    }
    if (HasFatalFailure()) return;

    // ---- 3. Both timestamp views: a day on and back, zoom, close ----
    {
      SCOPED_TRACE("step 3: timestamp views");
      ASSERT_TRUE(f.GraphicalTimestampView1->isEnabled());
      f.GraphicalTimestampView1->trigger();
      TFrameTimestampGraphical& g = *f.FrameTimestampGraphical1;
      ASSERT_TRUE(f.AdvPanelTimestampGraphical->isVisible());
      ASSERT_TRUE(g.isVisible());
      const std::string firstDay = Text(g.LabelDayStart);
      EXPECT_FALSE(firstDay.empty());
      Shot(&f, "09-graphical-view");
      ASSERT_TRUE(Click(g.ButtonNextDay));
      ASSERT_TRUE(Until([&] { return Text(g.LabelDayStart) != firstDay; }));
      Shot(&f, "10-graphical-next-day");
      ASSERT_TRUE(Click(g.ButtonPrevDay));
      ASSERT_TRUE(Until([&] { return Text(g.LabelDayStart) == firstDay; }));
      const QString zoomBefore = g.ComboBoxTimePerScreen->currentText();
      const std::string stopBefore = Text(g.LabelScreenStopTime);
      const int zoom = g.ComboBoxTimePerScreen->currentIndex();
      ASSERT_TRUE(ChooseByKeys(g.ComboBoxTimePerScreen, g.ComboBoxTimePerScreen->itemText(zoom > 0 ? zoom - 1 : zoom + 1)));
      EXPECT_NE(g.ComboBoxTimePerScreen->currentText(), zoomBefore);
      EXPECT_TRUE(Until([&] { return Text(g.LabelScreenStopTime) != stopBefore; })) << stopBefore;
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
    }
    if (HasFatalFailure()) return;

    // ---- 4. Data Settings: another hose spacing and layout ----
    {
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
      ChooseLayoutPreset(9, "14-setup-layout-chooser", &changedLayout);
      if (HasFatalFailure()) return;
      EXPECT_TRUE(SameRoad(setup->SetupLayout, changedLayout));
      EXPECT_EQ(setup->EditHoseSpacing->text().toStdString(), "48");
      SetTravel(*setup);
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
    }
    if (HasFatalFailure()) return;

    // ---- 5. Save, and Exit with nothing unsaved ----
    {
      SCOPED_TRACE("step 5: save and exit");
      TFrameDataOverview& overview = *f.FrameDataOverview1;
      saveAnswers = {saved.string()};
      const size_t asked = ui.shown.size();
      const std::string lastFolder = base.dataFolder;
      ASSERT_TRUE(Click(overview.ButtonSave));
      ASSERT_EQ(saveDialogs.size(), 1u);
      EXPECT_NE(saveDialogs[0].Filter.find("*.lwb"), std::string::npos) << saveDialogs[0].Filter;
      EXPECT_EQ(saveDialogs[0].StartFolder, lastFolder);
      EXPECT_EQ(base.dataFolder, dataFolder.string());
      ASSERT_TRUE(fs::exists(saved));
      EXPECT_EQ(base.currentStudy->Modified, 0);
      EXPECT_EQ(f.PanelDataDetail->Caption().toStdString(), "Data Overview - north road.lwb");
      Shot(&f, "17-saved");
      ASSERT_TRUE(Click(f.ButtonClose));
      EXPECT_TRUE(Until([&] { return !f.isVisible(); }));
      EXPECT_EQ(ui.shown.size(), asked) << ui.shown.back().caption;  // nothing asked on the way out
    }
  });
  EXPECT_EQ(code, 0);
  if (HasFailure()) return;

  // The saved file processed directly gives the overview's figures of step 4.
  {
    SCOPED_TRACE("step 4: direct processing");
    ClassificationSchemeList none;
    DeviceData direct;
    ASSERT_EQ(direct.LoadFromFile(saved.string(), &none), 0);
    EXPECT_TRUE(SameRoad(direct.Layout, changedLayout));
    EXPECT_NEAR(direct.Layout.Lanes[0].HoseSpacing, typedSpacingCm, 1);
    ASSERT_EQ(direct.ProcessData(false), 0);
    EXPECT_EQ(Of(direct), changed);
  }

  // ======== The second session: the program started again ========
  code = Session([&](TMainForm& f) {
    LWBBase& base = f.Base();
    // ---- 5. Open the saved file from the recent files ----
    {
      SCOPED_TRACE("step 5: open from the recent files");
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
    }
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace lwb
