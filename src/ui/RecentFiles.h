// The recent files of the File menu: most recent first, at most ten, kept in the registry under
// <root>\RecentFiles as File1..File10.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace lwb {

class RecentFiles {
 public:
  static constexpr int kMax = 10;

  // `registryRoot` (the application's registry root) outlives this object.
  explicit RecentFiles(const std::string& registryRoot) : registryRoot_(registryRoot) {}

  // Reads the stored names; without a stored list there are ten empty entries.
  void Load();
  void Save() const;
  // Puts `path` at the front (moving it there when present); names compare exactly.
  void Add(const QString& path);
  const QStringList& Names() const { return names_; }

 private:
  const std::string& registryRoot_;
  QStringList names_;
};

}  // namespace lwb
