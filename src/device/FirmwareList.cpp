/*
 * Builds a newest-first list of the Intel HEX firmware files under a firmware folder for each
 * model folder and major version, and fills each file's 16-bit byte sum and data length. Load
 * clears the lists, sorts the subfolder names, reads a version from each file name, and inserts
 * the file into lists_[major][folder]. It then calls UpdateChecksumCache, which takes the sums
 * from the settings store while the stored file stamp still matches, and otherwise parses the file
 * with HexFile and writes the sums back. FindNewest and FindVersion map a model's display name to
 * its folder index through FolderKey.
 */
#include "device/FirmwareList.h"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "device/HexFile.h"
#include "platform/AppFolders.h"
#include "platform/Registry.h"
#include "platform/Text.h"

namespace lwb {

namespace fs = std::filesystem;

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// What the cache remembers of a file to know it is still the file it summed.
std::string FileStamp(const fs::path& file) {
  // The stamp is the size and the write time in nanoseconds, joined by ':'. Either read failing
  // gives an empty stamp, which turns off both reading and writing the cache for that file.
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec) return {};
  auto time = fs::last_write_time(file, ec);
  if (ec) return {};
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
  return std::to_string(size) + ":" + std::to_string(ns);
}

}  // namespace

FirmwareList::FirmwareList(std::shared_ptr<platform::RegistryStore> store) : store_(std::move(store)) {}

void FirmwareList::Clear() {
  folders_.clear();
  for (auto& perMajor : lists_) perMajor.clear();
  parsedFiles_ = 0;
}

std::string FirmwareList::FolderKey(const std::string& modelName) {
  std::string key = modelName;
  // Example: "Model A 2" becomes "model_a_2".
  std::replace(key.begin(), key.end(), ' ', '_');
  return platform::Cp1252Lower(key);
}

std::optional<uint32_t> FirmwareList::VersionFromFileName(const std::string& name) {
  // The name needs at least 8 characters for "_MNN.hex". Example: "unit_312.hex" gives 3 × 100000
  // + 1 × 10 + 2 = 300012. A non-digit in a minor place counts as 0, so "unit_3ab.hex" gives
  // 300000.
  if (name.size() < 8) return std::nullopt;
  std::string ext = platform::AsciiLower(name.substr(name.size() - 4));
  if (ext != ".hex") return std::nullopt;
  const char* tail = name.data() + name.size() - 8;  // "_MNN.hex"
  if (tail[0] != '_' || !IsDigit(tail[1])) return std::nullopt;
  uint32_t major = static_cast<uint32_t>(tail[1] - '0');
  uint32_t n1 = IsDigit(tail[2]) ? static_cast<uint32_t>(tail[2] - '0') : 0;
  uint32_t n2 = IsDigit(tail[3]) ? static_cast<uint32_t>(tail[3] - '0') : 0;
  return major * 100000 + n1 * 10 + n2;
}

void FirmwareList::Load(const fs::path& firmwareFolder, const std::string& registryRoot) {
  Clear();
  folder_ = firmwareFolder;
  registryRoot_ = registryRoot;

  std::error_code ec;
  for (fs::directory_iterator it(firmwareFolder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (!it->is_directory(typeEc)) continue;
    std::string name = it->path().filename().string();
    // The folder name becomes part of a settings key: a backslash would make it another key.
    if (name.find('\\') != std::string::npos) continue;
    folders_.push_back(name);
  }
  std::sort(folders_.begin(), folders_.end());
  // Every major version gets one list per folder, indexed like folders_, so Files(major, f) is
  // valid for each f below folders_.size().
  for (auto& perMajor : lists_) perMajor.assign(folders_.size(), {});

  for (size_t f = 0; f < folders_.size(); ++f) {
    std::vector<std::string> names;
    std::error_code listEc;
    for (fs::directory_iterator it(firmwareFolder / folders_[f], listEc), end; !listEc && it != end;
         it.increment(listEc)) {
      std::error_code typeEc;
      if (it->is_directory(typeEc)) continue;
      names.push_back(it->path().filename().string());
    }
    // Sorting makes the insert order, and so the order among equal versions, independent of the
    // order the directory listing returns.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      std::optional<uint32_t> parsed = VersionFromFileName(name);
      if (!parsed) continue;
      const uint32_t version = *parsed;
      FirmwareData entry;
      entry.version = version;
      entry.path = folders_[f] + "/" + name;
      // The major part is a single digit, 0 to 9, so it always stays below kMajorVersions.
      auto& list = lists_[version / 100000][f];
      // Newest first; among equal versions the file listed first stays first.
      auto at =
          std::find_if(list.begin(), list.end(), [&](const FirmwareData& e) { return e.version < version; });
      list.insert(at, std::move(entry));
    }
  }
  UpdateChecksumCache();
}

void FirmwareList::Load(const platform::AppFolders& folders, const std::string& registryRoot) {
  Load(folders.Firmware(), registryRoot);
}

void FirmwareList::UpdateChecksumCache() {
  parsedFiles_ = 0;
  // A store left null at construction means the default store.
  auto store = store_ ? store_ : platform::RegistryStore::Default();
  for (size_t f = 0; f < folders_.size(); ++f) {
    platform::Registry reg(store);
    bool keyOpen = false;
    try {
      // There is one key per model folder under root + "\\firmware\\". A failed open only disables
      // the cache for that folder; the sums are still computed.
      keyOpen = reg.OpenKey(registryRoot_ + "\\firmware\\" + folders_[f], true);
    } catch (const platform::RegistryError&) {
      keyOpen = false;
    }
    for (int major = 0; major < kMajorVersions; ++major) {
      for (FirmwareData& entry : lists_[major][f]) {
        // Values are named after the version: 300012 uses "300012.CheckSum", "300012.Length" and
        // "300012.FileStamp".
        const std::string base = std::to_string(entry.version);
        const std::string stamp = FileStamp(FullPath(entry));
        if (keyOpen && !stamp.empty()) {
          try {
            if (reg.ValueExists(base + ".CheckSum") && reg.ValueExists(base + ".Length") &&
                reg.ValueExists(base + ".FileStamp") && reg.ReadString(base + ".FileStamp") == stamp) {
              entry.checksum = static_cast<uint16_t>(reg.ReadInteger(base + ".CheckSum"));
              entry.length = static_cast<uint16_t>(reg.ReadInteger(base + ".Length"));
              continue;
            }
          } catch (const platform::RegistryError&) {
            // A value of another type is no cache: compute the sums again below.
          }
        }
        HexFile hex;
        // Counted before parsing, so a file that fails to parse is counted too.
        ++parsedFiles_;
        // Zero sizes select HexFile's default image and block sizes. A file that does not parse
        // gets 0 for both sums and nothing is written for it, so it is parsed again on every load.
        if (hex.LoadFromFile(FullPath(entry), 0, 0) != 0) {
          entry.checksum = 0;
          entry.length = 0;
          continue;
        }
        entry.checksum = static_cast<uint16_t>(hex.ByteSum() & 0xFFFF);
        entry.length = static_cast<uint16_t>(hex.DataBytes() & 0xFFFF);
        if (!keyOpen || stamp.empty()) continue;
        try {
          reg.WriteInteger(base + ".CheckSum", entry.checksum);
          reg.WriteInteger(base + ".Length", entry.length);
          reg.WriteString(base + ".FileStamp", stamp);
        } catch (const platform::RegistryError&) {
          // The cache only saves time; the list itself is complete without it.
        }
      }
    }
    if (keyOpen) {
      try {
        reg.CloseKey();
      } catch (const platform::RegistryError&) {
      }
    }
  }
}

// Each folder name is converted to Windows-1252 and lower-cased to compare with FolderKey. The
// first match in sorted order wins, and -1 means no match.
int FirmwareList::FolderIndex(const std::string& modelName) const {
  const std::string key = FolderKey(modelName);
  for (size_t f = 0; f < folders_.size(); ++f)
    if (platform::Cp1252Lower(platform::Utf8ToCp1252(folders_[f])) == key) return static_cast<int>(f);
  return -1;
}

const FirmwareData* FirmwareList::FindNewest(const std::string& modelName, uint32_t version) const {
  // Only the major part of version matters. Example: asking with 300005 when the list holds 300012
  // and 300010 returns 300012.
  uint32_t major = version / 100000;
  if (major >= kMajorVersions) return nullptr;
  int f = FolderIndex(modelName);
  if (f < 0) return nullptr;
  const auto& list = lists_[major][static_cast<size_t>(f)];
  return list.empty() ? nullptr : &list.front();
}

const FirmwareData* FirmwareList::FindVersion(const std::string& modelName, uint32_t version) const {
  uint32_t major = version / 100000;
  if (major >= kMajorVersions) return nullptr;
  int f = FolderIndex(modelName);
  if (f < 0) return nullptr;
  for (const FirmwareData& e : lists_[major][static_cast<size_t>(f)])
    if (e.version == version) return &e;
  return nullptr;
}

}  // namespace lwb
