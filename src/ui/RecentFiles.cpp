/*
 * Loads, saves and updates the recent file names as registry values File1, File2 and so on under
 * the root's RecentFiles key. Registry errors are swallowed, so a failure leaves the list partly
 * read or the values partly written.
 */
#include "ui/RecentFiles.h"

#include "platform/Registry.h"

namespace lwb {

void RecentFiles::Load() {
  names_.clear();
  try {
    platform::Registry reg;
    if (!reg.OpenKeyReadOnly(registryRoot_ + "\\RecentFiles")) {
      for (int i = 0; i < kMax; ++i) names_.push_back(QString());
      return;
    }
    for (int i = 1; i <= kMax; ++i) {
      const std::string name = "File" + std::to_string(i);
      // A missing value is skipped and an unreadable one becomes an empty entry, so a stored list
      // can load shorter than ten.
      if (!reg.ValueExists(name)) continue;
      try {
        names_.push_back(QString::fromStdString(reg.ReadString(name)));
      } catch (const platform::RegistryError&) {
        names_.push_back(QString());
      }
    }
  } catch (const platform::RegistryError&) {
  }
}

void RecentFiles::Save() const {
  try {
    platform::Registry reg;
    if (!reg.OpenKey(registryRoot_ + "\\RecentFiles", true)) return;
    // Only as many values are written as there are names.
    for (int i = 0; i < names_.size(); ++i) {
      try {
        reg.WriteString("File" + std::to_string(i + 1), names_[i].toStdString());
      } catch (const platform::RegistryError&) {
      }
    }
    reg.CloseKey();
  } catch (const platform::RegistryError&) {
  }
}

void RecentFiles::Add(const QString& path) {
  // On this system "X.lwb" and "x.lwb" are two files.
  names_.removeAll(path);
  names_.prepend(path);
  while (names_.size() > kMax) names_.removeLast();
}

}  // namespace lwb
