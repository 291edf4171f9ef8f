// The application object's start-up, version values and log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "device/LWBBase.h"
#include "fixtures/TempHome.h"
#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "study/KMDateTime.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using platform::Registry;

// This is the settings root of a release start; a pre-release start is expected to use this path
// with "Beta" appended.
const char* const kRoot = "\\SOFTWARE\\LarkspurWorkbook";
// Start passes this folder as the program folder. The default scheme folder and the firmware
// folder are expected beneath it.
const std::string kProgramFolder = LWB_TEST_SOURCE_DIR "/data";

// Reads the whole file in binary mode, so CR LF pairs and single high bytes compare exactly.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// Opens kRoot with creation allowed, lets the caller write values, and closes the key, so the base
// reads those values at start-up. A failed ASSERT here only leaves this helper.
void StoreValues(const std::function<void(Registry&)>& write) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kRoot, true));
  write(reg);
  reg.CloseKey();
}

// The default argument list is the program name alone, which CommandLineStartsBatch treats as an
// interactive start.
int Start(LWBBase& base, bool beta = false, std::vector<std::string> args = {"larkspur-workbook"}) {
  base.SetProgramFolder(kProgramFolder);
  return base.Startup("2.4.1.17", beta, args);
}

TEST(LWBBase, StartupMakesTheFoldersAndLoadsEverything) {
  testing::TempHome home;
  LWBBase base;
  ASSERT_EQ(Start(base), kStartupOk);
  const fs::path user = home.DataHome() / "LarkspurWorkbook";
  const std::string documents = (home.Root() / "Documents" / "LarkspurWorkbook Data").string();
  EXPECT_EQ(base.registryRoot, kRoot);
  EXPECT_EQ(base.schemesFolder, (user / "schemes").string());
  EXPECT_TRUE(fs::is_directory(base.schemesFolder));
  EXPECT_EQ(base.defaultFolder, kProgramFolder + "/default");
  EXPECT_GT(base.schemeList.GetCount(), 0);
  // appDataFolder keeps a trailing slash, unlike schemesFolder and documentsFolder.
  EXPECT_EQ(base.appDataFolder, user.string() + "/");
  EXPECT_EQ(base.logPath, user.string() + "/lwb.log");
  EXPECT_EQ(base.threadLogPath, base.logPath);
  EXPECT_EQ(base.documentsFolder, documents);
  // An empty data folder becomes the documents folder, and the export folder follows; both are saved.
  EXPECT_EQ(base.dataFolder, documents);
  EXPECT_EQ(base.exportFolder, documents);
  EXPECT_TRUE(fs::is_directory(documents));
  Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kRoot));
  EXPECT_EQ(reg.ReadString("DataDir"), documents);
  EXPECT_EQ(reg.ReadString("ExportDir"), documents);
  EXPECT_EQ(base.preferences.SchemeName, "FHWA");
  EXPECT_EQ(base.firmwareList.Folder(), fs::path(kProgramFolder) / "firmware");
  // With no "Measure" value, dates are month first, both in the process-wide formats and in the
  // log.
  EXPECT_EQ(DateFormats::ShortDateFormat(), "mm/dd/yyyy");
  EXPECT_EQ(DateFormats::LongDateFormat(), "mm/dd/yyyy hh:nn");
  EXPECT_FALSE(base.LogDayFirst());
  EXPECT_FALSE(base.IsBatch());
}

TEST(LWBBase, StartupOfAPreReleaseUsesItsOwnRootAndFolders) {
  testing::TempHome home;
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\LarkspurWorkbookBeta", true));
    // Only the Beta root holds this value, so day-first dates show that the start read that root.
    reg.WriteInteger("Measure", 1);
    reg.CloseKey();
  }
  LWBBase base;
  ASSERT_EQ(Start(base, true), kStartupOk);
  EXPECT_EQ(base.registryRoot, "\\SOFTWARE\\LarkspurWorkbookBeta");
  EXPECT_EQ(base.appDataFolder, (home.DataHome() / "LarkspurWorkbookBeta").string() + "/");
  EXPECT_EQ(base.documentsFolder, (home.Root() / "Documents" / "LarkspurWorkbookBeta Data").string());
  // "Measure" 1: dates day first, in the process and in the log.
  EXPECT_EQ(DateFormats::ShortDateFormat(), "dd/mm/yyyy");
  EXPECT_TRUE(base.LogDayFirst());
  // The date order is process-wide state, so it is set back to month first for the tests that
  // follow.
  DateFormats::SetDayFirst(false);
}

TEST(LWBBase, AValueOfTheWrongTypeTakesItsDefaultAndIsLogged) {
  testing::TempHome home;
  StoreValues([](Registry& reg) {
    reg.WriteInteger("Dwell", 5);          // must be an 8-byte binary value
    reg.WriteString("AutoUpdate", "yes");  // must be a DWORD
    reg.WriteString("CompanyName", "ACME");
    reg.WriteInteger("HoseSpacingCM", 150);
  });
  LWBBase base;
  ASSERT_EQ(Start(base), kStartupOk);
  // The integer stored for Dwell is ignored, and DwellA keeps its default of 0.055.
  EXPECT_DOUBLE_EQ(base.preferences.ProcessingDefaults.DwellA, 0.055);
  EXPECT_FALSE(base.preferences.AutoUpdate);
  EXPECT_EQ(base.preferences.CompanyName, "ACME");
  // Values of the right type are taken as stored.
  EXPECT_EQ(base.preferences.HoseSpacingCM, 150u);
  const std::string log = FileText(base.logPath);
  // Each log line starts with a bracketed time stamp, hence the leading "] ", and ends with CR LF.
  EXPECT_NE(
      log.find("] Preferences: the value \"AutoUpdate\" of \"SOFTWARE\\LarkspurWorkbook\" has the wrong "
               "type; its default is used.\r\n"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find("the value \"Dwell\""), std::string::npos);
  // The store shows every value again afterwards.
  Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kRoot));
  EXPECT_TRUE(reg.ValueExists("Dwell"));
}

// A folder that cannot be made: the message names it; an interactive start goes on with another
// folder where there is one, a batch start ends with a non-zero result and the message on stderr.
// A scheme file or a settings file that cannot be read never stops the start: the window start says
// which file (and the log keeps it), and goes on with the other schemes and the default settings.
TEST(LWBBase, UnreadableSchemeAndSettingsFilesAreNamedAtStart) {
  testing::TempHome home;
  const fs::path schemes = home.DataHome() / "LarkspurWorkbook" / "schemes";
  fs::create_directories(schemes);
  // The scheme list skips this file, and start-up has to name it.
  std::ofstream(schemes / "notes.lwq") << "Notes about the FHWA scheme\n";
  fs::create_directories(home.RegistryFile().parent_path());
  std::ofstream(home.RegistryFile()) << "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\njunk\n";

  platform::RecordingUiServices ui;
  LWBBase base(&ui);
  ASSERT_EQ(Start(base), kStartupOk);
  EXPECT_GE(base.schemeList.FindByName("FHWA"), 0);
  EXPECT_EQ(base.preferences.SchemeName, "FHWA");  // the defaults
  // There are exactly two messages: the scheme files first, then the settings file.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].caption, "Scheme files skipped");
  EXPECT_NE(ui.messages[0].text.find((schemes / "notes.lwq").string()), std::string::npos) << ui.messages[0].text;
  EXPECT_EQ(ui.messages[1].caption, "Settings file not read");
  EXPECT_NE(ui.messages[1].text.find(home.RegistryFile().string() + ": line 3"), std::string::npos)
      << ui.messages[1].text;
  const std::string log = FileText(base.logPath);
  EXPECT_NE(log.find("notes.lwq"), std::string::npos) << log;
  EXPECT_NE(log.find("registry.reg"), std::string::npos) << log;
  // The unreadable settings file is left byte for byte as it was, not rewritten with the defaults.
  EXPECT_EQ(FileText(home.RegistryFile().string()),
            "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\njunk\n");

  // Each skipped file is named once a session; a new one when it appears.
  base.schemeList.Reload();
  // notes.lwq was already named in this session, so reporting again adds no message.
  base.ReportSkippedSchemeFiles();
  EXPECT_EQ(ui.messages.size(), 2u);
  std::ofstream(schemes / "more.lwq") << "LarkspurWorkbook.Scheme";
  base.schemeList.Reload();
  // Only the newly skipped more.lwq is named, although notes.lwq is still skipped.
  base.ReportSkippedSchemeFiles();
  ASSERT_EQ(ui.messages.size(), 3u);
  EXPECT_NE(ui.messages[2].text.find("more.lwq"), std::string::npos);
  EXPECT_EQ(ui.messages[2].text.find("notes.lwq"), std::string::npos);
}

TEST(LWBBase, AFolderThatCannotBeMadeEndsStartupClearly) {
  struct Case {
    bool badDataHome;  // else a bad "DataDir" preference
    bool batch;
    int result;
  };
  // A data home that cannot be made fails both kinds of start. A bad DataDir fails only a batch
  // start, while an interactive start falls back to the documents folder.
  const Case cases[] = {{true, false, kStartupFolderFailed},
                        {true, true, kStartupFolderFailed},
                        {false, false, kStartupOk},
                        {false, true, kStartupFolderFailed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.badDataHome) + std::to_string(c.batch));
    testing::TempHome home;
    // A path below a plain file can never be made, not even by root.
    const fs::path plain = home.Root() / "plain";
    std::ofstream(plain) << "x";
    const std::string bad = (plain / "folder").string();
    if (c.badDataHome)
      setenv("XDG_DATA_HOME", bad.c_str(), 1);
    else
      StoreValues([&](Registry& reg) { reg.WriteString("DataDir", bad); });
    platform::RecordingUiServices ui;
    LWBBase base(&ui);
    std::vector<std::string> args = {"larkspur-workbook"};
    // /O with a file makes this a batch start, as BatchSwitchesOnTheCommandLine checks.
    if (c.batch) args = {"larkspur-workbook", "/O", "/data/x.lwb"};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Start(base, false, args), c.result);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // A batch start reports on stderr and an interactive one through the UI services, so the text
    // is taken from wherever this case shows it.
    const std::string shown = c.batch ? err : (ui.messages.empty() ? "" : ui.messages[0].text);
    EXPECT_NE(shown.find("Cannot create the folder \"" + bad), std::string::npos) << shown;
    // A batch start shows no message window at all; an interactive one shows one.
    EXPECT_EQ(ui.messages.empty(), c.batch);
    if (c.result == kStartupOk) {
      // The export folder followed the data folder and falls back the same way.
      EXPECT_EQ(base.dataFolder, base.documentsFolder);
      EXPECT_EQ(base.exportFolder, base.documentsFolder);
      EXPECT_NE(shown.find("Using \"" + base.documentsFolder + "\" instead."), std::string::npos);
    } else {
      // On failure, StartupError keeps the text that names the bad folder.
      EXPECT_NE(base.StartupError().find(bad), std::string::npos);
    }
  }
}

TEST(LWBBase, VersionNumbersFromTheVersionText) {
  struct Case {
    const char* text;
    int32_t numbers[4];
  };
  // Fields are split at dots. An empty or non-numeric field reads as 0, missing fields are 0 and
  // any field past the fourth is dropped, so "3.x.5" gives 3, 0, 5, 0.
  const Case cases[] = {{"2.4.1.17", {2, 4, 1, 17}}, {"2.0", {2, 0, 0, 0}},   {"", {0, 0, 0, 0}},
                        {"3.x.5", {3, 0, 5, 0}},     {"1..2.", {1, 0, 2, 0}}, {"7.8.9.10.11", {7, 8, 9, 10}}};
  LWBBase base;
  for (const Case& c : cases) {
    base.versionText = c.text;
    // The outputs start at -1, so any field the call left unwritten would show.
    int32_t a = -1, b = -1, d = -1, e = -1;
    // The call returns 0 even for empty text.
    EXPECT_EQ(base.GetVersionNumbers(a, b, d, e), 0);
    EXPECT_EQ((std::vector<int32_t>{a, b, d, e}),
              std::vector<int32_t>(std::begin(c.numbers), std::end(c.numbers)))
        << c.text;
  }
}

TEST(LWBBase, CurrentVersionValuesAreReadWithoutCreatingTheKey) {
  testing::TempHome home;
  LWBBase base;
  base.registryRoot = kRoot;
  base.versionText = "2.4.1.17";
  // Before any write, both reads return empty text, and the check below shows they did not create
  // the key.
  EXPECT_EQ(base.ReadCurVersion(), "");
  EXPECT_EQ(base.ReadIgnoreSecondUpdate(), "");
  EXPECT_FALSE(Registry().KeyExists(kRoot));
  base.WriteCurVersion();
  // WriteCurVersion stores versionText; the ignore value stays empty until it is written on its
  // own.
  EXPECT_EQ(base.ReadCurVersion(), "2.4.1.17");
  EXPECT_EQ(base.ReadIgnoreSecondUpdate(), "");
  base.WriteIgnoreSecondUpdate();
  EXPECT_EQ(base.ReadIgnoreSecondUpdate(), "2.4.1.17");
}

TEST(LWBBase, LogLinesInBothDateOrdersAppendedAsWindows1252WithCrLf) {
  testing::TempHome home;
  platform::FakeClock clock;
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so this is 15 December 2026 at 03:09:11.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 15;
  when.tm_hour = 3;
  when.tm_min = 9;
  when.tm_sec = 11;
  clock.SetLocalNow(when);
  // There are no UI services, and the fake clock is used, so the log stamps carry the time set
  // above.
  LWBBase base(nullptr, clock);
  const std::string path = (home.Root() / "lwb.log").string();
  EXPECT_EQ(base.WriteLog(path, "Command: Reset unit successful."), 0);
  // From here on the stamp puts the day first: 15/12 instead of 12/15.
  base.SetLogDayFirst(true);
  // The byte 0xE9 must reach the file unchanged, as one byte, not re-encoded.
  EXPECT_EQ(base.WriteLog(path, "ID: [Caf\xE9]"), 0);
  EXPECT_EQ(
      FileText(path),
      "[12/15/2026 03:09:11] Command: Reset unit successful.\r\n[15/12/2026 03:09:11] ID: [Caf\xE9]\r\n");
  // A log in a folder that does not exist makes WriteLog return 1.
  EXPECT_EQ(base.WriteLog((home.Root() / "missing" / "lwb.log").string(), "x"), 1);

  // A new log is 0666 less the umask, as any new file.
  const std::string privateLog = (home.Root() / "private.log").string();
  // With umask 077, a new file gets 0666 & ~077 = 0600: read and write for the owner only.
  const mode_t oldMask = ::umask(077);
  EXPECT_EQ(base.WriteLog(privateLog, "x"), 0);
  ::umask(oldMask);
  EXPECT_EQ(std::filesystem::status(privateLog).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(LWBBase, BatchSwitchesOnTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    bool batch;
  };
  // "/E volume" and "/S x.lwb" are switches that do not start a batch.
  const Case cases[] = {
      {{"lwb"}, false},
      {{"lwb", "/help"}, true},
      {{"lwb", "/C", "0"}, true},
      {{"lwb", "/D"}, true},
      {{"lwb", "/id", "X"}, true},
      {{"lwb", "/clear"}, true},
      {{"lwb", "/O", "f.lwb"}, true},
      {{"lwb", "/E", "volume"}, false},
      {{"lwb", "/S", "x.lwb"}, false},
      {{"/O"}, false},  // the program path is not a switch
      {{"lwb", "O"}, false},
      {{"lwb", "/LOCATION", "/D"}, false},  // a value is never a switch
  };
  // The last argument names the failing case in the message.
  for (const Case& c : cases) EXPECT_EQ(LWBBase::CommandLineStartsBatch(c.args), c.batch) << c.args.back();
}

}  // namespace
}  // namespace lwb
