// The update check against a small HTTP server on 127.0.0.1: same, newer, malformed, refused, missing,
// too long and silent answers; what the window shows for each; nothing written, the working folder kept.
#include <gtest/gtest.h>
#include <unistd.h>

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

namespace lwb {
namespace {

namespace fs = std::filesystem;

UpdateResult Check(const QUrl& url, int timeoutMs = 10000) {
  UpdateCheck check;
  check.SetTimeoutMs(timeoutMs);
  std::optional<UpdateResult> result;
  QEventLoop loop;
  QObject::connect(&check, &UpdateCheck::Finished, [&](const UpdateResult& r) {
    result = r;
    loop.quit();
  });
  EXPECT_TRUE(check.Start(url, "Larkspur Workbook Updater", "1.2.0.0", "https://site.example"));
  EXPECT_FALSE(check.Start(url, "Larkspur Workbook Updater", "1.2.0.0", "https://site.example"));  // one at a time
  if (!result) loop.exec();
  return *result;
}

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
  for (const Case& c : cases) {
    testing::LocalHttpServer server;
    server.Answer(c.status, c.body);
    const UpdateResult r = Check(server.Url());
    EXPECT_EQ(r.Outcome, c.outcome) << c.body.left(40).toStdString();
    EXPECT_EQ(r.Page, c.page);
    EXPECT_TRUE(server.Request().contains("User-Agent: Larkspur Workbook Updater"));
  }

  // A port where nobody listens, and a server that never answers.
  quint16 closedPort;
  {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    closedPort = s.serverPort();
  }
  EXPECT_EQ(Check(QUrl(QString("http://127.0.0.1:%1/update/x.INF").arg(closedPort))).Outcome,
            UpdateOutcome::NoConnection);
  testing::LocalHttpServer silent;
  silent.Silent();
  EXPECT_EQ(Check(silent.Url(), 300).Outcome, UpdateOutcome::NoConnection);

  EXPECT_EQ(fs::current_path(), dir.Path());
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  fs::current_path(before);
}

TEST(UpdateCheck, WhatTheWindowShows) {
  struct Case {
    UpdateOutcome outcome;
    bool interactive;
    platform::MessageResult answer;
    std::string status;
    std::string caption;
    bool opens;
  } cases[] = {
      {UpdateOutcome::NewVersion, true, platform::MessageResult::Yes, "Larkspur Workbook update available.",
       "New version available", true},
      {UpdateOutcome::NewVersion, true, platform::MessageResult::No, "Larkspur Workbook update available.",
       "New version available", false},
      {UpdateOutcome::NewVersion, false, platform::MessageResult::Yes, "Larkspur Workbook update available.", "",
       false},
      {UpdateOutcome::UpToDate, true, platform::MessageResult::Ok, "Larkspur Workbook is up-to-date.",
       "No updates available", false},
      {UpdateOutcome::UpToDate, false, platform::MessageResult::Ok, "Larkspur Workbook is up-to-date.", "", false},
      {UpdateOutcome::NoConnection, false, platform::MessageResult::Ok, "No internet connection detected.", "",
       false},
      {UpdateOutcome::NoConnection, true, platform::MessageResult::Ok, "No internet connection detected.",
       "No internet connection detected.", false},
      {UpdateOutcome::Failed, false, platform::MessageResult::Ok, "Update check failed.", "", false},
      {UpdateOutcome::Failed, true, platform::MessageResult::Ok, "Update check failed.", "Update check failed.",
       false},
  };
  for (const Case& c : cases) {
    platform::RecordingUiServices ui;
    ui.answer = c.answer;
    std::string status, opened;
    UpdateResult r;
    r.Outcome = c.outcome;
    r.Page = "https://dl.example/new";
    ShowUpdateResult(r, c.interactive, ui, [&](const std::string& s) { status = s; },
                     [&](const std::string& u) { opened = u; });
    EXPECT_EQ(status, c.status);
    if (c.caption.empty()) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].caption, c.caption);
      EXPECT_EQ(ui.messages[0].text.find("up-to-date") != std::string::npos, c.outcome == UpdateOutcome::UpToDate);
    }
    EXPECT_EQ(opened, c.opens ? "https://dl.example/new" : "");
  }
}

TEST(UpdateCheck, AddressesFromTheSettingsAndVersions) {
  testing::TempHome home;
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\LarkspurWorkbook", true));
    reg.WriteString("UpdateServer", "http://127.0.0.1:8080/");
    reg.WriteString("Website", "https://mirror.example");
    reg.CloseKey();
  }
  const WebAddresses set = WebAddresses::Read("\\SOFTWARE\\LarkspurWorkbook", false);
  EXPECT_EQ(set.UpdateFileUrl(false), "http://127.0.0.1:8080/update/LarkspurWorkbook_update.INF");
  EXPECT_EQ(set.Manual, "https://mirror.example/manual");
  EXPECT_EQ(set.MakerWebsite, WebAddresses::Defaults(false).MakerWebsite);

  const WebAddresses release = WebAddresses::Defaults(false);
  EXPECT_EQ(release.UpdateFileUrl(false).substr(0, 8), "https://");
  EXPECT_NE(release.UpdateFileUrl(false).find("/update/LarkspurWorkbook_update.INF"), std::string::npos);
  EXPECT_NE(WebAddresses::Defaults(true).UpdateFileUrl(true).find("/update/LarkspurWorkbookBeta_update.INF"),
            std::string::npos);
  EXPECT_NE(WebAddresses::Defaults(true).UpdateServer, release.UpdateServer);
  EXPECT_EQ(release.Manual, release.Website + "/manual");
  EXPECT_EQ(UpdateAgent(true), "Larkspur Workbook Beta Updater");

  EXPECT_EQ(CompareVersions("1.10", "1.9.9.9"), 1);
  EXPECT_EQ(CompareVersions("1.2", "1.2.0.0"), 0);
  EXPECT_EQ(CompareVersions("0.9.0.1", "1.0"), -1);
  bool ok = true;
  CompareVersions("1.2.", "1", &ok);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace lwb
