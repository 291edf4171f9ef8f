// Every classification scheme the program knows: the user's schemes (the "schemes" folder, written by
// the scheme editor) and the shipped ones (the "default" folder). Reloading checks each scheme, gives
// hand-made copies that share an ID a fresh ID, sets shipped duplicates aside and marks files whose
// contents no longer match their checksum. "list.lwr" in the schemes folder remembers which file held
// which ID, so that after a copy the file it knew keeps its ID and the copy gets a new one.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "study/ClassificationScheme.h"

namespace lwb {

namespace platform {
class AppFolders;
}

enum SchemeState : uint8_t {
  kSchemeUsable = 0,
  kSchemeChecksumMismatch = 1,
  kSchemeIdOutOfRange = 2,  // a user scheme below 1000 or a shipped one above 999
  kSchemeShippedDuplicate = 3,
};

// One scheme of the list with the files it came from.
class ClassificationSchemeExtended {
 public:
  static constexpr size_t kMaxNameLength = 255;

  std::string UserFileName;      // file name with extension in "schemes"; empty for a shipped-only scheme
  std::string ShippedFileName;   // file name with extension in "default" (also set for a user scheme of
                                 // the same name)
  int32_t ComputedChecksum = 0;  // of the scheme as loaded or rewritten
  ClassificationScheme Scheme;
  uint8_t State = kSchemeUsable;

  // The file name without extension, trimmed; the user file name when there is one.
  std::string GetName() const;
  // GetName, followed by " (*)" for a user scheme.
  std::string GetDisplayName() const;
};

// One record of "list.lwr" (520 bytes).
struct ClassificationSchemeFileRecord {
  static constexpr size_t kNameSize = 256;
  char FileName[kNameSize] = {};
  uint32_t SchemeId = 0;
  uint32_t Checksum = 0;
  uint8_t Reserved[256] = {};

  static constexpr size_t kSize = kNameSize + 4 + 4 + 256;
  static_assert(kSize == 520);

  std::string GetFileName() const;
};

// The scheme-list file "list.lwr": a 27-byte magic, version 1, then 520-byte records to the end.
class ClassificationSchemeFileList {
 public:
  static constexpr char kMagic[] = "LarkspurWorkbook.SchemeList";
  static constexpr size_t kMagicSize = sizeof(kMagic) - 1;
  static_assert(kMagicSize == 27);
  static constexpr uint32_t kVersion = 1;

  int SetPath(const std::string& path);
  // 0 read; 1 no path; -1 cannot open; 2 no magic; 3 another version. The list is cleared first; a
  // partial last record is ignored.
  int Load();
  // 0 written; 1 no path; -1 cannot write (the previous file is kept).
  int Save() const;
  // 1 when a record has exactly this name and ID.
  int Contains(const std::string& fileName, uint32_t schemeId) const;
  int Add(const std::string& fileName, uint32_t schemeId, uint32_t checksum);
  int Clear();

  const std::list<ClassificationSchemeFileRecord>& Records() const { return records_; }

 private:
  std::string path_;
  std::list<ClassificationSchemeFileRecord> records_;
};

// A scheme file that the last reload could not read (it stays in the list as an unusable entry).
struct SkippedSchemeFile {
  std::string Path;
  std::string Reason;
};

class ClassificationSchemeList {
 public:
  static constexpr char kListFileName[] = "list.lwr";
  static constexpr char kSchemeExtension[] = ".lwq";

  // Stores both folders (without trailing separator) and reloads; 0.
  int SetFolders(const std::string& schemesFolder, const std::string& defaultFolder);
  // The user "schemes" folder and the shipped "default" folder of the installation.
  int SetFolders(const platform::AppFolders& folders);
  const std::string& SchemesFolder() const { return schemesFolder_; }
  const std::string& DefaultFolder() const { return defaultFolder_; }

  // Rebuilds the list from both folders and rewrites "list.lwr"; 0. A scheme file that cannot be read
  // (of a newer version, damaged, not a scheme at all) is skipped: an unusable entry, named in
  // SkippedFiles.
  int Reload();
  // The files the last reload skipped, in list order.
  const std::vector<SkippedSchemeFile>& SkippedFiles() const { return skipped_; }
  int Clear();

  // Look-ups find usable entries only; -1 when none.
  int FindByFileName(const std::string& fileName) const;
  int FindByName(const std::string& name) const;
  int FindById(uint32_t schemeId) const;
  int FindOtherById(uint32_t schemeId, int skipIndex) const;
  int FindScheme(const ClassificationScheme* scheme) const;  // -2 for no scheme

  // Any entry, whatever its state; nullptr outside the list. Valid until the next Reload or Clear.
  ClassificationSchemeExtended* GetItem(int index);
  const ClassificationSchemeExtended* GetItem(int index) const;
  int GetCount() const { return static_cast<int>(entries_.size()); }

  // Writes the scheme to the schemes folder under `fileName` and reloads; the write's result (0 saved,
  // -2 not written).
  int SaveScheme(const std::string& fileName, ClassificationScheme& scheme);
  // Deletes the entry's user file and reloads: 0; 1 for an index outside the list, a shipped-only entry
  // or a failed delete.
  int DeleteScheme(int index);

 private:
  int FindShippedById(uint32_t schemeId) const;

  std::vector<std::unique_ptr<ClassificationSchemeExtended>> entries_;
  std::vector<SkippedSchemeFile> skipped_;
  std::string schemesFolder_;
  std::string defaultFolder_;
};

}  // namespace lwb
