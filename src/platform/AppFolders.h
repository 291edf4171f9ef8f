// Where the program finds its shipped data and keeps the user's files on Linux.
//   program data: the executable's folder when it holds "default/" (build tree, portable copy),
//                 else ../share/larkspur-workbook beside the executable's folder when that holds
//                 "default/" (an installed tree, wherever its prefix), else <prefix>/share/larkspur-workbook
//   user data:    $XDG_DATA_HOME/LarkspurWorkbook[Beta]/ ("schemes/" and the log live there)
//   settings:     $XDG_CONFIG_HOME/LarkspurWorkbook/
//   documents:    the XDG documents folder (XDG_DOCUMENTS_DIR, user-dirs.dirs, else ~/Documents)
#pragma once

#include <filesystem>

namespace lwb::platform {

class AppFolders {
 public:
  // Reads the environment now; `beta` selects the pre-release variant of the user folders.
  // `executableDir` empty means the folder of the running executable (/proc/self/exe).
  explicit AppFolders(bool beta = false, std::filesystem::path executableDir = {});

  const std::filesystem::path& ProgramData() const { return programData_; }  // holds default/, firmware/
  std::filesystem::path DefaultSchemes() const { return programData_ / "default"; }
  std::filesystem::path Firmware() const { return programData_ / "firmware"; }
  std::filesystem::path ChangeLog() const { return programData_ / "change_log.txt"; }
  const std::filesystem::path& UserData() const { return userData_; }
  std::filesystem::path Schemes() const { return userData_ / "schemes"; }
  std::filesystem::path LogFolder() const { return userData_; }
  const std::filesystem::path& Config() const { return config_; }
  const std::filesystem::path& Documents() const { return documents_; }

  // Creates the user folders (user data, schemes) when missing; false when that fails.
  bool EnsureUserFolders() const;

  static std::filesystem::path ExecutableDir();

 private:
  std::filesystem::path programData_;
  std::filesystem::path userData_;
  std::filesystem::path config_;
  std::filesystem::path documents_;
};

}  // namespace lwb::platform
