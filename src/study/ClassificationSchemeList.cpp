/*
 * Builds the list of classification schemes from a user folder and a shipped folder, where a user
 * file replaces a shipped file of the same name. Reload reads every scheme file and marks entries
 * that are unreadable, fail their checksum or hold an ID outside their folder's range. When two
 * usable files share one ID, one of them gets a new ID and is rewritten; the list file of the
 * previous reload decides which one. Reload then rewrites that list file. The lookups consider
 * usable entries only. SaveScheme and DeleteScheme change the user folder and reload, which
 * replaces every entry.
 */
#include "study/ClassificationSchemeList.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

#include "platform/AppFolders.h"
#include "platform/BinaryIO.h"
#include "platform/Text.h"
#include "study/KmxHelperFunctions.h"

namespace lwb {

namespace fs = std::filesystem;

namespace {

// Keeps at most kMaxNameLength characters; shorter names pass unchanged.
std::string CutName(const std::string& name) {
  return name.substr(0, std::min(name.size(), ClassificationSchemeExtended::kMaxNameLength));
}

// The scheme files of a folder ("*.lwq", regular files only), sorted by name so that the result does
// not depend on the order in which the file system lists them.
std::vector<std::string> SchemeFiles(const std::string& folder) {
  std::vector<std::string> names;
  // An empty folder setting means no folder at all, not the current directory, so it yields no
  // files.
  if (folder.empty()) return names;
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder), ec);
  // A folder that cannot be opened gives no files; an error while stepping through it keeps the
  // files found so far.
  if (ec) return names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code typeError;
    // An entry whose type cannot be determined counts as not regular and is skipped.
    if (!it->is_regular_file(typeError)) continue;
    const std::string name = it->path().filename().string();
    // The extension is lower-cased before the comparison; the name itself is kept as found.
    if (platform::AsciiLower(it->path().extension().string()) != ClassificationSchemeList::kSchemeExtension)
      continue;
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Join(const std::string& folder, const std::string& name) {
  return (fs::path(folder) / name).string();
}

// Loads one scheme file. Whatever the reader refuses (a newer version included) leaves the scheme
// empty and gives the reason; a readable file gives an empty reason.
std::string LoadSchemeFile(ClassificationScheme& scheme, const std::string& path) {
  int loaded;
  try {
    loaded = scheme.LoadFromFile(path);
  } catch (const SchemeVersionError& e) {
    // The reader threw in the middle of its work, so the parts are freed to leave the scheme
    // empty.
    scheme.FreeParts();
    // Text (or anything else) without the magic has its first bytes read as the version: that is no
    // scheme of a later program.
    std::vector<uint8_t> head;
    // The file is read again, up to 16 MiB, only to tell a later program's scheme (which starts
    // with the magic) from any other file; a failed read or a short file counts as no magic.
    const bool magic = platform::ReadWholeFile(fs::path(path), head, 16ull << 20) &&
                       head.size() >= ClassificationScheme::kMagicSize &&
                       std::memcmp(head.data(), ClassificationScheme::kMagic, ClassificationScheme::kMagicSize) == 0;
    return magic ? e.what() : "The file is not a scheme file.";
  }
  if (loaded == -2) return "The file cannot be opened, or is not a file of a scheme's size.";
  // -3 to -6 mean the body ended early. A positive result (a damaged rule tree, with the rules
  // read so far kept) counts as readable and gives an empty reason.
  if (loaded < 0) return "The file ends early: it is damaged or not a scheme file.";
  return {};
}

// A file name that stays inside its folder.
bool PlainFileName(const std::string& name) {
  // Rejects "." and "..", which name the folder itself or its parent, and names holding a slash or
  // an embedded NUL.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// ClassificationSchemeExtended

std::string ClassificationSchemeExtended::GetName() const {
  // The user file name wins over the shipped one; everything from the last dot is removed and the
  // rest is trimmed, so "City 2.lwq" gives "City 2" and "a.b.lwq" gives "a.b".
  std::string name = UserFileName.empty() ? ShippedFileName : UserFileName;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return TrimText(name);
}

std::string ClassificationSchemeExtended::GetDisplayName() const {
  std::string name = GetName();
  // The mark shows a scheme from the user folder, including one that replaces a shipped file of
  // the same name.
  if (!UserFileName.empty()) name += " (*)";
  return name;
}

// ---------------------------------------------------------------------------------------------------
// "list.lwr"

std::string ClassificationSchemeFileRecord::GetFileName() const {
  // The stored name need not end in a NUL: at most kNameSize bytes are taken, stopping at the
  // first NUL.
  return std::string(FileName, strnlen(FileName, kNameSize));
}

int ClassificationSchemeFileList::SetPath(const std::string& path) {
  path_ = path;
  // Only stores the path; an empty path makes Load and Save return 1.
  return 0;
}

int ClassificationSchemeFileList::Load() {
  // Clearing first means every failing return leaves an empty list.
  Clear();
  if (path_.empty()) return 1;
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(fs::path(path_), bytes)) return -1;
  if (bytes.size() < kMagicSize || std::memcmp(bytes.data(), kMagic, kMagicSize) != 0) return 2;
  platform::ByteReader in(bytes);
  in.skip(kMagicSize);
  // 3 for another version, or for a file that ends inside the version word.
  if (in.u32() != kVersion || !in.ok()) return 3;
  // Only whole records are read: with 2 * kSize + 5 bytes left, two records are read and the 5
  // bytes are ignored.
  while (in.remaining() >= ClassificationSchemeFileRecord::kSize) {
    ClassificationSchemeFileRecord r;
    in.bytes(r.FileName, sizeof r.FileName);
    r.SchemeId = in.u32();
    r.Checksum = in.u32();
    in.bytes(r.Reserved, sizeof r.Reserved);
    records_.push_back(r);
  }
  return 0;
}

int ClassificationSchemeFileList::Save() const {
  if (path_.empty()) return 1;
  platform::ByteWriter out;
  out.bytes(kMagic, kMagicSize);
  out.u32(kVersion);
  for (const auto& r : records_) {
    out.bytes(r.FileName, sizeof r.FileName);
    out.u32(r.SchemeId);
    out.u32(r.Checksum);
    out.bytes(r.Reserved, sizeof r.Reserved);
  }
  return platform::WriteFileAtomically(fs::path(path_), out.data()) ? 0 : -1;
}

int ClassificationSchemeFileList::Contains(const std::string& fileName, uint32_t schemeId) const {
  for (const auto& r : records_)
    if (r.SchemeId == schemeId && r.GetFileName() == fileName) return 1;
  return 0;
}

int ClassificationSchemeFileList::Add(const std::string& fileName, uint32_t schemeId, uint32_t checksum) {
  ClassificationSchemeFileRecord r;
  // At most kNameSize - 1 bytes are copied, so a longer name is cut.
  std::memcpy(r.FileName, fileName.data(), std::min(fileName.size(), r.kNameSize - 1));
  r.SchemeId = schemeId;
  r.Checksum = checksum;
  records_.push_back(r);
  return 0;
}

int ClassificationSchemeFileList::Clear() {
  records_.clear();
  return 0;
}

// ---------------------------------------------------------------------------------------------------
// ClassificationSchemeList

int ClassificationSchemeList::SetFolders(const std::string& schemesFolder, const std::string& defaultFolder) {
  schemesFolder_ = schemesFolder;
  defaultFolder_ = defaultFolder;
  // Changing the folders always rebuilds the list.
  return Reload();
}

int ClassificationSchemeList::SetFolders(const platform::AppFolders& folders) {
  return SetFolders(folders.Schemes().string(), folders.DefaultSchemes().string());
}

int ClassificationSchemeList::Clear() {
  entries_.clear();
  // skipped_ holds the path and the reason for each unreadable file of the last reload.
  skipped_.clear();
  return 0;
}

int ClassificationSchemeList::Reload() {
  Clear();
  // Without a user folder there is no list file: nothing is known and nothing is saved.
  const std::string listPath = schemesFolder_.empty() ? std::string() : Join(schemesFolder_, kListFileName);
  ClassificationSchemeFileList known;
  known.SetPath(listPath);
  // known holds the file-name/ID pairs of the previous reload, which decide which of two files
  // sharing an ID keeps it.
  known.Load();  // a missing or damaged list file leaves nothing known

  const std::vector<std::string> userFiles = SchemeFiles(schemesFolder_);
  const std::set<std::string> userSet(userFiles.begin(), userFiles.end());
  std::vector<std::string> shippedFiles;
  // A shipped file named like a user file gets no entry of its own.
  for (const auto& f : SchemeFiles(defaultFolder_))
    if (!userSet.count(f)) shippedFiles.push_back(f);
  entries_.reserve(userFiles.size() + shippedFiles.size());

  // Gives an entry a fresh ID of the user range that no other entry uses and rewrites its file.
  auto reId = [this](ClassificationSchemeExtended& e, int self, const std::string& path,
                     bool shippedDuplicate) {
    ClassificationScheme& s = e.Scheme;
    s.OriginalId = s.SchemeId;
    if (shippedDuplicate) {
      e.State = kSchemeShippedDuplicate;
      // A set-aside shipped file gets the fixed ID 999 and the duplicate state; 999 lies below
      // kFirstUserId, so the later range check leaves that state alone.
      s.SchemeId = ClassificationScheme::kShippedDuplicateId;
    } else {
      // New IDs are drawn until no usable entry other than this one holds the ID.
      do {
        s.SchemeId = ClassificationScheme::NewSchemeId();
      } while (FindOtherById(s.SchemeId, self) >= 0);
    }
    // WriteToHandle stores the new checksum in the scheme before writing, and ComputedChecksum is
    // then recomputed to match the new ID.
    ClassificationScheme::SaveToFile(s, path);  // a failed rewrite keeps the new ID in memory only
    e.ComputedChecksum = ClassificationScheme::ComputeChecksum(s);
  };

  for (const auto& f : userFiles) {
    auto entry = std::make_unique<ClassificationSchemeExtended>();
    auto& e = *entry;
    // Only the stored name is cut; the path below uses the full name found in the folder.
    e.UserFileName = CutName(f);
    const std::string path = Join(schemesFolder_, f);
    const std::string unreadable = LoadSchemeFile(e.Scheme, path);
    if (!unreadable.empty()) skipped_.push_back({path, unreadable});
    // The folder decides this flag, whatever the file stored.
    e.Scheme.FromDefault = 0;
    e.ComputedChecksum = ClassificationScheme::ComputeChecksum(e.Scheme);
    // A file that ends early leaves an empty record whose zero checksum would fit: it is damaged too.
    if (!unreadable.empty() || e.ComputedChecksum != e.Scheme.Checksum) e.State = kSchemeChecksumMismatch;

    // Two usable user files with one ID: one of them is a copy made by hand.
    const int self = static_cast<int>(entries_.size());
    // Only a usable entry looks for an earlier usable entry with its ID, so damaged files keep
    // their IDs and are never renumbered.
    const int u = e.State == kSchemeUsable ? FindById(e.Scheme.SchemeId) : -1;
    if (u >= 0) {
      auto& earlier = *entries_[u];
      // If the previous reload recorded the earlier file with this ID, the file read now is the
      // copy and gets the new ID. Example: the list holds ("A.lwq", 1234) and both A.lwq and B.lwq
      // hold 1234; A is read first, and B is renumbered.
      if (known.Contains(earlier.UserFileName, e.Scheme.SchemeId)) {
        entries_.push_back(std::move(entry));  // counted now so that the new ID avoids it too
        reId(*entries_.back(), self, Join(schemesFolder_, f), false);
      } else {
        entries_.push_back(std::move(entry));
        // The new entry is already in place holding the shared ID, and u is skipped so the earlier
        // entry's own old ID is ignored.
        reId(earlier, u, Join(schemesFolder_, earlier.UserFileName), false);
      }
    } else {
      entries_.push_back(std::move(entry));
    }
    auto& added = *entries_.back();
    // User IDs must be kFirstUserId or more. Only the entry just added is checked, after any
    // renumbering.
    if (added.Scheme.SchemeId < ClassificationScheme::kFirstUserId) added.State = kSchemeIdOutOfRange;
    std::error_code ec;
    // The shipped name is recorded for a user file that replaces a shipped file; an error while
    // checking counts as absent.
    if (!defaultFolder_.empty() && fs::exists(fs::path(Join(defaultFolder_, f)), ec))
      added.ShippedFileName = added.UserFileName;
  }

  for (const auto& f : shippedFiles) {
    auto entry = std::make_unique<ClassificationSchemeExtended>();
    auto& e = *entry;
    e.ShippedFileName = CutName(f);
    const std::string path = Join(defaultFolder_, f);
    const std::string unreadable = LoadSchemeFile(e.Scheme, path);
    if (!unreadable.empty()) skipped_.push_back({path, unreadable});
    e.Scheme.FromDefault = 1;
    e.ComputedChecksum = ClassificationScheme::ComputeChecksum(e.Scheme);
    if (!unreadable.empty() || e.ComputedChecksum != e.Scheme.Checksum) e.State = kSchemeChecksumMismatch;

    // Two usable shipped files with one ID: one of them is set aside.
    const int self = static_cast<int>(entries_.size());
    // Only earlier shipped entries without a user file are compared, so a user scheme never causes
    // a shipped file to be renumbered.
    const int v = e.State == kSchemeUsable ? FindShippedById(e.Scheme.SchemeId) : -1;
    // The entry is pushed before any renumbering, so either one of the pair can be set aside by
    // its index.
    entries_.push_back(std::move(entry));
    auto& added = *entries_.back();
    if (v >= 0) {
      auto& earlier = *entries_[v];
      // The set-aside file is rewritten in the shipped folder.
      if (known.Contains(earlier.ShippedFileName, added.Scheme.SchemeId))
        reId(added, self, Join(defaultFolder_, f), true);
      else
        reId(earlier, v, Join(defaultFolder_, earlier.ShippedFileName), true);
    }
    // Shipped IDs must lie below kFirstUserId.
    if (added.Scheme.SchemeId >= ClassificationScheme::kFirstUserId) added.State = kSchemeIdOutOfRange;
  }

  // Remember which file holds which ID.
  ClassificationSchemeFileList list;
  list.SetPath(listPath);
  for (const auto& e : entries_) {
    // Only usable entries are remembered, under the file of the folder they came from, with the
    // stored checksum rather than the computed one.
    if (e->State != kSchemeUsable) continue;
    list.Add(e->Scheme.FromDefault ? e->ShippedFileName : e->UserFileName, e->Scheme.SchemeId,
             static_cast<uint32_t>(e->Scheme.Checksum));
  }
  // A failed save is ignored; Reload returns 0 whatever happened.
  list.Save();
  return 0;
}

int ClassificationSchemeList::FindByFileName(const std::string& fileName) const {
  for (int i = 0; i < GetCount(); ++i) {
    const auto& e = *entries_[i];
    // Only usable entries with a user file match; shipped-only entries are never found by file
    // name.
    if (e.State == kSchemeUsable && !e.UserFileName.empty() && e.UserFileName == fileName) return i;
  }
  return -1;
}

int ClassificationSchemeList::FindByName(const std::string& name) const {
  for (int i = 0; i < GetCount(); ++i)
    if (entries_[i]->State == kSchemeUsable && entries_[i]->GetName() == name) return i;
  return -1;
}

int ClassificationSchemeList::FindById(uint32_t schemeId) const {
  return FindOtherById(schemeId, -1);
}

int ClassificationSchemeList::FindOtherById(uint32_t schemeId, int skipIndex) const {
  for (int i = 0; i < GetCount(); ++i)
    if (i != skipIndex && entries_[i]->State == kSchemeUsable && entries_[i]->Scheme.SchemeId == schemeId)
      return i;
  return -1;
}

int ClassificationSchemeList::FindShippedById(uint32_t schemeId) const {
  for (int i = 0; i < GetCount(); ++i) {
    const auto& e = *entries_[i];
    // An entry with a user file is left out, even when it replaces a shipped file.
    if (e.State == kSchemeUsable && e.UserFileName.empty() && e.Scheme.SchemeId == schemeId) return i;
  }
  return -1;
}

int ClassificationSchemeList::FindScheme(const ClassificationScheme* scheme) const {
  // -2 for no scheme; -1 when no usable entry holds its ID.
  if (!scheme) return -2;
  return FindById(scheme->SchemeId);
}

ClassificationSchemeExtended* ClassificationSchemeList::GetItem(int index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return entries_[index].get();
}

const ClassificationSchemeExtended* ClassificationSchemeList::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return entries_[index].get();
}

int ClassificationSchemeList::SaveScheme(const std::string& fileName, ClassificationScheme& scheme) {
  // A rejected name or a missing user folder gives -2, the same code SaveToFile returns on
  // failure.
  int result = -2;
  if (PlainFileName(fileName) && !schemesFolder_.empty())
    result = ClassificationScheme::SaveToFile(scheme, Join(schemesFolder_, fileName));
  // The list is reloaded even after a failure; every entry is rebuilt, so pointers and indexes
  // taken before no longer hold.
  Reload();
  return result;
}

int ClassificationSchemeList::DeleteScheme(int index) {
  const ClassificationSchemeExtended* e = GetItem(index);
  // Shipped-only entries cannot be deleted.
  if (!e || e->UserFileName.empty()) return 1;
  std::error_code ec;
  // remove returns false both on an error and when the file is already gone; either case returns 1
  // without a reload.
  if (!fs::remove(fs::path(Join(schemesFolder_, e->UserFileName)), ec)) return 1;
  // A shipped file that the deleted user file replaced comes back as its own entry.
  Reload();
  return 0;
}

}  // namespace lwb
