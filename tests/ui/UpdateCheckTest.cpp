// The update check against a small HTTP server on 127.0.0.1: same, newer, malformed, refused, missing,
// too long and silent answers; what the window shows for each; nothing written, the working folder kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>
#include <filesystem>
#include <optional>

#include "fixtures/TempHome.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "ui/UiTestApp.h"
#include "ui/UiTestFixtures.h"
#include "ui/LocalHttpServer.h"
#include "ui/UpdateCheck.h"
#include "ui/UpdateServer.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;

// Runs one check to its end and returns its result. The Finished slot stores the result and quits
// the local loop, and the loop runs only if Finished has not already arrived during Start, so a
// check that finishes at once does not leave exec() waiting. A second Start while the first check
// runs must be refused. The loop only quits from the slot, so the check's own timeout is what ends
// a check that gets no answer.
UpdateResult Check(const QUrl& url, int timeoutMs = 10000) {
  UpdateCheck check;
  check.SetTimeoutMs(timeoutMs);
  std::optional<UpdateResult> result;
  QEventLoop loop;
  QObject::connect(&check, &UpdateCheck::Finished, [&](const UpdateResult& r) {
    result = r;
    loop.quit();
  });
  // The arguments are the User-Agent, the running version that the announced one is compared with,
  // and a fallback page. In the cases below, that page replaces an announced page that is not
  // https.
  EXPECT_TRUE(check.Start(url, "Larkspur Workbook Updater", "1.2.0.0", "https://site.example"));
  EXPECT_FALSE(check.Start(url, "Larkspur Workbook Updater", "1.2.0.0", "https://site.example"));  // one at a time
  // Skipping exec() when the result is already set keeps the function from blocking on a loop
  // whose quit() has already run.
  if (!result) loop.exec();
  return *result;
}

// The test runs in an empty temporary working folder so that its last checks can show that no
// check writes a file there or changes the folder. The folder it started in is put back at the
// end.
TEST(UpdateCheck, AnswersOfALocalServer) {
  testing::UiApp();
  testing::TempFolder dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.Path());

  struct Case {
    int status;
    QByteArray body;
    UpdateOutcome outcome;
    std::string page;
  } cases[] = {
      {200, "version=1.2.0.0\n", UpdateOutcome::UpToDate, ""},
      {200, "version=1.1.9.9\npage=https://dl.example/x\n", UpdateOutcome::UpToDate, ""},
      {200, "# comment\r\nversion = 1.3\r\npage=https://dl.example/new\r\n", UpdateOutcome::NewVersion,
       "https://dl.example/new"},
      {200, "version=2.0.0.0\npage=file:///etc/passwd\n", UpdateOutcome::NewVersion, "https://site.example"},
      {200, "<html>not a control file</html>", UpdateOutcome::Failed, ""},
      {200, "version=1.x\n", UpdateOutcome::Failed, ""},
      {404, "version=9.0.0.0\n", UpdateOutcome::Failed, ""},
      {200, "version=9.0.0.0\n" + QByteArray(70 * 1024, '#'), UpdateOutcome::Failed, ""},
  };
  // A fresh server for each case means Request() holds only this case's request.
  for (const Case& c : cases) {
    testing::LocalHttpServer server;
    server.Answer(c.status, c.body);
    const UpdateResult r = Check(server.Url());
    // The first 40 bytes of the body name the failing case in the message.
    EXPECT_EQ(r.Outcome, c.outcome) << c.body.left(40).toStdString();
    EXPECT_EQ(r.Page, c.page);
    // Every request must carry the agent string passed to Start.
    EXPECT_TRUE(server.Request().contains("User-Agent: Larkspur Workbook Updater"));
  }

  // A port where nobody listens, and a server that never answers.
  quint16 closedPort;
  {
    // Listening on port 0 lets the system pick a free port. The server closes at the end of the
    // block, so a connection to that port is expected to be refused.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    closedPort = s.serverPort();
  }
  // A refused connection is reported as NoConnection rather than as a failed check.
  EXPECT_EQ(Check(QUrl(QString("http://127.0.0.1:%1/update/x.INF").arg(closedPort))).Outcome,
            UpdateOutcome::NoConnection);
  // A server that takes the request and never answers is no missing connection.
  testing::LocalHttpServer silent;
  // Silent() makes the server take the request and never reply.
  silent.Silent();
  // With a 300 ms limit the check ends as NoAnswer, and the detail gives the limit as 1 s.
  const UpdateResult unanswered = Check(silent.Url(), 300);
  EXPECT_EQ(unanswered.Outcome, UpdateOutcome::NoAnswer);
  EXPECT_EQ(unanswered.Detail, "The update server did not answer within 1 s.");

  // The working folder is unchanged and holds no file, so the checks wrote nothing there.
  EXPECT_EQ(fs::current_path(), dir.Path());
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  // The starting working folder is restored so later tests do not run inside the temporary folder,
  // which is removed at the end of this scope.
  fs::current_path(before);
}

// Drives ShowUpdateResult with recording UI services and callback actions, with no network
// involved. For example, a newer version with interactive mode, no way to install and the answer
// Yes gives the question and a download-page message, opens the page and logs why the update is
// not installed. With an install callback, Yes sets the "started" status and calls DoUpdate once.
// A non-interactive check shows no message at all, and it updates or logs only when autoDownload
// is set.
TEST(UpdateCheck, WhatTheWindowShows) {
  using platform::MessageResult;
  const std::string started = "Larkspur Workbook update started...";
  const std::string available = "Larkspur Workbook update available.";
  struct Case {
    UpdateOutcome outcome;
    bool interactive;
    bool autoDownload;
    bool canInstall;  // a package announced and a public key set
    MessageResult answer;
    std::string status;
    std::string caption;
    bool opens;  // the download page, after a message that says why and where
    bool updates;
    bool logs = false;  // that the update is not installed
  } cases[] = {
      {UpdateOutcome::NewVersion, true, false, false, MessageResult::Yes, available, "New version available", true, false, true},
      {UpdateOutcome::NewVersion, true, false, false, MessageResult::No, available, "New version available", false, false},
      {UpdateOutcome::NewVersion, true, false, true, MessageResult::Yes, started, "New version available", false, true},
      {UpdateOutcome::NewVersion, true, true, true, MessageResult::No, available, "New version available", false, false},
      {UpdateOutcome::NewVersion, false, false, true, MessageResult::Yes, available, "", false, false},
      {UpdateOutcome::NewVersion, false, true, true, MessageResult::Yes, started, "", false, true},
      {UpdateOutcome::NewVersion, false, true, false, MessageResult::Yes, available, "", false, false, true},
      {UpdateOutcome::NewVersion, false, false, false, MessageResult::Yes, available, "", false, false},
      {UpdateOutcome::UpToDate, true, true, true, MessageResult::Ok, "Larkspur Workbook is up-to-date.",
       "No updates available", false, false},
      {UpdateOutcome::UpToDate, false, true, true, MessageResult::Ok, "Larkspur Workbook is up-to-date.", "", false,
       false},
      {UpdateOutcome::NoConnection, false, false, false, MessageResult::Ok, "No internet connection detected.", "",
       false, false},
      {UpdateOutcome::NoConnection, true, false, false, MessageResult::Ok, "No internet connection detected.",
       "No internet connection detected.", false, false},
      {UpdateOutcome::NoAnswer, false, false, false, MessageResult::Ok, "The update server did not answer.", "", false,
       false},
      {UpdateOutcome::NoAnswer, true, false, false, MessageResult::Ok, "The update server did not answer.",
       "Update check failed.", false, false},
      {UpdateOutcome::Failed, false, false, false, MessageResult::Ok, "Update check failed.", "", false, false},
      {UpdateOutcome::Failed, true, false, false, MessageResult::Ok, "Update check failed.", "Update check failed.",
       false, false},
  };
  // Fresh recording services for each case, so `messages` holds only this case's dialogs.
  for (const Case& c : cases) {
    platform::RecordingUiServices ui;
    ui.answer = c.answer;
    std::string status, opened, logged;
    int updates = 0;
    UpdateResult r;
    r.Outcome = c.outcome;
    r.Version = "1.3.0.0";
    r.Page = "https://dl.example/new";
    // The detail is preset so that the NoAnswer cases can check that the message is this text
    // followed by "  Please try again later.".
    r.Detail = "The update server did not answer within 15 s.";
    // A package is announced; it cannot be installed without a key.
    r.Package = "https://dl.example/lwb.tar.gz";
    UpdateActions actions;
    actions.SetStatus = [&](const std::string& s) { status = s; };
    actions.OpenUrl = [&](const std::string& u) { opened = u; };
    actions.Log = [&](const std::string& line) { logged += line; };
    // Exactly one of DoUpdate and CannotInstall is set. The CannotInstall reason is the text that
    // opens the download message and appears in the log line.
    if (c.canInstall)
      actions.DoUpdate = [&](const UpdateResult&) { ++updates; };
    else
      actions.CannotInstall = "This copy of Larkspur Workbook cannot verify updates.";
    ShowUpdateResult(r, c.interactive, c.autoDownload, ui, actions);
    EXPECT_EQ(status, c.status);
    if (c.caption.empty()) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      // Two messages when the page is opened: the question first, then the message that says where
      // to download.
      ASSERT_EQ(ui.messages.size(), c.opens ? 2u : 1u);
      EXPECT_EQ(ui.messages[0].caption, c.caption);
      // Only the up-to-date message mentions "up-to-date", and every other outcome's message must
      // not.
      EXPECT_EQ(ui.messages[0].text.find("up-to-date") != std::string::npos, c.outcome == UpdateOutcome::UpToDate);
      if (c.outcome == UpdateOutcome::NoAnswer) {
        EXPECT_EQ(ui.messages[0].text, "The update server did not answer within 15 s.  Please try again later.");
      }
    }
    if (c.opens) {
      EXPECT_EQ(ui.messages[1].caption, "Download the new version");
      EXPECT_EQ(ui.messages[1].text,
                "This copy of Larkspur Workbook cannot verify updates.\n\nLarkspur Workbook 1.3.0.0 can be downloaded "
                "from\nhttps://dl.example/new\n\nThe page is now opened in your web browser, if one is set up.");
    }
    // The page is opened only in the case that shows the download message, and it is the announced
    // page, not the fallback site.
    EXPECT_EQ(opened, c.opens ? "https://dl.example/new" : "");
    EXPECT_EQ(updates, c.updates ? 1 : 0);
    // A log line is written only in the cases marked `logs`, where a newer version cannot be
    // installed.
    EXPECT_EQ(logged.empty(), !c.logs) << logged;
    if (c.logs) {
      EXPECT_EQ(logged,
                "Version 1.3.0.0 is available but is not installed: This copy of Larkspur Workbook cannot verify "
                "updates.  Download page: https://dl.example/new");
    }
  }
}

// A server that trickles its answer, or sends the request on elsewhere, ends the check with the
// message for a failed check; a redirect within the same server is followed.
TEST(UpdateCheck, SlowAnswersAndRedirectsToOtherServers) {
  // Resource entries are written as {status, body, ?, chunk, interval ms, redirect target}. The
  // 302 entries point somewhere else through their last field.
  testing::UiApp();
  testing::UpdateServer server, other;
  const QByteArray control = "version=9.0.0.0\n";
  other["/x.INF"].body = control;
  // A redirect to another path on the same server is followed, and the moved control file
  // announces a newer version.
  server["/update/LarkspurWorkbook_update.INF"] = {302, "", -1, 0, 0, QByteArray::fromStdString(server.Base() + "/moved.INF")};
  server["/moved.INF"].body = control;
  // The same host on another port counts as another server.
  server["/to-other-port.INF"] = {302, "", -1, 0, 0, QByteArray::fromStdString(other.Base() + "/x.INF")};
  // The same host and port with the https scheme also counts as another server.
  server["/to-https.INF"] = {302, "", -1, 0, 0, "https://127.0.0.1:" + QByteArray::number(server.Port()) + "/moved.INF"};
  EXPECT_EQ(Check(QUrl(QString::fromStdString(server.Base() + "/update/LarkspurWorkbook_update.INF"))).Outcome,
            UpdateOutcome::NewVersion);
  // Both redirects end as failed checks whose detail says "another server".
  for (const char* path : {"/to-other-port.INF", "/to-https.INF"}) {
    const UpdateResult r = Check(QUrl(QString::fromStdString(server.Base() + path)));
    EXPECT_EQ(r.Outcome, UpdateOutcome::Failed) << path;
    EXPECT_NE(r.Detail.find("another server"), std::string::npos) << r.Detail;
  }
  // The other server is never asked, so the redirect was refused before it was followed.
  EXPECT_TRUE(other.Asked().empty());

  // One byte every 2 s: the check ends at its 15 s limit for the whole answer.
  server["/slow.INF"] = {200, control, -1, 1, 2000, {}};
  // The Check helper is not used here because the elapsed time is measured around Start.
  UpdateCheck check;
  std::optional<UpdateResult> result;
  QEventLoop loop;
  QObject::connect(&check, &UpdateCheck::Finished, [&](const UpdateResult& r) {
    result = r;
    loop.quit();
  });
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(check.Start(QUrl(QString::fromStdString(server.Base() + "/slow.INF")), "Larkspur Workbook Updater",
                          "1.2.0.0", "https://site.example"));
  // A 40 s guard quits the loop if Finished never arrives, so the ASSERT below fails instead of
  // the test hanging.
  QTimer::singleShot(40000, &loop, &QEventLoop::quit);
  loop.exec();
  ASSERT_TRUE(result);
  // The 14 to 16 s window shows that the limit covers the whole answer: gaps of 2 s between bytes
  // alone would never reach a 15 s limit.
  EXPECT_LT(clock.elapsed(), 16000);
  EXPECT_GE(clock.elapsed(), 14000);
  EXPECT_EQ(result->Outcome, UpdateOutcome::Failed);
  EXPECT_NE(result->Detail.find("15 s"), std::string::npos) << result->Detail;
}

// The control file of an installable update: all three package lines or none are taken.
TEST(UpdateCheck, PackageLinesOfTheControlFile) {
  // The digest sent as 64 upper-case hex digits is stored as 64 lower-case ones.
  const std::string sha(64, 'a');
  const UpdateAnswer a = ParseUpdateAnswer("version=2.0\npackage=https://u.example/p.tar.gz\nsize=1234\nsha256=" +
                                           std::string(64, 'A') + "\n");
  EXPECT_EQ(a.Package, "https://u.example/p.tar.gz");
  EXPECT_EQ(a.Size, 1234);
  EXPECT_EQ(a.Sha256, sha);
  // A file: package URL, a negative size and a short digest each make the set invalid, and all
  // three fields come back empty or zero together.
  const UpdateAnswer bad = ParseUpdateAnswer("version=2.0\npackage=file:///tmp/p\nsize=-5\nsha256=abc\n");
  EXPECT_EQ(bad.Package, "");
  EXPECT_EQ(bad.Size, 0);
  EXPECT_EQ(bad.Sha256, "");
}

TEST(UpdateCheck, AddressesFromTheSettingsAndVersions) {
  // TempHome keeps the registry writes of this test out of the real user settings.
  testing::TempHome home;
  {
    // The registry object is scoped so its key is closed before WebAddresses::Read opens it again.
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\LarkspurWorkbook", true));
    reg.WriteString("UpdateServer", "http://127.0.0.1:8080/");
    reg.WriteString("Website", "https://mirror.example");
    reg.CloseKey();
  }
  const WebAddresses set = WebAddresses::Read("\\SOFTWARE\\LarkspurWorkbook", false);
  // A server address with a trailing slash gets the control file path appended with no doubled
  // slash.
  EXPECT_EQ(set.UpdateFileUrl(false), "http://127.0.0.1:8080/update/LarkspurWorkbook_update.INF");
  // The manual address is derived from the Website setting plus "/manual".
  EXPECT_EQ(set.Manual, "https://mirror.example/manual");
  // A setting that is not written keeps its default.
  EXPECT_EQ(set.MakerWebsite, WebAddresses::Defaults(false).MakerWebsite);

  const WebAddresses release = WebAddresses::Defaults(false);
  EXPECT_EQ(release.UpdateFileUrl(false).substr(0, 8), "https://");
  EXPECT_NE(release.UpdateFileUrl(false).find("/update/LarkspurWorkbook_update.INF"), std::string::npos);
  // The beta build uses its own control file name, and its default server differs from the release
  // one.
  EXPECT_NE(WebAddresses::Defaults(true).UpdateFileUrl(true).find("/update/LarkspurWorkbookBeta_update.INF"),
            std::string::npos);
  EXPECT_NE(WebAddresses::Defaults(true).UpdateServer, release.UpdateServer);
  EXPECT_EQ(release.Manual, release.Website + "/manual");
  EXPECT_EQ(UpdateAgent(true), "Larkspur Workbook Beta Updater");

  EXPECT_EQ(CompareVersions("1.10", "1.9.9.9"), 1);
  EXPECT_EQ(CompareVersions("1.2", "1.2.0.0"), 0);
  EXPECT_EQ(CompareVersions("0.9.0.1", "1.0"), -1);
  bool ok = true;
  // A trailing dot leaves an empty part, which clears `ok`.
  CompareVersions("1.2.", "1", &ok);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace lwb
