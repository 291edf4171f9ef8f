// The update package: a .tar.gz of an installed tree (bin/, share/larkspur-workbook/,
// share/applications/, share/icons/). It is checked whole before anything is written, unpacked with
// libarchive into a staging folder inside the install prefix, and then moved into place file by file
// with renames, so a running program that is replaced keeps running from its old file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lwb {

struct PackageEntry {
  std::string Path;  // relative to the prefix, without "./"
  enum class Kind { Folder, File, Link } Type = Kind::File;
};

struct PackageCheck {
  std::string Error;  // empty: the package may be installed
  std::vector<PackageEntry> Entries;
};

// Reads the whole archive and refuses absolute paths, "..", links that point out of the tree, hard
// links, devices and other special files, anything outside the program's folders, and a package
// without the program.
PackageCheck CheckUpdatePackage(const std::string& archive);

// The install prefix of a program whose executable lies in `programFolder`: the folder above it when
// that is an installed tree (bin/ beside share/larkspur-workbook/); empty otherwise (a build folder or
// a portable copy).
std::string InstallPrefixOf(const std::string& programFolder);

// The first folder of `prefix` that the package would have to write in and that the user may not
// change (no write permission, or no write bit at all, as a system install has); empty when every
// folder is writable.
std::string ReadOnlyFolderFor(const std::string& prefix, const PackageCheck& check);

// Unpacks the checked package into a staging folder in `prefix` and moves every file into place.
// Returns what failed (empty on success); on failure the prefix is left as it was.
std::string InstallUpdatePackage(const std::string& archive, const PackageCheck& check, const std::string& prefix);

// Tests: makes the move of the `n`-th file of the next installations fail (as a disk error would);
// 0 turns it off.
void FailUpdateMoveForTests(int n);

}  // namespace lwb
