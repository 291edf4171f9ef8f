/*
 * Checks how AppFolders picks each folder the program uses: per-user data, schemes, logs and
 * settings from the XDG variables, the documents folder from the environment or the user-dirs
 * file, and program data from where the executable sits. Every test runs inside a TempHome, which
 * points the home folder and the XDG variables at a throwaway tree. After each change to the
 * environment or to the files, the tests build a new AppFolders and compare its paths with paths
 * built from the same home.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "fixtures/TempHome.h"
#include "platform/AppFolders.h"

namespace lwb::platform {
namespace {

namespace fs = std::filesystem;

// The beta flag changes only the name of the user-data folder. The config folder is the same for
// both flags.
TEST(AppFolders, UserFoldersFollowXdgVariables) {
  lwb::testing::TempHome home;
  const fs::path exeDir = home.Root() / "bin";
  AppFolders plain(false, exeDir);
  EXPECT_EQ(plain.UserData(), home.DataHome() / "LarkspurWorkbook");
  EXPECT_EQ(plain.Schemes(), home.DataHome() / "LarkspurWorkbook" / "schemes");
  EXPECT_EQ(plain.LogFolder(), plain.UserData());
  EXPECT_EQ(plain.Config(), home.ConfigHome() / "LarkspurWorkbook");
  EXPECT_EQ(plain.Documents(), home.Root() / "Documents");
  AppFolders beta(true, exeDir);
  EXPECT_EQ(beta.UserData(), home.DataHome() / "LarkspurWorkbookBeta");
  EXPECT_EQ(beta.Config(), plain.Config());

  // Unset, empty or relative variables fall back to the home folder.
  unsetenv("XDG_DATA_HOME");
  // Data home is unset and config home is relative, so both fall back to their usual places under
  // the home root (.local/share and .config).
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  AppFolders fallback(false, exeDir);
  EXPECT_EQ(fallback.UserData(), home.Root() / ".local/share/LarkspurWorkbook");
  EXPECT_EQ(fallback.Config(), home.Root() / ".config/LarkspurWorkbook");

  // EnsureUserFolders creates the missing schemes folder on the first call. It still reports true
  // on the second call, when the folder already exists.
  EXPECT_FALSE(fs::exists(plain.Schemes()));
  EXPECT_TRUE(plain.EnsureUserFolders());
  EXPECT_TRUE(fs::is_directory(plain.Schemes()));
  EXPECT_TRUE(plain.EnsureUserFolders());
}

TEST(AppFolders, DocumentsFolder) {
  lwb::testing::TempHome home;
  // The user-dirs.dirs file under the config home is overwritten for each case before a new
  // AppFolders reads it.
  const fs::path dirsFile = home.ConfigHome() / "user-dirs.dirs";
  fs::create_directories(home.ConfigHome());
  const struct {
    const char* line;
    fs::path expected;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", home.Root() / "Dokumente"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"/srv/docs\"  ", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME\"", home.Root()},
      {"XDG_DOCUMENTS_DIR=\"relative\"", home.Root() / "Documents"},
      {"XDG_DOCUMENTS_DIR=$HOME/unquoted", home.Root() / "Documents"},
  };
  // Shown by the cases: $HOME inside the quotes is expanded, and a bare $HOME means the home root
  // itself. Comment lines, other keys and surrounding spaces are skipped. A relative or unquoted
  // value falls back to home/Documents.
  for (const auto& c : cases) {
    std::ofstream(dirsFile) << c.line << "\n";
    EXPECT_EQ(AppFolders(false, home.Root()).Documents(), c.expected) << c.line;
  }
  // The variable in the environment wins over the file, whose last case would otherwise give
  // home/Documents.
  setenv("XDG_DOCUMENTS_DIR", "/from/environment", 1);
  EXPECT_EQ(AppFolders(false, home.Root()).Documents(), "/from/environment");
}

// Without a default folder beside the executable, program data is the absolute path ending in
// share/larkspur-workbook.
TEST(AppFolders, ProgramDataBesideTheExecutableOrInstalled) {
  lwb::testing::TempHome home;
  const fs::path exeDir = home.Root() / "portable";
  fs::create_directories(exeDir);
  const AppFolders installed(false, exeDir);
  EXPECT_TRUE(installed.ProgramData().is_absolute());
  EXPECT_EQ(installed.ProgramData().filename(), "larkspur-workbook");
  EXPECT_EQ(installed.ProgramData().parent_path().filename(), "share");

  // An installed tree under any prefix: bin/ beside share/larkspur-workbook/default/.
  const fs::path prefix = home.Root() / "prefix";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "larkspur-workbook" / "default");
  // An executable in a bin folder whose sibling share/larkspur-workbook holds a default folder
  // uses that tree as program data.
  EXPECT_EQ(AppFolders(false, prefix / "bin").ProgramData(), prefix / "share" / "larkspur-workbook");

  // Once a default folder sits beside the executable, that folder becomes program data. The
  // schemes, firmware and change log are then looked up inside it.
  fs::create_directories(exeDir / "default");
  const AppFolders portable(false, exeDir);
  EXPECT_EQ(portable.ProgramData(), exeDir);
  EXPECT_EQ(portable.DefaultSchemes(), exeDir / "default");
  EXPECT_EQ(portable.Firmware(), exeDir / "firmware");
  EXPECT_EQ(portable.ChangeLog(), exeDir / "change_log.txt");

  // ExecutableDir is the folder of the running test binary, so it has to exist.
  EXPECT_TRUE(fs::exists(AppFolders::ExecutableDir()));
}

}  // namespace
}  // namespace lwb::platform
