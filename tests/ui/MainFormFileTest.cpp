// The main window's file, log, web-page, About, change-log and update-check commands as the menu and
// buttons reach them, with the window's dialogs, web pages, printing and network answered by the
// recording dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fixtures/SynthStudies.h"
#include "synth/Synth.h"
#include "ui/AboutForm.h"
#include "ui/LocalHttpServer.h"
#include "ui/HelpPanel.h"
#include "ui/LogPanel.h"
#include "ui/MainFormFile.h"
#include "ui/MainWindowRig.h"
#include "ui/RecentFiles.h"
#include "ui/UiTestFixtures.h"
#include "ui/UpdateCommands.h"
#include "widgets/BitmapButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using platform::MessageResult;

class MainFormFileTest : public ::testing::Test {
 protected:
  // Pins the rig's local clock to one fixed second, so anything named from the current time is
  // predictable; the log archive checked in LogPanelShowsTheLogAndClearLogKeepsEveryArchive is
  // named from it. tm_year counts from 1900 and tm_mon from zero.
  void SetUp() override {
    std::tm t{};
    t.tm_year = 2017 - 1900;
    t.tm_mon = 7;
    t.tm_mday = 22;
    t.tm_hour = 14;
    t.tm_min = 30;
    t.tm_sec = 5;
    rig_.clock.SetLocalNow(t);
  }
  TMainForm& form() { return *rig_.form; }
  // Returns the caption of each recorded message box in the order shown, so a test can check which
  // questions and errors appeared and how many.
  std::vector<std::string> Captions() const {
    std::vector<std::string> c;
    for (const auto& m : rig_.ui.messages) c.push_back(m.caption);
    return c;
  }

  testing::MainWindowRig rig_;
  // Binds to the rig's list of opened pages. This is valid only because rig_ is declared above and
  // is therefore constructed first; declaring this reference before rig_ would bind it to an
  // unconstructed member.
  std::vector<std::string>& opened_ = rig_.dialogs.pages;  // the web pages opened
};

TEST_F(MainFormFileTest, OpenFromTheMenuShowsTheStudyAndListsTheFile) {
  const synth::Scenario scenario = synth::TwoLaneScenario(synth::Format::TickRecord, 0.5, 300, 5);
  DeviceData s;
  testing::FillFromScenario(scenario, s);
  const std::string path = (rig_.home.Root() / "east.lwb").string();
  ASSERT_EQ(s.SaveToFile(path), 0);
  // Queues the path that the recording dialogs return to the next file-open request.
  rig_.dialogs.paths = {path};
  // A disabled QAction ignores trigger(), so each command is enabled before it is triggered.
  form().Open1->setEnabled(true);
  form().Open1->trigger();
  // Exactly one open dialog must have been asked for; its filter lists both extensions together
  // first and then each one alone.
  const auto asked = rig_.dialogs.Asked(RecordingDesktopDialogs::Kind::Open);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(QtFileFilter(asked[0].file.Filter).toStdString(),
            "All Traffic Files (*.lwb *.lwk);;Larkspur Workbook Data File (*.lwb);;Larkspur Data File (*.lwk)");
  EXPECT_EQ(rig_.base->currentStudy, &rig_.base->fileStudy);
  EXPECT_EQ(form().PanelDataDetail->Caption().toStdString(), "Data Overview - east.lwb");
  EXPECT_EQ(form().Recent().Names().front().toStdString(), path);
  EXPECT_EQ(rig_.overviews, 0);  // the overview of the opened study, shown directly
  EXPECT_GT(rig_.base->fileStudy.MinuteBins.Size(), 0u);
  EXPECT_TRUE(form().StatusText(1).isEmpty());
}

TEST_F(MainFormFileTest, LogPanelShowsTheLogAndClearLogKeepsEveryArchive) {
  const std::string log = rig_.base->logPath;
  // The file is written with CRLF endings, and the panel is expected to show LF endings, so the
  // reader converts line breaks.
  std::ofstream(log, std::ios::binary) << "[08/22/2017 14:00:00] Connected\r\n";
  form().LogFiles1->setEnabled(true);
  form().LogFiles1->trigger();
  EXPECT_TRUE(form().LogFiles1->isChecked());
  EXPECT_FALSE(form().AdvPanelLog->isHidden());
  EXPECT_EQ(form().RichEditLog->Text().toStdString(), "[08/22/2017 14:00:00] Connected\n");
  // Ticked again later: read again.
  form().LogFiles1->trigger();
  // The second trigger unticks the command and hides the panel; the third reopens it and must pick
  // up the line appended in between.
  EXPECT_TRUE(form().AdvPanelLog->isHidden());
  std::ofstream(log, std::ios::binary | std::ios::app) << "[08/22/2017 14:10:00] Disconnected\r\n";
  form().LogFiles1->trigger();
  // The count of 3 after the append shows that reopening re-read the file instead of keeping the
  // first text.
  EXPECT_EQ(form().RichEditLog->LineCount(), 3);

  // The archive name is built from the clock set in SetUp, down to the second.
  const std::string archive = (fs::path(log).parent_path() / "lwb_20170822_143005.log").string();
  // Answering No to the question leaves the log in place; only Yes renames it to the archive and
  // empties the view.
  rig_.ui.answer = MessageResult::No;
  form().ButtonClearLog->click();
  EXPECT_TRUE(fs::exists(log));
  rig_.ui.answer = MessageResult::Yes;
  form().ButtonClearLog->click();
  EXPECT_FALSE(fs::exists(log));
  EXPECT_TRUE(fs::exists(archive));
  EXPECT_TRUE(form().RichEditLog->Text().isEmpty());

  // The same second again: the archive stays, the log too, and the user is told.
  std::ofstream(log) << "new";
  // The message record is cleared so that Captions() covers only this click.
  rig_.ui.messages.clear();
  form().ButtonClearLog->click();
  // The clock has not moved, so the rename target already exists. The click still asks first and
  // then reports an error, and the new log keeps its bytes.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Clear log file?", "Error"}));
  EXPECT_EQ(rig_.ui.messages.back().text, "Error renaming log file!");
  EXPECT_EQ(testing::FileBytes(log), "new");

  // No log: the view is emptied, nothing asked.
  fs::remove(log);
  rig_.ui.messages.clear();
  // With no log file, the click asks nothing and shows nothing.
  form().ButtonClearLog->click();
  EXPECT_TRUE(rig_.ui.messages.empty());
}

TEST_F(MainFormFileTest, WebPagesAskFirstAndAboutShowsTheBox) {
  // The answer No makes the browser question decline, so no page is opened.
  rig_.ui.answer = MessageResult::No;
  form().OnlineDocumentation1->setEnabled(true);
  form().OnlineDocumentation1->trigger();
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(Captions(), std::vector<std::string>{"Open web browser?"});
  rig_.ui.answer = MessageResult::Yes;
  form().LarkspurWorkbookWebsite1->setEnabled(true);
  form().LarkspurWorkbookWebsite1->trigger();
  form().OnlineDocumentation1->trigger();
  const WebAddresses& a = form().FileCommands->Addresses;
  EXPECT_EQ(opened_, (std::vector<std::string>{a.Website, a.Manual}));
  // An empty address opens nothing, so the count stays at the two pages already opened.
  form().OpenWebPage("");
  EXPECT_EQ(opened_.size(), 2u);

  form().AboutLarkspurWorkbook1->setEnabled(true);
  form().AboutLarkspurWorkbook1->trigger();
  std::vector<std::string> modal_;
  for (const auto& r : rig_.dialogs.Asked(RecordingDesktopDialogs::Kind::Modal)) modal_.push_back(r.caption);
  EXPECT_EQ(modal_, std::vector<std::string>{"About Larkspur Workbook"});
  // The version label shows the rig's default version.
  EXPECT_EQ(form().FileCommands->About->LabelSoftwareVersion->text(), "Version 2.4.1.17");
  form().FileCommands->About->LabelWebsiteClick();
  EXPECT_EQ(opened_.back(), a.MakerWebsite);
}

TEST_F(MainFormFileTest, ChangeLogInTheHelpPanel) {
  form().ViewChangeLog1->setEnabled(true);
  form().ViewChangeLog1->trigger();
  EXPECT_EQ(rig_.changeLogs, std::vector<std::string>{""});  // the rig records the call
  form().TMainForm::ShowChangeLog("");
  EXPECT_FALSE(form().AdvPanelHelp->isHidden());
  EXPECT_EQ(form().LabelHelpTitle->text(), "Complete Change Log");
  EXPECT_EQ(form().AdvPanelHelp->Caption(), "Larkspur Workbook - Change Log");
  EXPECT_TRUE(form().RichEditHelpText->toPlainText().startsWith("Changes in version "));
  EXPECT_EQ(form().ComboBoxChangeLogVersions->itemText(0), "All versions");
  EXPECT_EQ(form().LabelHelpChangesSince->text(), "Show changes after version:");
  EXPECT_FALSE(form().LabelHelpChangesSince->isHidden());
  form().AdvPanelHelp->findChild<QPushButton*>("BitmapButtonChangeLogPrint")->click();  // on the default printer
  ASSERT_EQ(rig_.dialogs.printed.size(), 1u);
  EXPECT_EQ(rig_.dialogs.printed[0].title, "Complete Change Log");
  EXPECT_EQ(rig_.dialogs.printed[0].text, form().RichEditHelpText->toPlainText().toStdString());

  // Passing a version gives the What's New caption, and the text contains the phrase the test
  // checks for.
  form().TMainForm::ShowChangeLog("0.1");
  EXPECT_EQ(form().AdvPanelHelp->Caption(), "Larkspur Workbook - What's New");
  EXPECT_TRUE(form().RichEditHelpText->toPlainText().contains("web site"));
  form().Help().ChangeLogBusy = true;  // a second call while one runs does nothing
  form().TMainForm::ShowChangeLog("");
  // Because ChangeLogBusy is set, the call above changed nothing, and the title from the "0.1"
  // call remains.
  EXPECT_EQ(form().LabelHelpTitle->text(), "Changes since version 0.1");
}

TEST_F(MainFormFileTest, UpdateCheckFromTheMenuAndTheTimer) {
  testing::LocalHttpServer server;
  server.Answer(200, "version=9.0.0.0\npage=https://dl.example/lwb\n");
  rig_.settings["UpdateServer"] = server.Base();
  // The rig is restarted so that the new update-server setting is read.
  rig_.Restart();
  rig_.ui.answer = MessageResult::Yes;
  const fs::path cwd = fs::current_path();
  QEventLoop loop;
  // A queued connection makes quit arrive through the event loop, so a Finished emitted before
  // exec() starts still ends the loop instead of being lost.
  QObject::connect(&form().Updates().Checker(), &UpdateCheck::Finished, &loop, &QEventLoop::quit,
                   Qt::QueuedConnection);
  form().CheckForUpdate1->setEnabled(true);
  form().CheckForUpdate1->trigger();
  form().CheckForUpdate1->trigger();  // one check at a time
  loop.exec();
  EXPECT_EQ(form().StatusText(2).toStdString(), "Larkspur Workbook update available.");
  // With the answer Yes, the availability question is followed by the download question, and the
  // page named in the server's answer is opened.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"New version available", "Download the new version"}));
  EXPECT_EQ(opened_, std::vector<std::string>{"https://dl.example/lwb"});
  // The update check must leave the process's working directory as it found it.
  EXPECT_EQ(fs::current_path(), cwd);

  // The timer's check: nothing without "AutoUpdate"; with it, only the status changes.
  rig_.ui.messages.clear();
  form().SetStatusText(2, "");
  rig_.base->preferences.AutoUpdate = false;
  form().TimerUpdateCheckTimer();
  // With AutoUpdate off, the timer starts no check.
  EXPECT_FALSE(form().Updates().Checker().Running());
  rig_.base->preferences.AutoUpdate = true;
  rig_.dialogs.networkConnected = false;
  form().TimerUpdateCheckTimer();
  // With no network, the timer only reports this in the status pane.
  EXPECT_EQ(form().StatusText(2).toStdString(), "No internet connection detected.");
  rig_.dialogs.networkConnected = true;
  form().TimerUpdateCheckTimer();
  loop.exec();
  EXPECT_EQ(form().StatusText(2).toStdString(), "Larkspur Workbook update available.");
  // A timer-started check changes the status text but shows no message boxes.
  EXPECT_TRUE(rig_.ui.messages.empty());
}

}  // namespace
}  // namespace lwb
