/*
 * Works out the program's folders on Linux from the environment, the password database and the
 * executable's location. HomeFolder and XdgFolder feed ConfigHome and DataHome, which the
 * constructor and DocumentsFolder build on. All paths are fixed in the constructor and returned
 * unchanged by the getters. Only EnsureUserFolders writes to the file system.
 */
#include "platform/AppFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Environment.h"

#ifndef LWB_INSTALLED_DATA_DIR
// Used when the build defines no other prefix; the constructor tries it last.
#define LWB_INSTALLED_DATA_DIR "/usr/local/share/larkspur-workbook"
#endif

namespace fs = std::filesystem;

namespace lwb::platform {

fs::path HomeFolder() {
  // An empty HOME falls through to the password database. The current folder, and last "/", cover
  // a user found in neither.
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // If the entry needs more than this buffer, getpwuid_r fails and the current folder is used.
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return found->pw_dir;
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path("/") : cwd;
}

fs::path XdgFolder(const char* variable, const fs::path& fallbackBelowHome) {
  // Only an absolute value counts: XDG_DATA_HOME=data falls back to ~/.local/share.
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  return HomeFolder() / fallbackBelowHome;
}

fs::path ConfigHome() {
  return XdgFolder("XDG_CONFIG_HOME", ".config");
}

fs::path DataHome() {
  return XdgFolder("XDG_DATA_HOME", ".local/share");
}

namespace {

// The documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of user-dirs.dirs
// (XDG_DOCUMENTS_DIR="$HOME/Documents" or an absolute path), else ~/Documents.
fs::path DocumentsFolder() {
  if (const char* value = std::getenv("XDG_DOCUMENTS_DIR"); value && *value == '/') return value;
  const fs::path home = HomeFolder();
  std::ifstream in(ConfigHome() / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    size_t i = line.find_first_not_of(" \t");
    // 18 is the length of "XDG_DOCUMENTS_DIR="; an unusable matching line is skipped and later
    // lines are still tried.
    if (i == std::string::npos || line.compare(i, 18, "XDG_DOCUMENTS_DIR=") != 0) continue;
    std::string value = line.substr(i + 18);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.pop_back();
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    // $HOME counts only as a whole component: "$HOME/Docs" gives ~/Docs and "$HOME" gives home
    // itself. "$HOMEX" does not start with '/', so it is skipped.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
      std::string rest = value.substr(5);
      while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
      return rest.empty() ? home : home / rest;
    }
    if (!value.empty() && value.front() == '/') return value;
  }
  return home / "Documents";
}

}  // namespace

AppFolders::AppFolders(bool beta, fs::path executableDir) {
  if (executableDir.empty()) executableDir = ExecutableDir();
  std::error_code ec;
  // An installed tree moved or installed under another prefix keeps its data in ../share beside bin/.
  const fs::path besideBin = executableDir.empty() ? fs::path()
                                                   : executableDir.parent_path() / "share" / "larkspur-workbook";
  // The executable's own folder wins over the installed tree, so a build tree uses its own
  // default/.
  if (!executableDir.empty() && fs::is_directory(executableDir / "default", ec))
    programData_ = executableDir;
  else if (!besideBin.empty() && fs::is_directory(besideBin / "default", ec))
    programData_ = besideBin;
  else
    programData_ = LWB_INSTALLED_DATA_DIR;
  userData_ = DataHome() / (beta ? "LarkspurWorkbookBeta" : "LarkspurWorkbook");
  config_ = ConfigHome() / "LarkspurWorkbook";
  documents_ = DocumentsFolder();
}

bool AppFolders::EnsureUserFolders() const {
  std::error_code ec;
  fs::create_directories(Schemes(), ec);
  // The second check confirms that a folder, not a file of that name, is in place.
  return !ec && fs::is_directory(Schemes(), ec);
}

fs::path AppFolders::ExecutableDir() {
  std::error_code ec;
  // Without /proc the result is empty, and the constructor skips both candidates that depend on
  // the executable.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

}  // namespace lwb::platform
