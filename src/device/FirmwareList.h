// The firmware files shipped for the counters: one folder per model under the program's "firmware"
// folder, Intel HEX files named ..._MNN.hex for version M.NN. Per model and major version the files
// are kept newest first. Each file's byte sum and data length are cached in the settings store and
// trusted only while the file keeps the size and modification time it had when they were computed.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lwb::platform {
class AppFolders;
class RegistryStore;
}  // namespace lwb::platform

namespace lwb {

struct FirmwareData {
  uint32_t version = 0;   // major × 100000 + minor
  std::string path;       // model folder, '/', file name: relative to the firmware folder
  uint16_t checksum = 0;  // low 16 bits of the sum of the file's data bytes (0 when it does not parse)
  uint16_t length = 0;    // low 16 bits of the number of data bytes (0 when it does not parse)
};

class FirmwareList {
 public:
  static constexpr int kMajorVersions = 10;

  // `store` null: the program's settings store.
  explicit FirmwareList(std::shared_ptr<platform::RegistryStore> store = nullptr);

  // Rebuilds the list from `firmwareFolder` and fills the checksums (from the cache where it holds);
  // `registryRoot` is the program's settings root, e.g. "\\SOFTWARE\\LarkspurWorkbook".
  void Load(const std::filesystem::path& firmwareFolder, const std::string& registryRoot);
  // The same from the program's "firmware" folder.
  void Load(const platform::AppFolders& folders, const std::string& registryRoot);
  void Clear();
  void UpdateChecksumCache();

  // The folder name of a model: its display name with '_' for every blank, in lower case.
  static std::string FolderKey(const std::string& modelName);
  // The version a firmware file name carries; none when the name is not one of a firmware file.
  static std::optional<uint32_t> VersionFromFileName(const std::string& name);

  // Newest file of the model with the same major version as `version`; null when none.
  const FirmwareData* FindNewest(const std::string& modelName, uint32_t version) const;
  // The model's file of exactly this version; null when none.
  const FirmwareData* FindVersion(const std::string& modelName, uint32_t version) const;

  const std::filesystem::path& Folder() const { return folder_; }
  std::filesystem::path FullPath(const FirmwareData& entry) const { return folder_ / entry.path; }
  const std::vector<std::string>& Folders() const { return folders_; }
  // Files of one folder and major version, newest first.
  const std::vector<FirmwareData>& Files(int major, size_t folder) const { return lists_[major][folder]; }
  // Files whose checksum came from parsing during the last UpdateChecksumCache (not from the cache).
  int ParsedFiles() const { return parsedFiles_; }

 private:
  int FolderIndex(const std::string& modelName) const;

  std::shared_ptr<platform::RegistryStore> store_;
  std::filesystem::path folder_;
  std::string registryRoot_;
  std::vector<std::string> folders_;
  std::array<std::vector<std::vector<FirmwareData>>, kMajorVersions> lists_;
  int parsedFiles_ = 0;
};

}  // namespace lwb
