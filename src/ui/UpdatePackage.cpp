/*
 * Checks, places and installs the update package. CheckUpdatePackage reads only the archive's
 * headers and builds the list of entries, stopping at the first entry it refuses.
 * ReadOnlyFolderFor and InstallUpdatePackage both work from that list, so each expects the list to
 * come from the same archive file. InstallUpdatePackage unpacks the archive again into a staging
 * folder inside the prefix. It hard-links every file it is about to replace, renames each new file
 * over its target, and undoes the renames already done when a later step fails. The only shared
 * state is failMoveForTests, which the tests set.
 */
#include "ui/UpdatePackage.h"

#include <archive.h>
#include <archive_entry.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>

namespace lwb {

namespace fs = std::filesystem;

namespace {

// CheckUpdatePackage tests these limits after adding each entry. More entries than this, or a sum
// of header-announced sizes above kMaxUnpackedBytes (2 GiB), refuses the package.
constexpr size_t kMaxEntries = 20000;
// Set by FailUpdateMoveForTests and compared with InstallUpdatePackage's 1-based count of moved
// files, so 0 never matches.
int failMoveForTests = 0;
constexpr int64_t kMaxUnpackedBytes = int64_t(2) << 30;

// Owns a libarchive read handle that accepts only gzip-compressed tar and is opened at once, with
// 64 KiB blocks. The destructor frees the handle whether or not opening succeeded, and copying is
// deleted so it is freed only once.
struct ArchiveReader {
  archive* a = archive_read_new();
  explicit ArchiveReader(const std::string& path) {
    archive_read_support_filter_gzip(a);
    archive_read_support_format_tar(a);
    opened = archive_read_open_filename(a, path.c_str(), 1 << 16) == ARCHIVE_OK;
  }
  ~ArchiveReader() { archive_read_free(a); }
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;
  std::string Error() const {
    const char* e = archive_error_string(a);
    return e ? e : "unknown error";
  }
  bool opened = false;
};

// The path split into its parts with "." parts dropped; false for an absolute path or one with "..".
bool SplitPath(const std::string& path, std::vector<std::string>& parts) {
  // Example: "a/./b//c" gives {a, b, c}; "" and "/x" give false. "a/../b" also gives false, even
  // though it would stay inside. A trailing "/" yields an empty last part, which is dropped.
  parts.clear();
  if (path.empty() || path[0] == '/') return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  return true;
}

// Rebuilds a path with single slashes from SplitPath's parts; no parts gives "".
std::string Join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

// Whether a path lies in one of the program's folders (or is one of the folders above them).
bool InProgramTree(const std::vector<std::string>& parts, bool folder) {
  // Examples: {bin} passes only as a folder, while {bin, x} passes as any type. {share} and
  // {share, icons} pass only as folders. {share, icons, a.png} passes, and {share, doc, x} and
  // {lib, x} fail.
  if (parts.empty()) return false;
  if (parts[0] == "bin") return parts.size() > 1 || folder;
  if (parts[0] != "share") return false;
  if (parts.size() == 1) return folder;
  if (parts[1] != "larkspur-workbook" && parts[1] != "applications" && parts[1] != "icons") return false;
  return parts.size() > 2 || folder;
}

// Whether a link at `linkParts` with the relative target `target` stays inside the tree.
bool LinkStaysInside(const std::vector<std::string>& linkParts, const std::string& target) {
  // Walks the target from the link's own folder, and a ".." on an empty walk means the target
  // climbs above the prefix. Example: bin/x to "../share/y" goes {bin} → {} → {share, y}, which is
  // true. "../../etc" pops {bin} and then has nothing to pop, which is false. Where inside the
  // prefix the target lands is not checked here.
  if (target.empty() || target[0] == '/') return false;
  std::vector<std::string> at(linkParts.begin(), linkParts.end() - 1);
  size_t start = 0;
  while (start <= target.size()) {
    size_t end = target.find('/', start);
    if (end == std::string::npos) end = target.size();
    const std::string part = target.substr(start, end - start);
    if (part == "..") {
      if (at.empty()) return false;
      at.pop_back();
    } else if (!part.empty() && part != ".") {
      at.push_back(part);
    }
    start = end + 1;
  }
  return true;
}

// The mode test refuses a folder with no write bit at all even when access() would grant writing,
// as it can for the superuser. access() then checks this user's right to create entries in the
// folder.
bool Writable(const fs::path& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return (st.st_mode & 0222) != 0 && access(folder.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

// Only headers are read, never file data. The first refused entry ends the scan with Error set.
// Links are remembered in archive order, so a later entry whose path runs through an earlier link
// is refused.
PackageCheck CheckUpdatePackage(const std::string& archivePath) {
  PackageCheck check;
  ArchiveReader r(archivePath);
  if (!r.opened) {
    check.Error = "The package cannot be read: " + r.Error();
    return check;
  }
  bool haveProgram = false;
  int64_t total = 0;
  std::vector<std::string> links;
  archive_entry* entry = nullptr;
  int rc;
  while ((rc = archive_read_next_header(r.a, &entry)) == ARCHIVE_OK) {
    const char* rawName = archive_entry_pathname(entry);
    const std::string name = rawName ? rawName : "";
    std::vector<std::string> parts;
    if (!SplitPath(name, parts)) {
      check.Error = "The package holds a path that leaves its folder: " + name;
      return check;
    }
    const mode_t type = archive_entry_filetype(entry);
    // Skipping here keeps the root out of Entries; any other empty-part entry goes on to the
    // checks.
    if (parts.empty() && type == AE_IFDIR) continue;  // the archive's own root "./"
    if (archive_entry_hardlink(entry)) {
      check.Error = "The package holds a hard link: " + name;
      return check;
    }
    PackageEntry e;
    e.Path = Join(parts);
    if (type == AE_IFDIR) {
      e.Type = PackageEntry::Kind::Folder;
    } else if (type == AE_IFREG) {
      e.Type = PackageEntry::Kind::File;
    } else if (type == AE_IFLNK) {
      e.Type = PackageEntry::Kind::Link;
      const char* target = archive_entry_symlink(entry);
      if (!target || !LinkStaysInside(parts, target)) {
        check.Error = "The package holds a link that points out of its folder: " + name;
        return check;
      }
    } else {
      check.Error = "The package holds a device or other special file: " + name;
      return check;
    }
    // Example: after the link "share/larkspur-workbook/data", the entry
    // "share/larkspur-workbook/data/x" is refused, because writing it would follow the link.
    for (const std::string& link : links)
      if (e.Path.rfind(link + "/", 0) == 0) {
        check.Error = "The package holds a path through a link: " + name;
        return check;
      }
    if (e.Type == PackageEntry::Kind::Link) links.push_back(e.Path);
    if (!InProgramTree(parts, e.Type == PackageEntry::Kind::Folder)) {
      check.Error = "The package holds a file outside the program's folders: " + name;
      return check;
    }
    if (e.Type == PackageEntry::Kind::File && e.Path == "bin/larkspur-workbook") haveProgram = true;
    // The sum uses the sizes the headers announce, so the limit holds before any data is unpacked.
    total += archive_entry_size(entry);
    check.Entries.push_back(e);
    if (check.Entries.size() > kMaxEntries || total > kMaxUnpackedBytes) {
      check.Error = "The package is too large.";
      return check;
    }
  }
  // Any result other than ARCHIVE_EOF, warnings included, ends the loop and counts as damage.
  if (rc != ARCHIVE_EOF) {
    check.Error = "The package is damaged: " + r.Error();
    return check;
  }
  if (!haveProgram) check.Error = "The package holds no program (bin/larkspur-workbook).";
  return check;
}

// weakly_canonical resolves the links and "." parts of the existing path first. Example:
// "/opt/lw/bin" gives "/opt/lw" when "/opt/lw/share/larkspur-workbook" is a folder, while
// "/home/u/build" gives "" because its last part is not "bin".
std::string InstallPrefixOf(const std::string& programFolder) {
  std::error_code ec;
  const fs::path bin = fs::weakly_canonical(programFolder, ec);
  if (ec || bin.filename() != "bin") return {};
  const fs::path prefix = bin.parent_path();
  if (!fs::is_directory(prefix / "share" / "larkspur-workbook", ec)) return {};
  return prefix.string();
}

// Returns the first failing folder in entry order, checking the prefix itself before any entry.
// Example: for share/icons/a/b.png when only share/icons exists, share/icons is tested, because
// that is where the missing folder would be created.
std::string ReadOnlyFolderFor(const std::string& prefix, const PackageCheck& check) {
  if (!Writable(prefix)) return prefix;
  for (const PackageEntry& e : check.Entries) {
    // The deepest folder that exists on the way to the entry is the one that gets written.
    fs::path folder = fs::path(prefix) / e.Path;
    if (e.Type != PackageEntry::Kind::Folder) folder = folder.parent_path();
    std::error_code ec;
    while (!fs::exists(folder, ec) && folder != fs::path(prefix)) folder = folder.parent_path();
    if (!Writable(folder)) return folder.string();
  }
  return {};
}

namespace {

// Removes the staging folder however the installation ends.
struct Staging {
  // After success, previous/ holds only extra names for the replaced files, so removing it leaves
  // the installed tree intact. After a roll-back, the backups have been renamed back already.
  fs::path path;
  ~Staging() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// A second pass over the archive that CheckUpdatePackage accepted, so the SplitPath result is not
// tested again. Each entry is renamed to its joined path under `into`. NO_OVERWRITE makes
// libarchive refuse to replace anything already in the fresh folder.
std::string Unpack(const std::string& archivePath, const fs::path& into) {
  ArchiveReader r(archivePath);
  if (!r.opened) return "The package cannot be read: " + r.Error();
  std::unique_ptr<archive, decltype(&archive_write_free)> out(archive_write_disk_new(), archive_write_free);
  // The paths were checked and are given whole, inside the fresh staging folder.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
  archive_entry* entry = nullptr;
  int rc;
  while ((rc = archive_read_next_header(r.a, &entry)) == ARCHIVE_OK) {
    std::vector<std::string> parts;
    SplitPath(archive_entry_pathname(entry), parts);
    if (parts.empty()) continue;
    archive_entry_set_pathname(entry, (into / Join(parts)).c_str());
    // Plain permissions only: no set-user-id or set-group-id bits, nothing writable by others.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
    if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
      return std::string("The package could not be unpacked: ") + archive_error_string(out.get());
    const void* block;
    size_t size;
    la_int64_t offset;
    int d;
    // Copies the blocks at the offsets libarchive reports, so gaps in the data keep their place.
    while ((d = archive_read_data_block(r.a, &block, &size, &offset)) == ARCHIVE_OK)
      if (archive_write_data_block(out.get(), block, size, offset) != ARCHIVE_OK)
        return std::string("The package could not be unpacked: ") + archive_error_string(out.get());
    if (d != ARCHIVE_EOF) return "The package is damaged: " + r.Error();
    if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
      return std::string("The package could not be unpacked: ") + archive_error_string(out.get());
  }
  if (rc != ARCHIVE_EOF) return "The package is damaged: " + r.Error();
  // The close can still report errors for work libarchive leaves until the end, so its result
  // decides success as well.
  if (archive_write_close(out.get()) != ARCHIVE_OK)
    return std::string("The package could not be unpacked: ") + archive_error_string(out.get());
  return {};
}

}  // namespace

void FailUpdateMoveForTests(int n) { failMoveForTests = n; }

// Returns check.Error unchanged when the check failed. The staging folder is made inside the
// prefix so that link() and rename() stay on one filesystem. Every return, including success,
// removes the staging folder through Staging.
std::string InstallUpdatePackage(const std::string& archivePath, const PackageCheck& check, const std::string& prefix) {
  if (!check.Error.empty()) return check.Error;
  // mkdtemp replaces the X's in place, which is why the string's own buffer is passed.
  std::string pattern = (fs::path(prefix) / ".larkspur-workbook-update-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return "No staging folder could be made in " + prefix + ".";
  Staging staging{pattern};
  const fs::path fresh = staging.path / "new";
  const fs::path previous = staging.path / "previous";
  std::error_code ec;
  fs::create_directory(fresh, ec);
  if (ec) return "No staging folder could be made in " + prefix + ".";
  if (std::string e = Unpack(archivePath, fresh); !e.empty()) return e;

  // Keep a hard link to every file that gets replaced, so a failed move can put it back.
  struct Move {
    fs::path target;
    fs::path backup;  // empty: nothing was there
    bool done = false;
  };
  std::vector<Move> moves;
  // All backups are made before the first move, so a failure in this loop leaves the prefix
  // untouched. A folder standing where a file goes is refused here for the same reason.
  for (const PackageEntry& e : check.Entries) {
    if (e.Type == PackageEntry::Kind::Folder) continue;
    Move m{fs::path(prefix) / e.Path, {}, false};
    const auto status = fs::symlink_status(m.target, ec);
    if (fs::is_directory(status)) return "A folder stands where the package has a file: " + m.target.string();
    if (fs::exists(status)) {
      m.backup = previous / e.Path;
      fs::create_directories(m.backup.parent_path(), ec);
      if (ec || link(m.target.c_str(), m.backup.c_str()) != 0)
        return "The installed file " + m.target.string() + " could not be kept for a roll-back.";
    }
    moves.push_back(m);
  }

  std::vector<fs::path> madeFolders;  // in the order made
  // Undoes only the moves marked done. A file that had no backup is removed, and any other target
  // gets its backup renamed back. Folders are then removed newest first with fs::remove, which
  // takes only empty folders. The lambda returns `why` so that callers can write return
  // rollBack(...).
  auto rollBack = [&](const std::string& why) {
    std::error_code ignored;
    for (Move& m : moves) {
      if (!m.done) continue;
      if (m.backup.empty())
        fs::remove(m.target, ignored);
      else
        fs::rename(m.backup, m.target, ignored);
    }
    for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it) fs::remove(*it, ignored);
    return why;
  };
  int moved = 0;
  // Both loops skip folder entries the same way, so the i-th file entry matches moves[i]. Folder
  // entries are never created on their own, so an empty folder of the package does not appear in
  // the prefix.
  size_t i = 0;
  for (const PackageEntry& e : check.Entries) {
    if (e.Type == PackageEntry::Kind::Folder) continue;
    Move& m = moves[i++];
    // The missing folders on the way, outermost first.
    std::vector<fs::path> missing;
    // Example: for prefix/share/icons/a/b/x.png with only share/icons present, `missing` becomes
    // [share/icons/a, share/icons/a/b].
    for (fs::path f = m.target.parent_path(); !fs::exists(f, ec) && f != fs::path(prefix); f = f.parent_path())
      missing.insert(missing.begin(), f);
    for (const fs::path& f : missing) {
      if (!fs::create_directory(f, ec) || ec)
        return rollBack("The folder " + f.string() + " could not be made.");
      madeFolders.push_back(f);
    }
    // The count is 1-based because it is incremented first. Example: with failMoveForTests set to
    // 2, the first file moves and the second fails, so its backup is renamed back. rename()
    // replaces the target by name, and a program already running keeps its old file.
    if (++moved == failMoveForTests || ::rename((fresh / e.Path).c_str(), m.target.c_str()) != 0)
      return rollBack("The file " + m.target.string() + " could not be replaced.");
    // Marked only after the rename succeeds, so a roll-back never touches a file that was not
    // moved.
    m.done = true;
  }
  return {};
}

}  // namespace lwb
