/*
 * Checks the classification scheme's file format and in-memory behaviour against one scheme made
 * two ways: through its own interface in BuildScheme, and byte by byte from the file layout in
 * FixtureFile. The round-trip test saves the built scheme, demands exactly the fixture bytes, then
 * loads them back and compares every part. DamagedFiles feeds truncated or relinked copies of the
 * fixture to the loader and checks the return code, the surviving rule count and whether the
 * record was kept. The remaining tests cover what the checksum includes and how it wraps, copies
 * and moves, the Compare return codes, ID and class bounds, and how saving replaces an existing
 * file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "SchemeTestSupport.h"
#include "study/ClassificationScheme.h"

namespace fs = std::filesystem;
using lwb::ClassificationScheme;
using lwb::RULE_DATA;
using lwb::platform::ByteReader;
using lwb::platform::ByteWriter;
using lwb::test::FixtureBytes;
using lwb::test::ReadFileBytes;
using lwb::test::TempDir;
using lwb::test::WriteFileBytes;

namespace {

// Byte positions in the scheme file of the fixture below, from the file layout: magic 23, version 4,
// record 1136, three classes of 356, three table rows of 12, then the rule nodes of 88.
constexpr size_t kRec = 27;
// 27 + 1136 = 1163, where the first 356-byte class record starts.
constexpr size_t kClasses = kRec + 1136;
// 1163 + 3 * 356 = 2231, where the 12-byte class table rows start.
constexpr size_t kTable = kClasses + 3 * 356;
// 2231 + 3 * 12 = 2267, where the first rule node starts.
constexpr size_t kRules = kTable + 3 * 12;
constexpr size_t kNode = 88;

// The scheme of the fixture built through the scheme's own interface.
//   R1 (axles 2..2, continue)
//     R1a (axle spacing 1 in 0..400, class 1)
//     R1b (else, class 2)
//   R2 (always, class 3, inverted)
ClassificationScheme BuildScheme() {
  ClassificationScheme s;
  s.Reserved0[0] = 0x5A;
  s.MaxAxleSpacing = 1200;
  s.GroupAxleSpacing = 183;
  // The class count is the single byte at record offset 72; the loops below index three classes
  // and three table rows.
  s.SetClassCount(3);
  // FromDefault is written to the file but left out of the checksum, as
  // ChecksumCoversWhatTheFileMeans shows.
  s.FromDefault = 1;
  s.Reserved84 = 7;
  auto& u = s.Unclassified;
  u.Method = lwb::kUnclassifiedRecluster;
  u.ReclusterTests = 0x05;
  u.ReclusterAxles = 5;
  u.ReclusterGroups = 3;
  u.ReclusterLength = 2000;
  u.Otherwise = 2;
  u.UseAllAxles = 1;
  u.AfterRecluster = 3;
  u.AlwaysClass = 1;
  u.AlwaysCount = 2;
  u.DivideAxles = 2.5f;
  u.DivideClass = 2;
  u.DivideCarry = 1;
  u.TableTestAxles = 1;
  u.TableTestLength = 1;
  // Set explicitly because a default-constructed scheme draws a fresh ID, and the fixture needs a
  // fixed one.
  s.SchemeId = 123456;
  s.CopiedFromId = 2000;
  s.OriginalId = 3000;
  s.HeaderTime = 45000.5;
  s.UnclassifiedTime = 45001.25;
  s.RulesTime = 45002.0;
  s.ClassesTime = 45003.75;
  const char* names[] = {"Cars", "Buses", "Trucks"};
  for (int i = 0; i < 3; ++i) {
    s.Classes[i].SetDescription(names[i]);
    s.Classes[i].Truck = i > 0;
  }
  // Row fields in order: Share, MinAxles, MaxAxles, Reserved3, MinLength, MaxLength; in the file
  // Reserved3 is byte 3 of the row, and the two lengths are words at +4 and +8.
  s.ClassTable[0] = {50, 2, 2, 0, 0, 600};
  // Share 0xFF with all limits zero is the form an empty row takes, as the version 0 case in
  // DamagedFiles expects.
  s.ClassTable[1] = {0xFF, 0, 0, 0, 0, 0};
  s.ClassTable[2] = {0, 3, 9, 0, 700, 2500};

  RULE_DATA v;
  v.TestType = lwb::kTestNumAxles;
  v.Minimum = v.Maximum = 2;
  v.ResultType = lwb::kResultContinueTesting;
  // AddRule takes the values, the parent (null for top level) and the previous sibling (null for
  // first child), and returns the stored node that later calls link to.
  RULE_DATA* r1 = s.AddRule(v, nullptr, nullptr);
  // Reset between rules so no field of the previous rule carries over into the next.
  v = RULE_DATA{};
  v.TestType = lwb::kTestAxleSpacing;
  v.Target = 1;
  v.Maximum = 400;
  v.ResultValue = 1;
  RULE_DATA* r1a = s.AddRule(v, r1, nullptr);
  v = RULE_DATA{};
  v.ElseFlag = 1;
  v.TestType = lwb::kTestAlways;
  v.ResultValue = 2;
  s.AddRule(v, r1, r1a);
  v = RULE_DATA{};
  v.Invert = 1;
  v.TestType = lwb::kTestAlways;
  v.ResultValue = 3;
  // A reserved word with a recognisable value, read back after loading to show reserved rule words
  // round-trip.
  v.Reserved0 = 0xDEAD;
  s.AddRule(v, nullptr, r1);
  return s;
}

// The same scheme as a file, written from the file layout by hand.
std::vector<uint8_t> FixtureFile() {
  // Four rule nodes plus a fifth that is never written and so stays all zero as the tree
  // terminator.
  FixtureBytes f(kRules + 5 * kNode);
  f.text(0, "LarkspurWorkbook.Scheme");
  // Version 1 follows the 23 bytes of header text.
  f.u32(23, 1);
  f.u8(kRec + 0, 0x5A);
  f.u32(kRec + 64, 1200);
  f.u32(kRec + 68, 183);
  f.u8(kRec + 72, 3);
  f.u8(kRec + 80, 1);
  f.u32(kRec + 84, 7);
  // Method is stored as 1, the file value that kUnclassifiedRecluster must produce for the bytes
  // to match.
  f.u8(kRec + 92, 1);
  f.u8(kRec + 96, 0x05);
  f.u8(kRec + 97, 5);
  f.u8(kRec + 98, 3);
  f.u32(kRec + 100, 2000);
  f.u8(kRec + 104, 2);
  f.u8(kRec + 169, 1);
  f.u8(kRec + 171, 3);
  f.u8(kRec + 204, 1);
  f.u8(kRec + 205, 2);
  f.f32(kRec + 208, 2.5f);
  f.u8(kRec + 212, 2);
  f.u8(kRec + 213, 1);
  f.u8(kRec + 216, 1);
  f.u8(kRec + 217, 1);
  // This word, and the ones at +1128 and +1132, hold 1 although BuildScheme sets no field for
  // them; saving must write them itself for the comparison to pass.
  f.u32(kRec + 220, 1);
  f.u32(kRec + 1080, 123456);
  f.u32(kRec + 1084, 2000);
  f.u32(kRec + 1088, 3000);
  f.f64(kRec + 1096, 45000.5);
  f.f64(kRec + 1104, 45001.25);
  f.f64(kRec + 1112, 45002.0);
  f.f64(kRec + 1120, 45003.75);
  f.u32(kRec + 1128, 1);
  f.u32(kRec + 1132, 1);
  const char* names[] = {"Cars", "Buses", "Trucks"};
  for (int i = 0; i < 3; ++i) {
    // Each class record starts with its description text, and its Truck flag is the byte at +256.
    f.text(kClasses + i * 356, names[i]);
    f.u8(kClasses + i * 356 + 256, i > 0);
  }
  // Rows list Share, MinAxles, MaxAxles, MinLength, MaxLength; the reserved byte at +3 stays zero.
  const uint32_t rows[3][5] = {{50, 2, 2, 0, 600}, {0xFF, 0, 0, 0, 0}, {0, 3, 9, 700, 2500}};
  for (int i = 0; i < 3; ++i) {
    const size_t at = kTable + i * 12;
    f.u8(at, rows[i][0]);
    f.u8(at + 1, rows[i][1]);
    f.u8(at + 2, rows[i][2]);
    f.u32(at + 4, rows[i][3]);
    f.u32(at + 8, rows[i][4]);
  }
  // Nodes in pre-order: R1, R1a, R1b, R2; links as parent, first child, previous, next.
  size_t n = kRules;
  // R1: TestType 0 at +12, Minimum and Maximum 2 at +20/+24, ResultType 2 at +28; its link flags
  // are first child (+76) and next (+84), with no parent flag because it is top level.
  f.u32(n + 12, 0), f.u32(n + 20, 2), f.u32(n + 24, 2), f.u32(n + 28, 2);
  f.u32(n + 76, 1), f.u32(n + 84, 1);
  n += kNode;
  // R1a: TestType 2, Target 1 at +16, Maximum 400; ResultValue at +32 is class 1; it has a parent
  // and a next sibling.
  f.u32(n + 12, 2), f.u32(n + 16, 1), f.u32(n + 24, 400), f.u32(n + 32, 1);
  f.u32(n + 72, 1), f.u32(n + 84, 1);
  n += kNode;
  // R1b: ElseFlag at +9, TestType 7 and class 2; it has a parent and a previous sibling.
  f.u8(n + 9, 1), f.u32(n + 12, 7), f.u32(n + 32, 2);
  f.u32(n + 72, 1), f.u32(n + 80, 1);
  n += kNode;
  // R2: reserved word at +0 and Invert at +8; only a previous sibling flag, since it is the last
  // node.
  f.u32(n + 0, 0xDEAD), f.u8(n + 8, 1), f.u32(n + 12, 7), f.u32(n + 32, 3);
  f.u32(n + 80, 1);
  // The last node is the all-zero terminator; the checksum goes in last.
  f.u32(kRec + 88, static_cast<uint32_t>(lwb::test::FileChecksum(f.bytes, 3)));
  return f.bytes;
}

}  // namespace

TEST(ClassificationScheme, FileMatchesFixtureAndRoundTrips) {
  TempDir dir;
  const std::string path = (dir.path / "Test.lwq").string();
  ClassificationScheme built = BuildScheme();
  // The root's Reserved40 byte below is likewise set, yet the expected bytes at that spot stay
  // zero.
  built.Classes[1].Reserved[3] = 9;  // reserved tails are cleared by saving
  built.GetRootRule()->Reserved40[0] = 1;
  ASSERT_EQ(ClassificationScheme::SaveToFile(built, path), 0);
  const std::vector<uint8_t> fixture = FixtureFile();
  const std::vector<uint8_t> file = ReadFileBytes(path);
  ASSERT_EQ(file.size(), fixture.size());
  for (size_t i = 0; i < file.size(); ++i) ASSERT_EQ(file[i], fixture[i]) << "byte " << i;
  // Saving stores the checksum it wrote back into the saved scheme.
  EXPECT_EQ(built.Checksum, lwb::test::FileChecksum(fixture, 3));
  // A first save to a new path leaves no backup file behind.
  EXPECT_FALSE(fs::exists(dir.path / "Test.old"));

  ClassificationScheme loaded;
  ASSERT_EQ(loaded.LoadFromFile(path), 0);
  EXPECT_EQ(ClassificationScheme::ComputeChecksum(loaded), loaded.Checksum);
  EXPECT_EQ(loaded.SchemeId, 123456u);
  EXPECT_EQ(loaded.RulesTime, 45002.0);
  EXPECT_EQ(loaded.Classes[2].GetDescription(), "Trucks");
  EXPECT_EQ(loaded.ClassTable[2].MaxLength, 2500u);
  EXPECT_EQ(loaded.Unclassified.DivideAxles, 2.5f);
  EXPECT_EQ(loaded.RuleCount(), 4u);
  const RULE_DATA* r1 = loaded.GetRootRule();
  ASSERT_NE(r1, nullptr);
  ASSERT_NE(r1->FirstChild, nullptr);
  // The flag-based links in the file become real pointers again, including parent and
  // previous-sibling back links.
  EXPECT_EQ(r1->FirstChild->NextSibling->ElseFlag, 1);
  EXPECT_EQ(r1->FirstChild->NextSibling->Parent, r1);
  EXPECT_EQ(r1->NextSibling->Reserved0, 0xDEADu);
  EXPECT_EQ(r1->NextSibling->PrevSibling, r1);
  EXPECT_EQ(loaded.CompareRules(&built), 0);
  EXPECT_EQ(loaded.CompareHeader(&built), 0);
  EXPECT_EQ(loaded.CompareUnclassified(&built), 0);
  EXPECT_EQ(loaded.CompareClasses(&built), 0);

  // Written again, the body is the same bytes; without the magic the file reads the same.
  ByteWriter again;
  // WriteToHandle writes from the version word on, without the 23 header bytes, so its output
  // equals the fixture minus those bytes.
  ASSERT_EQ(ClassificationScheme::WriteToHandle(loaded, again), 0);
  EXPECT_TRUE(std::equal(again.data().begin(), again.data().end(), fixture.begin() + 23, fixture.end()));
  WriteFileBytes(path, std::vector<uint8_t>(fixture.begin() + 23, fixture.end()));
  ClassificationScheme bare;
  ASSERT_EQ(bare.LoadFromFile(path), 0);
  EXPECT_EQ(bare.CompareRules(&built), 0);
  // -2 means the file could not be opened.
  EXPECT_EQ(bare.LoadFromFile((dir.path / "missing.lwq").string()), -2);
  EXPECT_EQ(bare.RuleCount(), 4u);  // a file that cannot be opened leaves the scheme as it was
}

TEST(ClassificationScheme, DamagedFiles) {
  const std::vector<uint8_t> good = FixtureFile();
  // A prefix of the fixture ending before byte end.
  auto cut = [&](size_t end) { return std::vector<uint8_t>(good.begin(), good.begin() + end); };
  // A copy of the fixture with one 32-bit word overwritten, used to corrupt version and link
  // flags.
  auto with = [&](size_t at, uint32_t v) {
    FixtureBytes f(0);
    f.bytes = good;
    f.u32(at, v);
    return f.bytes;
  };
  auto cutAt = [](std::vector<uint8_t> b, size_t end) {
    b.resize(end);
    return b;
  };
  // Appends an all-zero node so a cut file still ends with a terminator.
  auto terminated = [](std::vector<uint8_t> b) {
    b.insert(b.end(), kNode, 0);
    return b;
  };
  const size_t r1 = kRules, r1a = r1 + kNode, r1b = r1a + kNode, r2 = r1b + kNode;
  std::vector<uint8_t> v0 = with(23, 0);  // version 0: no class table
  // Version 0 files have no class table, so its 36 bytes are removed and the rules follow the
  // classes directly.
  v0.erase(v0.begin() + kTable, v0.begin() + kRules);
  // A sentinel result for a load that throws SchemeVersionError instead of returning.
  constexpr int kThrows = 100;
  // Each case gives the LoadFromFile result expected and the RuleCount afterwards. Negative codes
  // mark a cut in the version, record, classes or table, numbered -3 to -6 in that order, and
  // leave the scheme empty. Positive codes mark a broken tree; the rules linked before the break
  // are kept, e.g. cut(r1a) keeps only R1 and returns 10 because R1 claims a child.
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    int want;
    size_t rules;
  } cases[] = {
      {"no magic", std::vector<uint8_t>(good.begin() + 23, good.end()), 0, 4},
      {"version 0", v0, 0, 4},
      {"negative version reads as version 1", with(23, 0xFFFFFFFF), 0, 4},
      {"newer version", with(23, 2), kThrows, 0},
      {"inside the version", cut(25), -3, 0},
      {"inside the record", cut(kRec + 500), -4, 0},
      {"inside the classes", cut(kClasses + 400), -5, 0},
      {"inside the class table", cut(kTable + 20), -6, 0},
      {"no terminator", cut(r2 + kNode), 0, 4},
      {"root only: claims a child", cut(r1a), 10, 1},
      {"ends below a pending sibling", cut(r1b), 6, 2},
      {"ends with a top-level sibling pending", cut(r2), 11, 3},
      {"root with a previous sibling", with(r1 + 80, 1), 3, 1},
      {"first child with a previous sibling", with(r1a + 80, 1), 2, 2},
      {"node with nowhere to go", with(r1 + 84, 0), 1, 3},
      {"inner node claims a child", terminated(cutAt(with(r1b + 76, 1), r2)), 5, 3},
      {"top node claims a child", with(r2 + 76, 1), 10, 4},
  };
  TempDir dir;
  const std::string path = (dir.path / "Damaged.lwq").string();
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(path, c.file);
    // Every load starts from a full scheme, so the checks show whether loading replaced, kept or
    // cleared its contents.
    ClassificationScheme s = BuildScheme();
    int result;
    try {
      result = s.LoadFromFile(path);
    } catch (const lwb::SchemeVersionError& e) {
      EXPECT_STREQ(e.what(), "Scheme version newer than software supports!");
      result = kThrows;
    }
    EXPECT_EQ(result, c.want);
    EXPECT_EQ(s.RuleCount(), c.rules);
    if (c.want < 0 || c.want == kThrows) {
      // The scheme is left empty.
      EXPECT_EQ(s.ClassCount, 0);
      EXPECT_TRUE(s.Classes.empty() && s.ClassTable.empty());
      EXPECT_EQ(s.SchemeId, 0u);
    } else {
      // Whatever the tree, the record and the classes were read.
      EXPECT_EQ(s.SchemeId, 123456u);
      EXPECT_EQ(s.Classes.at(2).GetDescription(), "Trucks");
    }
    // Only the version 0 case's file equals v0.
    if (c.file == v0) {
      // Every row of the missing class table reads as an empty row.
      ASSERT_EQ(s.ClassTable.size(), 3u);
      for (const auto& row : s.ClassTable) {
        EXPECT_EQ(row.Share, 0xFF);
        EXPECT_EQ(row.MinAxles + row.MaxAxles + row.MinLength + row.MaxLength, 0u);
      }
    }
  }
}

TEST(ClassificationScheme, WithoutRulesOrClasses) {
  ClassificationScheme s;
  s.MaxAxleSpacing = 900;
  ByteWriter w;
  ASSERT_EQ(ClassificationScheme::WriteToHandle(s, w), 0);
  // Version word plus the 1136-byte record.
  EXPECT_EQ(w.size(), 4u + 1136u);  // no classes, no nodes, no terminator
  ClassificationScheme back;
  ByteReader r(w.data());
  EXPECT_EQ(back.ReadFromHandle(r), 0);
  EXPECT_FALSE(back.HasRules());
  EXPECT_EQ(back.MaxAxleSpacing, 900u);
  // The constructor-drawn ID survives the round trip.
  EXPECT_EQ(back.SchemeId, s.SchemeId);
}

TEST(ClassificationScheme, ChecksumCoversWhatTheFileMeans) {
  const ClassificationScheme base = BuildScheme();
  const int32_t sum = ClassificationScheme::ComputeChecksum(base);
  EXPECT_EQ(sum, lwb::test::FileChecksum(FixtureFile(), 3));

  // Every change here touches only something the checksum leaves out: two of the times,
  // FromDefault, the stored checksum, two unclassified reserved ranges and a rule's Working word.
  ClassificationScheme same = base;
  same.HeaderTime = same.RulesTime = 1.0;
  same.FromDefault = 0;
  same.Checksum = 99;
  same.Unclassified.Reserved93[0] = 1;
  same.Unclassified.Reserved206[1] = 1;
  same.GetRootRule()->Working = 77;
  EXPECT_EQ(ClassificationScheme::ComputeChecksum(same), sum);

  // Each change touches a part the checksum covers, so each must move the sum.
  struct {
    const char* what;
    void (*change)(ClassificationScheme&);
  } changes[] = {
      {"reserved head", [](ClassificationScheme& s) { s.Reserved0[63] = 1; }},
      {"scheme ID", [](ClassificationScheme& s) { s.SchemeId++; }},
      {"re-cluster piece", [](ClassificationScheme& s) { s.Unclassified.Reserved172[0] = 1; }},
      {"divide piece", [](ClassificationScheme& s) { s.Unclassified.Reserved214[0] = 1; }},
      {"class table", [](ClassificationScheme& s) { s.ClassTable[1].Reserved3 = 1; }},
      {"class", [](ClassificationScheme& s) { s.Classes[0].Truck = 1; }},
      {"rule", [](ClassificationScheme& s) { s.GetRootRule()->NextSibling->Target = 4; }},
  };
  for (const auto& c : changes) {
    ClassificationScheme s = base;
    c.change(s);
    EXPECT_NE(ClassificationScheme::ComputeChecksum(s), sum) << c.what;
  }

  // A sum beyond 2^31 wraps as the stored signed word does.
  ClassificationScheme big = base;
  RULE_DATA full;
  std::memset(full.Reserved40, 0xFF, sizeof full.Reserved40);
  full.Reserved0 = full.Reserved4 = full.TestType = full.Target = full.Minimum = full.Maximum = 0xFFFFFFFF;
  full.Invert = full.ElseFlag = full.Reserved10[0] = full.Reserved10[1] = 0xFF;
  full.ResultType = 0xFFFFFFFF;
  full.ResultValue = -1;
  RULE_DATA* last = big.GetRootRule()->NextSibling;
  // 250000 top-level nodes with nearly every byte 0xFF push the total past 2^31.
  for (int i = 0; i < 250000; ++i) last = big.AddRule(full, nullptr, last);
  ByteWriter w;
  ClassificationScheme::WriteToHandle(big, w);
  // The body is put after 23 leading bytes so its offsets match those of a saved file.
  std::vector<uint8_t> file(23 + w.size(), 'M');
  std::copy(w.data().begin(), w.data().end(), file.begin() + 23);
  const int32_t wrapped = lwb::test::FileChecksum(file, 3);
  EXPECT_LT(wrapped, 0);
  // WriteToHandle stores the wrapped sum in Checksum, just as SaveToFile did for built.
  EXPECT_EQ(big.Checksum, wrapped);
  EXPECT_EQ(ClassificationScheme::ComputeChecksum(big), wrapped);
}

TEST(ClassificationScheme, CopiesAndComparisons) {
  const ClassificationScheme base = BuildScheme();
  auto clone = base.Clone();
  EXPECT_EQ(clone->SchemeId, base.SchemeId);
  EXPECT_EQ(clone->CompareRules(&base), 0);
  EXPECT_EQ(clone->CompareHeader(&base), 0);
  EXPECT_EQ(clone->CompareUnclassified(&base), 0);
  EXPECT_EQ(clone->CompareClasses(&base), 0);
  // Clone copies the rule tree into new nodes, and their parent links point into the clone rather
  // than the original.
  EXPECT_NE(clone->GetRootRule(), base.GetRootRule());
  EXPECT_EQ(clone->GetRootRule()->FirstChild->NextSibling->Parent, clone->GetRootRule());
  // Each Compare method returns -1 when given no scheme.
  EXPECT_EQ(base.CompareRules(nullptr), -1);
  EXPECT_EQ(base.CompareHeader(nullptr), -1);
  EXPECT_EQ(base.CompareUnclassified(nullptr), -1);
  EXPECT_EQ(base.CompareClasses(nullptr), -1);

  ClassificationScheme working = base;
  working.GetRootRule()->Working = 5;
  ClassificationScheme assigned;
  // FreeParts empties the target before Assign fills it.
  assigned.FreeParts();
  assigned.Assign(working);
  EXPECT_EQ(assigned.GetRootRule()->Working, 0u);  // copies clear the working word
  EXPECT_EQ(assigned.CompareRules(&working), 0);

  // A moved-from scheme keeps no root into the tree it gave away, also once the new owner is gone.
  ClassificationScheme source = base;
  // Move construction takes the tree; the source must not keep a root that would dangle once owner
  // is destroyed.
  auto owner = std::make_unique<ClassificationScheme>(std::move(source));
  EXPECT_EQ(owner->CompareRules(&base), 0);
  EXPECT_FALSE(source.HasRules());
  source = base;
  *owner = std::move(source);
  // Destroying the new owner frees the nodes that were moved in; source must still report no rules
  // afterwards.
  owner.reset();
  EXPECT_FALSE(source.HasRules());
  ByteWriter afterMove;
  ClassificationScheme::WriteToHandle(source, afterMove);
  // The three classes and table rows stay with the moved-from scheme; only the rules go: 4 + 1136
  // + 3 * 368 = 2244 bytes.
  EXPECT_EQ(afterMove.size(), 4u + 1136u + 3 * (356u + 12u));  // no rule node, no terminator

  // CompareHeader reports the first header field that differs: 1 MaxAxleSpacing, 2
  // GroupAxleSpacing, 3 class count, 4 Reserved84; Reserved73 is not compared.
  struct {
    void (*change)(ClassificationScheme&);
    int header;
  } headers[] = {
      {[](ClassificationScheme& s) { s.MaxAxleSpacing++; }, 1},
      {[](ClassificationScheme& s) { s.GroupAxleSpacing++; }, 2},
      {[](ClassificationScheme& s) { s.SetClassCount(4); }, 3},
      {[](ClassificationScheme& s) { s.Reserved84++; }, 4},
      {[](ClassificationScheme& s) { s.Reserved73[0]++; }, 0},
  };
  for (const auto& h : headers) {
    ClassificationScheme s = base;
    h.change(s);
    EXPECT_EQ(s.CompareHeader(&base), h.header);
  }

  ClassificationScheme u = base;
  u.Unclassified.Reserved93[1] = 4;  // outside the compared pieces
  EXPECT_EQ(u.CompareUnclassified(&base), 0);
  u.Unclassified.AlwaysCount = 9;
  EXPECT_NE(u.CompareUnclassified(&base), 0);
  u = base;
  // The class table counts as part of the unclassified settings for CompareUnclassified.
  u.ClassTable[2].MaxLength = 1;
  EXPECT_NE(u.CompareUnclassified(&base), 0);
  u = base;
  u.SetClassCount(2);
  // A different class count gives -2 from both CompareUnclassified and CompareClasses.
  EXPECT_EQ(u.CompareUnclassified(&base), -2);
  EXPECT_EQ(u.CompareClasses(&base), -2);
  u = base;
  u.Classes[1].SetDescription("Coaches");
  EXPECT_NE(u.CompareClasses(&base), 0);
  // Descriptions matter only to CompareClasses.
  EXPECT_EQ(u.CompareUnclassified(&base), 0);

  // Same nodes in the same order but another shape, one node more, one value changed.
  ClassificationScheme flat = base;
  flat.FreeParts();
  flat.SetClassCount(3);
  RULE_DATA* last = nullptr;
  for (const RULE_DATA* r = base.GetRootRule(); r; r = r->NextPreOrder())
    last = flat.AddRule(*r, nullptr, last);
  EXPECT_EQ(flat.RuleCount(), 4u);
  // CompareRules compares the tree's shape, not only the sequence of values, and returns 1 on any
  // difference.
  EXPECT_EQ(flat.CompareRules(&base), 1);
  ClassificationScheme more = base;
  more.AddRule(RULE_DATA{}, more.GetRootRule()->NextSibling, nullptr);
  EXPECT_EQ(more.CompareRules(&base), 1);
  // An extra node is caught from either side.
  EXPECT_EQ(base.CompareRules(&more), 1);
  ClassificationScheme changed = base;
  changed.GetRootRule()->FirstChild->Maximum = 401;
  EXPECT_EQ(changed.CompareRules(&base), 1);
}

TEST(ClassificationScheme, IdsAndCheckedClasses) {
  // New IDs are never below 1000, and two default-constructed schemes get different ones.
  for (int i = 0; i < 1000; ++i) EXPECT_GE(ClassificationScheme::NewSchemeId(), 1000u);
  ClassificationScheme a, b;
  EXPECT_NE(a.SchemeId, b.SchemeId);

  ClassificationScheme s = BuildScheme();
  // With three classes CheckedClass keeps 0 to 3 and turns anything larger into 0.
  EXPECT_EQ(s.CheckedClass(0), 0);
  EXPECT_EQ(s.CheckedClass(3), 3);
  EXPECT_EQ(s.CheckedClass(4), 0);
  EXPECT_EQ(s.GetClass(4), nullptr);
  // GetClass counts from 1, so class 1 is Classes[0].
  EXPECT_EQ(s.GetClass(1)->GetDescription(), "Cars");
  EXPECT_EQ(s.AlwaysClassifyClass(), 2);
  s.Unclassified.DivideClass = 200;
  // A DivideClass beyond the class count reads as 0.
  EXPECT_EQ(s.DivideClass(), 0);
  s.Unclassified.AlwaysClass = 255;
  EXPECT_EQ(s.AlwaysClassifyClass(), 0);
  RULE_DATA r;
  r.Target = 100000;
  // CappedTarget limits the target to 255.
  EXPECT_EQ(r.CappedTarget(), 255u);
  r.Target = 3;
  EXPECT_EQ(r.CappedTarget(), 3u);
  EXPECT_STREQ(lwb::RuleTestTypeName(6), "Spacing From First");
  EXPECT_STREQ(lwb::RuleResultTypeName(4), "Jump To Rule");
  // A result type outside the named ones gives an empty name.
  EXPECT_STREQ(lwb::RuleResultTypeName(5), "");
}

TEST(ClassificationScheme, SavingKeepsThePreviousFileOnFailure) {
  TempDir dir;
  const fs::path path = dir.path / "Mine.lwq";
  ClassificationScheme s = BuildScheme();
  ASSERT_EQ(ClassificationScheme::SaveToFile(s, path.string()), 0);
  const std::vector<uint8_t> before = ReadFileBytes(path);

  // An older backup is replaced and then removed when the new file is in place.
  WriteFileBytes(dir.path / "Mine.old", {1, 2, 3});
  s.MaxAxleSpacing = 1300;
  ASSERT_EQ(ClassificationScheme::SaveToFile(s, path.string()), 0);
  EXPECT_FALSE(fs::exists(dir.path / "Mine.old"));
  ClassificationScheme back;
  ASSERT_EQ(back.LoadFromFile(path.string()), 0);
  EXPECT_EQ(back.MaxAxleSpacing, 1300u);

  // The new file keeps the mode the user gave the old one, although the old one was moved aside.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(ClassificationScheme::SaveToFile(s, path.string()), 0);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

  // A folder that does not exist: nothing is created.
  EXPECT_EQ(ClassificationScheme::SaveToFile(s, (dir.path / "none" / "x.lwq").string()), -2);
  EXPECT_FALSE(fs::exists(dir.path / "none"));

  // A write that falls short (the file-size limit stops it) puts the previous file back.
  const std::vector<uint8_t> current = ReadFileBytes(path);
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // With SIGXFSZ ignored, exceeding the size limit makes the write fail instead of ending the
  // process.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // 512 bytes is far below the 2267-byte class and record part of this file, so the write falls
  // short.
  small.rlim_cur = 512;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  s.MaxAxleSpacing = 1400;
  const int result = ClassificationScheme::SaveToFile(s, path.string());
  // The limit and handler are put back before any check, so a failed expectation cannot leave them
  // in force for later tests.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, -2);
  EXPECT_EQ(ReadFileBytes(path), current);
  EXPECT_FALSE(fs::exists(dir.path / "Mine.old"));
  // Only the scheme file remains: neither the backup nor any partial file is left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator{}), 1);
  (void)before;
}
