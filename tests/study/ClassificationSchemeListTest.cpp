/*
 * Tests ClassificationSchemeList, which loads schemes from a user folder and a shipped folder,
 * settles clashing IDs with the help of the list file "list.lwr" and writes that file back. The
 * helpers save real scheme files, optionally damage or cut them, and build list files byte by
 * byte. Each case then checks the entries' display names, states and IDs, which files changed on
 * disk and the rewritten list. The file-list class is also tested on its own for loading, saving
 * and failed writes.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SchemeTestSupport.h"
#include "platform/AppFolders.h"
#include "platform/BinaryIO.h"
#include "study/ClassificationSchemeList.h"

namespace fs = std::filesystem;
using lwb::ClassificationScheme;
using lwb::ClassificationSchemeFileList;
using lwb::ClassificationSchemeList;
using lwb::test::FixtureBytes;
using lwb::test::ReadFileBytes;
using lwb::test::TempDir;
using lwb::test::Word;
using lwb::test::WriteFileBytes;

namespace {

// Marks an expected ID that must be replaced: at least 1000, different from the original, with the
// original kept in OriginalId.
constexpr uint32_t kNew = 0xFFFFFFFF;  // expected: a fresh ID of the user range, original ID kept

struct SchemeFile {
  std::string name;
  uint32_t id;
  bool damaged = false;  // contents changed after saving: the checksum no longer fits
  size_t cutTo = 0;      // not 0: the file ends after this many bytes
};

void WriteScheme(const fs::path& folder, const SchemeFile& f) {
  fs::create_directories(folder);
  ClassificationScheme s;
  s.SchemeId = f.id;
  s.SetClassCount(2);
  s.Classes[0].SetDescription(f.name);
  const fs::path path = folder / f.name;
  ASSERT_EQ(ClassificationScheme::SaveToFile(s, path.string()), 0);
  // The header is 27 bytes (a 23-byte magic plus a 4-byte version, as the last test builds it), so
  // this flips a bit 10 bytes into the record and the saved checksum no longer fits.
  if (f.damaged) {
    auto bytes = ReadFileBytes(path);
    bytes[27 + 10] ^= 0x40;  // a reserved byte of the record
    WriteFileBytes(path, bytes);
  }
  if (f.cutTo) {
    auto bytes = ReadFileBytes(path);
    bytes.resize(f.cutTo);
    WriteFileBytes(path, bytes);
  }
}

// Reads the scheme ID word 1080 bytes into the record, past the 27-byte header.
uint32_t FileId(const fs::path& path) {
  return Word(ReadFileBytes(path), 27 + 1080);
}

// "list.lwr" written by hand: the magic, version 1, then 520-byte records.
std::vector<uint8_t> ListFile(const std::vector<std::pair<std::string, uint32_t>>& records,
                              const std::string& magic = "LarkspurWorkbook.SchemeList",
                              uint32_t version = 1) {
  // Layout: the 27-byte magic, the version at byte 27, then 520-byte records from byte 31, each
  // with a name at its start and an ID 256 bytes in.
  FixtureBytes f(27 + 4 + 520 * records.size());
  f.text(0, magic);
  f.u32(27, version);
  for (size_t i = 0; i < records.size(); ++i) {
    f.text(31 + 520 * i, records[i].first);
    f.u32(31 + 520 * i + 256, records[i].second);
  }
  return f.bytes;
}

// Reads a list file back, checking the magic and that everything after the header is whole
// records. Each name is read up to its first NUL.
std::vector<std::pair<std::string, uint32_t>> ListRecords(const fs::path& path) {
  std::vector<std::pair<std::string, uint32_t>> out;
  const auto b = ReadFileBytes(path);
  EXPECT_GE(b.size(), 31u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 27), "LarkspurWorkbook.SchemeList");
  EXPECT_EQ((b.size() - 31) % 520, 0u);
  for (size_t at = 31; at + 520 <= b.size(); at += 520)
    out.emplace_back(std::string(reinterpret_cast<const char*>(&b[at])), Word(b, at + 256));
  return out;
}

struct Want {
  std::string display;
  uint8_t state;
  uint32_t id;  // kNew: re-ID'd
  uint32_t originalId = 0;
};

}  // namespace

TEST(ClassificationSchemeList, Reload) {
  struct Case {
    const char* what;
    std::vector<SchemeFile> user, shipped;
    std::vector<uint8_t> list;  // empty: no list file
    std::vector<Want> want;     // in list order
    std::vector<std::string> rewritten;
  };
  const Case cases[] = {
      {"the list file knows A: B is the copy",
       {{"A.lwq", 5000}, {"B.lwq", 5000}},
       {},
       ListFile({{"A.lwq", 5000}}),
       {{"A (*)", 0, 5000}, {"B (*)", 0, kNew, 5000}},
       {"B.lwq"}},
      {"the list file knows B: A is the copy",
       {{"A.lwq", 5000}, {"B.lwq", 5000}},
       {},
       ListFile({{"B.lwq", 5000}}),
       {{"A (*)", 0, kNew, 5000}, {"B (*)", 0, 5000}},
       {"A.lwq"}},
      {"no list file: the file loaded first is the copy",
       {{"B.lwq", 5000}, {"A.lwq", 5000}},
       {},
       {},
       {{"A (*)", 0, kNew, 5000}, {"B (*)", 0, 5000}},
       {"A.lwq"}},
      {"a list file with a wrong magic counts as none",
       {{"A.lwq", 5000}, {"B.lwq", 5000}},
       {},
       ListFile({{"A.lwq", 5000}}, "LarkspurWorkbook.SchemeLisT"),
       {{"A (*)", 0, kNew, 5000}, {"B (*)", 0, 5000}},
       {"A.lwq"}},
      {"IDs outside their folder's range",
       {{"Low.lwq", 42}},
       {{"High.lwq", 1500}, {"FHWA.lwq", 1}},
       {},
       {{"Low (*)", 2, 42}, {"FHWA", 0, 1}, {"High", 2, 1500}},
       {}},
      {"a user scheme named like a shipped one",
       {{"FHWA.lwq", 7000}},
       {{"FHWA.lwq", 1}, {"AustRoads.lwq", 2}},
       {},
       {{"FHWA (*)", 0, 7000}, {"AustRoads", 0, 2}},
       {}},
      {"a damaged copy is never rewritten",
       {{"A.lwq", 5000}, {"B.lwq", 5000, true}},
       {},
       {},
       {{"A (*)", 0, 5000}, {"B (*)", 1, 5000}},
       {}},
      {"files that end inside the record are not usable",
       {{"Cut.lwq", 5000, false, 27 + 500}},
       {{"Empty.lwq", 5, false, 1}},
       {},
       {{"Cut (*)", 2, 0}, {"Empty", 1, 0}},
       {}},
      {"shipped duplicates: the one the list file knows stays",
       {},
       {{"One.lwq", 5}, {"Two.lwq", 5}},
       ListFile({{"One.lwq", 5}}),
       {{"One", 0, 5}, {"Two", 3, 999, 5}},
       {"Two.lwq"}},
      {"shipped duplicates unknown: the later is kept",
       {},
       {{"One.lwq", 5}, {"Two.lwq", 5}},
       {},
       {{"One", 3, 999, 5}, {"Two", 0, 5}},
       {"One.lwq"}},
      {"a shipped file never takes a user scheme's ID away",
       {{"Mine.lwq", 6000}},
       {{"Other.lwq", 6000}},
       {},
       {{"Mine (*)", 0, 6000}, {"Other", 2, 6000}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path user = dir.path / "schemes", shipped = dir.path / "default";
    fs::create_directories(user);
    fs::create_directories(shipped);
    for (const auto& f : c.user) WriteScheme(user, f);
    for (const auto& f : c.shipped) WriteScheme(shipped, f);
    if (!c.list.empty()) WriteFileBytes(user / "list.lwr", c.list);
    // Takes snapshots before loading so that the rewritten files can be told from the untouched
    // ones.
    std::map<std::string, std::vector<uint8_t>> before;
    for (const auto& f : c.user) before["u/" + f.name] = ReadFileBytes(user / f.name);
    for (const auto& f : c.shipped) before["s/" + f.name] = ReadFileBytes(shipped / f.name);

    ClassificationSchemeList list;
    ASSERT_EQ(list.SetFolders(user.string(), shipped.string()), 0);
    ASSERT_EQ(list.GetCount(), static_cast<int>(c.want.size()));
    std::vector<std::pair<std::string, uint32_t>> wantList;
    for (int i = 0; i < list.GetCount(); ++i) {
      const auto& e = *list.GetItem(i);
      const auto& w = c.want[i];
      EXPECT_EQ(e.GetDisplayName(), w.display) << i;
      EXPECT_EQ(e.State, w.state) << w.display;
      // A replaced ID only has to be new and in the user range; its exact value is not fixed.
      if (w.id == kNew) {
        EXPECT_GE(e.Scheme.SchemeId, 1000u) << w.display;
        EXPECT_NE(e.Scheme.SchemeId, w.originalId) << w.display;
      } else {
        EXPECT_EQ(e.Scheme.SchemeId, w.id) << w.display;
      }
      if (w.originalId) {
        EXPECT_EQ(e.Scheme.OriginalId, w.originalId) << w.display;
      }
      // Usable entries have a matching checksum, are found by ID and by name, and appear in the
      // list file. Their file on disk carries their current ID, which proves re-ID'd copies were
      // rewritten.
      if (w.state == 0) {
        EXPECT_EQ(e.ComputedChecksum, e.Scheme.Checksum);
        EXPECT_EQ(list.FindById(e.Scheme.SchemeId), i);
        EXPECT_EQ(list.FindByName(e.GetName()), i);
        const std::string file = e.Scheme.FromDefault ? e.ShippedFileName : e.UserFileName;
        wantList.emplace_back(file, e.Scheme.SchemeId);
        // A re-ID'd scheme is rewritten with its new ID.
        const fs::path onDisk = (e.UserFileName.empty() ? shipped : user) / file;
        EXPECT_EQ(FileId(onDisk), e.Scheme.SchemeId) << w.display;
      } else {
        // Unusable entries are not found by name, and an ID lookup never leads to them.
        EXPECT_EQ(list.FindByName(e.GetName()), -1);
        EXPECT_NE(list.FindById(e.Scheme.SchemeId), i);
      }
      // Shipped duplicates that lose carry ID 999 in their file.
      if (w.state == 3) {
        EXPECT_EQ(FileId(shipped / e.ShippedFileName), 999u);
      }
    }
    // Only the files that were repaired changed on disk.
    for (const auto& [key, bytes] : before) {
      const std::string name = key.substr(2);
      const bool changed = ReadFileBytes((key[0] == 'u' ? user : shipped) / name) != bytes;
      const bool expected = std::find(c.rewritten.begin(), c.rewritten.end(), name) != c.rewritten.end();
      EXPECT_EQ(changed, expected) << key;
    }
    // The rewritten list holds exactly the usable entries, in list order, with file name and ID.
    EXPECT_EQ(ListRecords(user / "list.lwr"), wantList);
    // No ".old" file is left behind after the writes.
    for (const auto& e : fs::directory_iterator(user)) EXPECT_NE(e.path().extension(), ".old");
  }
}

TEST(ClassificationSchemeList, LookupsAndNames) {
  TempDir dir;
  const fs::path user = dir.path / "schemes", shipped = dir.path / "default";
  WriteScheme(user, {"  Padded  .lwq", 8000});
  WriteScheme(user, {"FHWA.lwq", 7000});
  WriteScheme(shipped, {"FHWA.lwq", 1});
  WriteScheme(shipped, {"AustRoads.lwq", 2});
  WriteFileBytes(user / "notes.txt", {1, 2, 3});
  fs::create_directories(user / "folder.lwq");

  ClassificationSchemeList list;
  list.SetFolders(user.string(), shipped.string());
  // Four scheme files make three entries: notes.txt and the folder named folder.lwq are skipped,
  // and the user's FHWA hides the shipped one.
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItem(0)->GetDisplayName(), "Padded (*)");
  EXPECT_EQ(list.GetItem(1)->UserFileName, "FHWA.lwq");
  EXPECT_EQ(list.GetItem(1)->ShippedFileName, "FHWA.lwq");
  EXPECT_EQ(list.GetItem(2)->GetDisplayName(), "AustRoads");
  EXPECT_EQ(list.GetItem(2)->Scheme.FromDefault, 1);
  EXPECT_EQ(list.GetItem(3), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr);

  EXPECT_EQ(list.FindByName("Padded"), 0);
  EXPECT_EQ(list.FindByName("FHWA"), 1);
  EXPECT_EQ(list.FindByFileName("FHWA.lwq"), 1);
  EXPECT_EQ(list.FindByFileName("AustRoads.lwq"), -1);  // shipped only: not a user file
  EXPECT_EQ(list.FindById(2), 2);
  EXPECT_EQ(list.FindOtherById(2, 2), -1);
  EXPECT_EQ(list.FindScheme(&list.GetItem(1)->Scheme), 1);
  // A null scheme gives −2, not the −1 of a failed lookup.
  EXPECT_EQ(list.FindScheme(nullptr), -2);
  EXPECT_EQ(list.FindById(1), -1);  // the shipped FHWA is hidden by the user's file

  // Saving reloads and reports the write; a name that leaves the folder is refused.
  ClassificationScheme mine;
  mine.SchemeId = 9000;
  // SaveScheme reloads the list, so the new file can be found right away.
  EXPECT_EQ(list.SaveScheme("Mine.lwq", mine), 0);
  EXPECT_GE(list.FindByFileName("Mine.lwq"), 0);
  EXPECT_EQ(list.SaveScheme("../Escape.lwq", mine), -2);
  EXPECT_FALSE(fs::exists(dir.path / "Escape.lwq"));
  // A missing user folder also refuses the save with −2.
  list.SetFolders((dir.path / "missing").string(), shipped.string());
  EXPECT_EQ(list.SaveScheme("Mine.lwq", mine), -2);
  list.SetFolders(user.string(), shipped.string());

  // Deleting a user scheme brings the shipped one of the same name back.
  EXPECT_EQ(list.DeleteScheme(list.FindByName("AustRoads")), 1);
  EXPECT_EQ(list.DeleteScheme(99), 1);
  EXPECT_EQ(list.DeleteScheme(list.FindByFileName("FHWA.lwq")), 0);
  EXPECT_FALSE(fs::exists(user / "FHWA.lwq"));
  const int fhwa = list.FindByName("FHWA");
  ASSERT_GE(fhwa, 0);
  EXPECT_EQ(list.GetItem(fhwa)->GetDisplayName(), "FHWA");
  EXPECT_EQ(list.GetItem(fhwa)->Scheme.SchemeId, 1u);

  EXPECT_EQ(list.Clear(), 0);
  EXPECT_EQ(list.GetCount(), 0);
}

TEST(ClassificationSchemeList, ListFile) {
  TempDir dir;
  const fs::path path = dir.path / "list.lwr";
  ClassificationSchemeFileList f;
  // Without a path, Load and Save give 1; with a path to no file, Load gives −1.
  EXPECT_EQ(f.Load(), 1);
  EXPECT_EQ(f.Save(), 1);
  f.SetPath(path.string());
  EXPECT_EQ(f.Load(), -1);

  struct {
    std::vector<uint8_t> bytes;
    int want;
    size_t records;
  } cases[] = {
      {ListFile({{"A.lwq", 1}, {"B.lwq", 2}}), 0, 2},
      {ListFile({}, "LarkspurWorkbook.Scheme"), 2, 0},
      {ListFile({{"A.lwq", 1}}, "LarkspurWorkbook.SchemeList", 2), 3, 0},
      {std::vector<uint8_t>(10, 'L'), 2, 0},
  };
  for (auto& c : cases) {
    WriteFileBytes(path, c.bytes);
    // A stale record goes in before each Load, and the record counts show Load replaces it even
    // when the load fails (2 for a bad magic or short file, 3 for version 2).
    f.Add("stale.lwq", 1, 1);
    EXPECT_EQ(f.Load(), c.want);
    EXPECT_EQ(f.Records().size(), c.records);
  }
  // A partial last record is ignored.
  auto partial = ListFile({{"A.lwq", 1}, {"B.lwq", 2}});
  // One byte short, the second record is incomplete, so only A stays.
  partial.resize(partial.size() - 1);
  WriteFileBytes(path, partial);
  EXPECT_EQ(f.Load(), 0);
  EXPECT_EQ(f.Records().size(), 1u);
  // Contains needs both the name and the ID to match.
  EXPECT_EQ(f.Contains("A.lwq", 1), 1);
  EXPECT_EQ(f.Contains("A.lwq", 2), 0);
  EXPECT_EQ(f.Contains("B.lwq", 2), 0);

  // Written records match the hand-built file; long names are cut to 255 characters.
  f.Clear();
  f.Add("A.lwq", 1, 0);
  // The 300-character name is cut to 255 so it fits the 256-byte field. The third argument lands
  // 260 bytes into the record.
  f.Add(std::string(300, 'n'), 0x01020304, 0xAABBCCDD);
  ASSERT_EQ(f.Save(), 0);
  auto want = ListFile({{"A.lwq", 1}, {std::string(255, 'n'), 0x01020304}});
  FixtureBytes w(0);
  w.bytes = want;
  w.u32(31 + 520 + 260, 0xAABBCCDD);
  EXPECT_EQ(ReadFileBytes(path), w.bytes);

  // A list file that cannot be written keeps the previous one.
  ClassificationSchemeFileList g;
  g.SetPath((dir.path / "nofolder" / "list.lwr").string());
  EXPECT_EQ(g.Save(), -1);
  f.Clear();
  f.Add("Other.lwq", 5, 5);
  // The rename failure makes Save give −1 and leaves the earlier file byte for byte. The flag is
  // reset at once so later saves are not affected.
  lwb::platform::FailAtomicRenamesForTesting(true);
  const int failed = f.Save();
  lwb::platform::FailAtomicRenamesForTesting(false);
  EXPECT_EQ(failed, -1);
  EXPECT_EQ(ReadFileBytes(path), w.bytes);
}

TEST(ClassificationSchemeList, InstallationFolders) {
  // The user's schemes live under the data home, the shipped ones beside the program.
  TempDir dir;
  // The process environment is pointed at the temporary folder so that AppFolders puts the user
  // folders there.
  setenv("XDG_DATA_HOME", (dir.path / "data").c_str(), 1);
  setenv("HOME", dir.path.c_str(), 1);
  const fs::path program = dir.path / "program";
  WriteScheme(program / "default", {"FHWA.lwq", 1});
  lwb::platform::AppFolders folders(false, program);
  ASSERT_TRUE(folders.EnsureUserFolders());
  WriteScheme(folders.Schemes(), {"Mine.lwq", 4000});

  ClassificationSchemeList list;
  ASSERT_EQ(list.SetFolders(folders), 0);
  EXPECT_EQ(list.SchemesFolder(), folders.Schemes().string());
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItem(0)->GetDisplayName(), "Mine (*)");
  EXPECT_EQ(list.GetItem(1)->GetDisplayName(), "FHWA");
  // The list file in the user schemes folder records both the user scheme and the shipped one.
  EXPECT_EQ(ListRecords(folders.Schemes() / "list.lwr"),
            (std::vector<std::pair<std::string, uint32_t>>{{"Mine.lwq", 4000}, {"FHWA.lwq", 1}}));
}

// Whatever the reader refuses in one scheme file (text, a later version, a file that ends early, the
// magic alone) skips that file only: it becomes an unusable entry, every other scheme stays usable,
// and the file is named with its reason.
TEST(ClassificationSchemeList, UnreadableFilesAreSkippedAndNamed) {
  const std::string text = "Scheme notes: check axle spacing\n";
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // A zeroed file of header plus record with the scheme magic. Version byte 2 makes it newer; a
  // copy cut at 27 + 500 bytes with version 1 ends inside the record.
  std::vector<uint8_t> newer = FixtureBytes(27 + 4 + 1136).bytes;
  std::copy_n("LarkspurWorkbook.Scheme", 23, newer.begin());
  std::vector<uint8_t> truncated(newer.begin(), newer.begin() + 27 + 500);
  truncated[23] = 1;  // a version this program reads, ending inside the record
  newer[23] = 2;
  const Case cases[] = {
      {"text", std::vector<uint8_t>(text.begin(), text.end()), "not a scheme file"},
      {"newer version", newer, "newer than software supports"},
      {"truncated", truncated, "ends early"},
      {"magic only", std::vector<uint8_t>(newer.begin(), newer.begin() + 23), "ends early"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path user = dir.path / "schemes", shipped = dir.path / "default";
    WriteScheme(user, {"Mine.lwq", 5000});
    WriteScheme(shipped, {"FHWA.lwq", 1});
    WriteFileBytes(user / "notes.lwq", c.bytes);

    ClassificationSchemeList list;
    // Loading must not throw for any of the bad files.
    ASSERT_NO_THROW(list.SetFolders(user.string(), shipped.string()));
    EXPECT_GE(list.FindByName("Mine"), 0);
    EXPECT_GE(list.FindByName("FHWA"), 0);
    EXPECT_EQ(list.FindByName("notes"), -1);
    ASSERT_EQ(list.SkippedFiles().size(), 1u);
    EXPECT_EQ(list.SkippedFiles()[0].Path, (user / "notes.lwq").string());
    EXPECT_NE(list.SkippedFiles()[0].Reason.find(c.reason), std::string::npos) << list.SkippedFiles()[0].Reason;
    EXPECT_EQ(ReadFileBytes(user / "notes.lwq"), c.bytes);  // never rewritten
    // Mended, the file is read again and no longer named.
    fs::remove(user / "notes.lwq");
    // Reload reads the same folders again; with the file gone, nothing is skipped.
    list.Reload();
    EXPECT_TRUE(list.SkippedFiles().empty());
  }
}
