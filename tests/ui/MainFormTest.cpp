// The main window: first show, positions, recent files, panels, the view commands, start-up failures.
#include <gtest/gtest.h>

#include <functional>
#include <new>

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <stdexcept>

#include "platform/Registry.h"
#include "ui/DesktopStart.h"
#include "ui/MainWindowRig.h"
#include "ui/RecentFiles.h"
#include "ui/DeviceFrames.h"
#include "widgets/BitmapButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

using platform::MessageResult;
using platform::Registry;
using testing::MainWindowRig;

// The registry key under which the application's settings are stored.
const std::string kRoot = "\\SOFTWARE\\LarkspurWorkbook";

// Writes values under key through write. A failing ASSERT here returns only from Store, not from
// the calling test.
void Store(const std::string& key, const std::function<void(Registry&)>& write) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(key, true));
  write(reg);
  reg.CloseKey();
}

TEST(MainForm, CaptionShowsTheVersionAndThePreRelease) {
  struct Case {
    bool beta;
    const char* caption;
  };
  // The caption has two spaces before the version, and the beta case appends a marker.
  for (const Case& c : {Case{false, "Larkspur Workbook  v2.4.1.17"}, Case{true, "Larkspur Workbook  v2.4.1.17 *BETA*"}}) {
    MainWindowRig rig("2.4.1.17", c.beta);
    rig.Show();
    EXPECT_EQ(rig.form->windowTitle().toStdString(), c.caption);
    // The communication thread reports to the window from its first show on.
    EXPECT_EQ(rig.base->MainForm(), rig.form.get());
  }
}

TEST(MainForm, PortChoicesFollowThePortList) {
  {
    MainWindowRig rig;
    // A stored port that is not in the (empty) port list is reset to 0 on show, and no Connect
    // menu items are made.
    rig.base->selectedPort = 7;
    rig.Show();
    EXPECT_EQ(rig.form->FrameNotConnected1->ComboBoxComPort->count(), 0);
    EXPECT_TRUE(rig.form->Connect1->actions().isEmpty());
    EXPECT_EQ(rig.base->selectedPort, 0);
    EXPECT_TRUE(rig.form->FrameNotConnected1->isVisible());
    EXPECT_EQ(rig.form->OpenFrame(), nullptr);
  }
  MainWindowRig rig("2.4.1.17", false, {{1, "/dev/ttyUSB0"}, {101, "/dev/ttyACM0"}});
  rig.Show();
  QComboBox* combo = rig.form->FrameNotConnected1->ComboBoxComPort;
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1).toStdString(), rig.base->Ports().DisplayName(101));
  EXPECT_EQ(combo->itemData(1).toInt(), 101);
  EXPECT_EQ(rig.form->Connect1->actions().at(1)->data().toInt(), 101);
  EXPECT_EQ(rig.form->Connect1->actions().at(1)->text(), combo->itemText(1));
  // With ports available, the first one listed becomes the selected port.
  EXPECT_EQ(rig.base->selectedPort, 1);
  EXPECT_FALSE(rig.form->Disconnect1->isEnabled());
  // Choosing another port stores it.
  combo->setCurrentIndex(1);
  // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
  // signal is emitted by hand to reach the handler that stores the port.
  emit combo->activated(1);
  EXPECT_EQ(rig.base->selectedPort, 101);
}

TEST(MainForm, NewVersionShowsTheChangeLogSinceTheStoredOne) {
  struct Case {
    const char* stored;  // nullptr: first run
    bool changeLog;
  };
  for (const Case& c : {Case{nullptr, false}, Case{"2.3.0.4", true}, Case{"2.4.1.17", false}}) {
    MainWindowRig rig;
    if (c.stored) Store(kRoot, [&](Registry& r) { r.WriteString("CurVersion", c.stored); });
    rig.Show();
    // After show, the stored version is always the running one, whatever was stored before.
    EXPECT_EQ(rig.base->ReadCurVersion(), "2.4.1.17");
    if (c.changeLog) {
      // The change log is shown only when an older version was stored, and it starts from that
      // version; a first run or the same version shows none.
      EXPECT_EQ(rig.changeLogs, std::vector<std::string>{c.stored});
    } else {
      EXPECT_TRUE(rig.changeLogs.empty());
    }
  }
}

TEST(MainForm, AutomaticUpdateQuestion) {
  struct Case {
    bool connected;
    MessageResult answer;
    bool asked, autoUpdate, confirmed;
  };
  // Columns are: network connected, answer, whether the question is asked, the stored AutoUpdate
  // value, and the stored confirmation. With no network nothing is asked, but the settings are
  // still written.
  const Case cases[] = {
      {false, MessageResult::Yes, false, false, false},
      {true, MessageResult::Yes, true, true, true},
      {true, MessageResult::No, true, false, true},
  };
  for (const Case& c : cases) {
    MainWindowRig rig;
    rig.ui.answer = c.answer;
    rig.dialogs.networkConnected = c.connected;
    rig.Show();
    ASSERT_EQ(rig.ui.messages.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(rig.ui.messages[0].caption, "Larkspur Workbook: Enable auto-updating?");
      EXPECT_NE(rig.ui.messages[0].text.find("(If you click \"No\" you can always change this later in \"Preferences\")"),
                std::string::npos);
    }
    PreferencesData stored;
    stored.LoadFromRegistry(kRoot);
    EXPECT_EQ(stored.AutoUpdate, c.autoUpdate);
    // The download setting follows the AutoUpdate answer.
    EXPECT_EQ(stored.AutoDownloadUpdate, c.autoUpdate);
    EXPECT_EQ(stored.AutoUpdateConfirmed, c.confirmed);
  }
}

TEST(MainForm, WindowAndPanelPositionsRoundTrip) {
  MainWindowRig rig;
  rig.Show();
  rig.form->PanelDataDetail->move(123, 45);
  rig.form->AdvPanelLog->move(5000, -300);  // off-screen positions are kept as stored
  rig.form->setGeometry(40, 50, 900, 700);
  // Stop and Start write the positions and read them back, so the second Show must restore them.
  rig.Stop();
  rig.Start();
  rig.Show();
  EXPECT_EQ(rig.form->PanelDataDetail->pos(), QPoint(123, 45));
  EXPECT_EQ(rig.form->AdvPanelLog->pos(), QPoint(5000, -300));
  EXPECT_EQ(rig.form->geometry().size(), QSize(900, 700));
  Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kRoot + "\\Positions"));
  EXPECT_EQ(reg.ReadInteger("PanelDataDetailTop"), 45);
  // The panel's top is stored as its own value under Positions.
  EXPECT_EQ(reg.ReadInteger("MainFormState"), 0);

  // "Move Off-Screen Panels" brings it 20 pixels inside the right edge, and 20 below the top.
  rig.form->ResetPanels1->trigger();
  EXPECT_EQ(rig.form->AdvPanelLog->pos(), QPoint(rig.form->AdvPanelMain->width() - 20, 20));
  // Only off-screen panels are moved; an on-screen panel keeps its place.
  EXPECT_EQ(rig.form->PanelDataDetail->pos(), QPoint(123, 45));
}

TEST(MainForm, RecentFilesRoundTrip) {
  MainWindowRig rig;
  rig.Stop();
  // Entries File1 and File3 with a gap between them load as a compact list of two.
  Store(kRoot + "\\RecentFiles", [](Registry& r) {
    r.WriteString("File1", "/data/a.lwb");
    r.WriteString("File3", "/data/c.lwb");
  });
  rig.Start();
  EXPECT_EQ(rig.form->Recent().Names(), (QStringList{"/data/a.lwb", "/data/c.lwb"}));
  rig.Show();
  // The menu is rebuilt when it is about to show, so the signal is emitted by hand.
  emit rig.form->File1->aboutToShow();
  EXPECT_TRUE(rig.form->RecentFileList->menuAction()->isVisible());
  EXPECT_EQ(rig.form->RecentFile[0]->text(), "/data/a.lwb");
  EXPECT_EQ(rig.form->RecentFile[1]->text(), "/data/c.lwb");
  // Unused slots are hidden.
  EXPECT_FALSE(rig.form->RecentFile[2]->isVisible());

  // Front insertion, exact names, ten kept.
  rig.form->AddRecentFile("/data/X.lwb");
  rig.form->AddRecentFile("/data/x.lwb");
  rig.form->AddRecentFile("/data/c.lwb");
  EXPECT_EQ(rig.form->Recent().Names(),
            (QStringList{"/data/c.lwb", "/data/x.lwb", "/data/X.lwb", "/data/a.lwb"}));
  // Eight more names make twelve; only ten are kept (n7 down to n0, then c and x), so X and a drop
  // off the end.
  for (int i = 0; i < 8; ++i) rig.form->AddRecentFile(QString("/data/n%1.lwb").arg(i));
  ASSERT_EQ(rig.form->Recent().Names().size(), 10);
  EXPECT_EQ(rig.form->Recent().Names().front(), "/data/n7.lwb");
  EXPECT_FALSE(rig.form->Recent().Names().contains("/data/a.lwb"));
  const QStringList saved = rig.form->Recent().Names();
  rig.Stop();
  rig.Start();
  EXPECT_EQ(rig.form->Recent().Names(), saved);
}

TEST(MainForm, NoRecentFilesKeyGivesTenEmptyEntriesAndNoMenu) {
  MainWindowRig rig;
  // With no stored key the list still has ten entries, all empty, and the recent-files submenu is
  // hidden.
  EXPECT_EQ(rig.form->Recent().Names().size(), 10);
  rig.Show();
  emit rig.form->File1->aboutToShow();
  EXPECT_FALSE(rig.form->RecentFileList->menuAction()->isVisible());
}

TEST(MainForm, CascadeCollapsesVisiblePanelsBackToFront) {
  MainWindowRig rig;
  rig.Show();
  rig.form->AdvPanelLog->show();
  rig.form->AdvPanelHelp->show();
  rig.form->AdvPanelLog->raise();  // now in front of the help panel
  rig.form->CascadePanels1->trigger();
  // Each cascade step is one caption height plus 4 pixels, starting at (10, 10). Panels are placed
  // from back to front, so the log, raised last, ends up furthest down.
  const int step = rig.form->PanelCommunications->CaptionHeight() + 4;
  EXPECT_EQ(rig.form->PanelCommunications->pos(), QPoint(10, 10));
  EXPECT_EQ(rig.form->AdvPanelHelp->pos(), QPoint(10 + step, 10 + step));
  EXPECT_EQ(rig.form->AdvPanelLog->pos(), QPoint(10 + 2 * step, 10 + 2 * step));
  for (FloatingPanel* p : {rig.form->PanelCommunications, rig.form->AdvPanelHelp, rig.form->AdvPanelLog})
    EXPECT_TRUE(p->Collapsed());
  // A panel that was not shown is left out of the cascade and keeps its expanded state.
  EXPECT_FALSE(rig.form->PanelDataDetail->Collapsed());
}

TEST(MainForm, ShowAdditionalDetailsFollowsTheOverview) {
  MainWindowRig rig;
  rig.Show();
  // Without the overview the check mark is only remembered.
  rig.form->DebugMode1->trigger();
  EXPECT_TRUE(rig.form->ShowAdditionalDetails());
  // The details panel follows the option only while the overview frame is open.
  EXPECT_FALSE(rig.form->AdvPanelDebug->isVisible());
  // The overview opens with the details beside it.
  rig.form->ShowPanelFrame(rig.form->FrameDataOverview1);
  EXPECT_TRUE(rig.form->AdvPanelDebug->isVisible());
  rig.form->AdvPanelTimestampList->show();
  rig.form->DebugMode1->trigger();
  EXPECT_FALSE(rig.form->AdvPanelDebug->isVisible());
  // Turning the option off also hides the timestamp list.
  EXPECT_FALSE(rig.form->AdvPanelTimestampList->isVisible());
  rig.form->DebugMode1->trigger();
  EXPECT_TRUE(rig.form->AdvPanelDebug->isVisible());
}

TEST(MainForm, ExitClosesAndAsksToSaveOnce) {
  MainWindowRig rig;
  rig.Show();
  rig.form->ButtonClose->click();
  EXPECT_FALSE(rig.form->isVisible());
  // Closing asks to save exactly once.
  EXPECT_EQ(rig.savePrompts, 1);
}

TEST(DesktopStart, AnExceptionInStartUpIsShownAndEndsWithOne) {
  platform::RecordingUiServices ui;
  // A normal return passes its value through and shows nothing.
  EXPECT_EQ(RunGuarded(ui, [] { return 0; }), 0);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(RunGuarded(ui, []() -> int { throw std::runtime_error("The settings file is damaged."); }), 1);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "The settings file is damaged.");
  // A thrown value that is not a standard exception still ends with 1 and adds one message.
  EXPECT_EQ(RunGuarded(ui, []() -> int { throw 42; }), 1);
  EXPECT_EQ(ui.messages.size(), 2u);
}

// Every event goes through one guard: whatever a handler throws ends that command with a message,
// never the program.
TEST(DesktopStart, AnExceptionInAnEventHandlerEndsOnlyThatCommand) {
  platform::RecordingUiServices ui;
  // A handler that returns normally is delivered with true and no message.
  EXPECT_TRUE(DeliverGuarded(&ui, [] { return true; }));
  struct Case {
    const char* what;
    std::function<bool()> handler;
    const char* says;
  };
  const Case cases[] = {
      {"no memory", []() -> bool { throw std::bad_alloc(); }, "not enough memory"},
      {"a failure", []() -> bool { throw std::runtime_error("The file went away."); }, "The file went away."},
      {"anything else", []() -> bool { throw 42; }, "unexpected error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.messages.clear();
    EXPECT_FALSE(DeliverGuarded(&ui, c.handler));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(c.says), std::string::npos) << ui.messages[0].text;
    // Each failure shows one error-icon message containing the text listed for its kind, and
    // delivery returns false.
    EXPECT_EQ(ui.messages[0].icon, platform::MessageIcon::Error);
  }
  // Without a window the failure is only written to standard error.
  EXPECT_FALSE(DeliverGuarded(nullptr, []() -> bool { throw std::runtime_error("x"); }));
}

}  // namespace
}  // namespace lwb
