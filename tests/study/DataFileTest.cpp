// Study data files built byte by byte from the file layout, read back through DeviceData, and files
// written by DeviceData checked at every section offset.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/BinaryIO.h"
#include "study/ClassificationScheme.h"
#include "study/ClassificationSchemeList.h"
#include "study/DataFile.h"
#include "study/DeviceData.h"
#include "synth/Synth.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using platform::ByteReader;
using platform::ByteWriter;

// Little-endian byte builder for the fixtures.
struct Bytes {
  // The fixture bytes in file order. Each helper appends to the end and returns the builder, so
  // one section can be written as a single chain of calls.
  std::vector<uint8_t> b;
  Bytes& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  // The low byte is written first, so 0x1234 becomes 0x34, 0x12. u32 and u64 are built from this,
  // so every multi-byte value in a fixture is little-endian.
  Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
  Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Bytes& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
  // memcpy copies the float's bit pattern unchanged, so the file holds the IEEE bytes rather than
  // a converted integer.
  Bytes& f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u32(u);
  }
  Bytes& f64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    return u64(u);
  }
  // Always writes exactly `width` bytes. A shorter string is padded with zeros, so "North" at
  // width 32 is 5 letters and 27 zeros. A longer string is cut with no terminator, so
  // "SERIAL1234XYZ" at width 11 keeps "SERIAL1234X".
  Bytes& text(const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    return *this;
  }
  Bytes& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Bytes& raw(const std::vector<uint8_t>& v) {
    b.insert(b.end(), v.begin(), v.end());
    return *this;
  }
  size_t size() const { return b.size(); }
};

// The ".lwb" head up to and including the device header.
Bytes Head(uint32_t version, uint32_t flags, bool magic = true, int32_t model = 5, int32_t family = 5) {
  Bytes h;
  // Without the magic the file starts directly with the version word; the tests use this to check
  // files that lack it.
  if (magic) h.text("LarkspurWorkbook.Data", 21);
  // Offsets after the magic: version at 21, the word 1 at 25, the 50-byte name at 29, four words
  // at 79, the 64-bit value at 95 and flags at 103. The device header therefore starts at 107.
  // These are the same positions the saved-file test reads and the truncation test cuts at.
  h.u32(version).u32(1).text("Larkspur Workbook", 50).u32(1).u32(2).u32(3).u32(4).u64(123456789).u32(flags);
  // device header: model, firmware, letter, family, serial[11], unit id[33]
  h.u32(static_cast<uint32_t>(model)).u32(200009).u32('b').u32(static_cast<uint32_t>(family));
  // The device header is four words (16 bytes) plus 11 plus 33 bytes, 60 in all, so it ends at
  // 167.
  h.text("SN12345678", 11).text("Unit at Elm Street", 33);
  return h;
}

// GenericDeviceSettings image; `width` 261 gives the first-version form.
Bytes Settings(const std::string& location, uint8_t metric, size_t width = 517) {
  // 128 + 128 + 4 + 1 + 256 gives 517 bytes, with the metric flag at offset 260. resize then cuts
  // the image to `width`; 261 ends just after the metric flag.
  Bytes s;
  s.text(location, 128).text("comment text", 128).u32(0).u8(metric).zeros(256);
  // resize can only shorten the image here, because every caller passes a width of 517 or less.
  s.b.resize(width);
  return s;
}

// The 419-byte old setup block; `width` 135 gives the first-version form.
Bytes OldSetup(uint8_t speed, double dwellA, double dwellB, uint32_t spacing, size_t width = 419,
               float wednesdayFactor = 2.5f) {
  // Layout: three flag bytes with the speed at index 1, two doubles, three 32-byte names (ending
  // at 115), five words (ending at 135), seven floats (ending at 163), then 256 reserved bytes,
  // 419 in all. A width of 135 keeps everything through the spacing word and drops the factors.
  Bytes o;
  o.u8(0).u8(speed).u8(0).f64(dwellA).f64(dwellB).text("North", 32).text("South", 32).text("third", 32);
  o.u32(0).u32(0).u32(0).u32(0).u32(spacing);
  // Only index 3 takes `wednesdayFactor`, so a test can store 0 there and check how the loader
  // treats a zero factor.
  for (int d = 0; d < 7; ++d) o.f32(d == 3 ? wednesdayFactor : 1.5f);
  o.zeros(256);
  o.b.resize(width);
  return o;
}

// DEVICE_STATUS_DATA image (70 bytes) with the given channel count and study start.
Bytes Status(uint8_t channels, uint8_t startDay = 22) {
  Bytes s;
  // The channel count byte lies at offset 20 (2 + 8 + 4 + 4 + 2).
  s.u16(0).f64(43000.5).zeros(4).u32(7).u16(9).u8(channels).u8(55).u32(1);
  s.u16(528).u16(8192).u16(100).u16(12);  // flash geometry
  s.zeros(12);                            // NAND geometry
  s.u8(1).u8(0x42);
  // The clock fills offsets 48 to 54. The study start that follows begins at 56, which is why the
  // saved-file test compares status bytes 56 to 63 with the copy after the block.
  s.u8(1).u8(2).u8(3).u8(23).u8(8).u16(2017);  // clock
  s.u8(1);
  s.u8(0).u8(0).u8(9).u8(startDay).u8(8).u16(2017);  // study start
  // The seven trailer bytes end the block at offset 70.
  s.text("TRAILER", 7);
  return s;
}
// The second copy of the study start, 7 bytes, written after the status block. The version-one
// test shows that this copy, not the one inside the status, ends up in the study.
Bytes StudyStart(uint8_t day) {
  return Bytes().u8(0).u8(0).u8(9).u8(day).u8(8).u16(2017);
}

// ProcessingSettings image (293 bytes) by its field table.
Bytes Processing(uint8_t speed, double dwellA, double dwellB) {
  Bytes p;
  // 1 + 8 + 28 + 8 + 3 + 245 gives 293 bytes. The factors 2.0 through 8.0 differ per day, so a
  // misplaced factor is caught; for example, index 6 is 8.0.
  p.u8(speed).f64(dwellA);
  for (int d = 0; d < 7; ++d) p.f32(2.0f + static_cast<float>(d));
  // Dwell B comes after the factors, unlike the old setup block, where both dwells come first. The
  // flag bytes 1, 0, 0 follow it.
  p.f64(dwellB).u8(1).u8(0).u8(0).zeros(245);
  return p;
}

// The layout block: its 12-byte head, then the record as the layout stores it.
Bytes LayoutBlock(const LAYOUT_DATA& layout) {
  Bytes l;
  // The three head words 0, 4, 4 are the same ones the saved-file test reads at offset 977.
  l.u32(0).u32(4).u32(4);
  ByteWriter w;
  // The record is produced by the layout's own writer, so the fixture follows whatever record
  // format LAYOUT_DATA uses rather than a copy of it.
  layout.WriteRecord(w);
  l.raw(w.data());
  return l;
}

// A byte pattern of i*7+3 modulo 256 (3, 10, 17, ... then 262 wraps to 6 at i = 37). Because it is
// not constant, a memory read from a shifted offset would not match.
std::vector<uint8_t> Memory(size_t n) {
  std::vector<uint8_t> m(n);
  for (size_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>(i * 7 + 3);
  return m;
}

// The header and status are serialised with their own Write, so file slices can be compared with
// the in-memory structs byte for byte.
std::vector<uint8_t> HeaderBytes(const DEVICE_HEADER_DATA& h) {
  ByteWriter w;
  h.Write(w);
  return w.data();
}
std::vector<uint8_t> StatusBytes(const DEVICE_STATUS_DATA& s) {
  ByteWriter w;
  s.Write(w);
  return w.data();
}
std::vector<uint8_t> StudyMemory(const DeviceData& d) {
  // A study without memory gives an empty vector, so two such studies compare equal.
  if (!d.RawMemory) return {};
  return std::vector<uint8_t>(d.RawMemory.get(), d.RawMemory.get() + d.RawMemoryLength);
}

// True when the study holds nothing a load could have put there.
void ExpectEmptyStudy(const DeviceData& d) {
  // Each field checked here is one a successful load fills; a failed load must leave all of them
  // at their cleared values.
  EXPECT_EQ(d.Header.ModelNumber, 0);
  EXPECT_EQ(d.Header.SerialNumber[0], 0);
  EXPECT_EQ(d.Status.ChannelCount, 0);
  EXPECT_EQ(d.Settings, GenericDeviceSettings());
  EXPECT_EQ(d.Processing, ProcessingSettings());
  EXPECT_TRUE(d.Layout == LAYOUT_DATA());
  EXPECT_EQ(d.RawMemory, nullptr);
  EXPECT_EQ(d.RawMemoryLength, 0);
  EXPECT_EQ(d.LoadedScheme, nullptr);
  EXPECT_EQ(d.UsedSchemeName[0], 0);
  EXPECT_TRUE(d.Title.empty());
  EXPECT_TRUE(d.Path.empty());
  // ASSERT stops at the first non-zero byte, so a failure reports one byte and not all of them.
  for (uint8_t b : d.OldSetup) ASSERT_EQ(b, 0);
}

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place inside the string's buffer, so `tmpl` holds the real
    // folder name only after the call succeeds.
    std::string tmpl = (fs::temp_directory_path() / "lwb-datafile-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  // Removing the whole folder also deletes every file, fifo and sub-folder a test made, so tests
  // cannot see each other's files.
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    // The temporary ofstream is destroyed at the end of this statement, which closes and flushes
    // the file before the path is handed to a load.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  std::vector<uint8_t> Read(const std::string& path) {
    std::vector<uint8_t> b;
    // A failed read is reported as a test failure, and the returned vector is then empty.
    EXPECT_TRUE(platform::ReadWholeFile(path, b));
    return b;
  }
  int Load(DeviceData& d, const std::string& path, const ClassificationSchemeList* list = nullptr) {
    // Each load starts from a cleared study, so the field checks after a load see only what the
    // file put there.
    d.Clear();
    return d.LoadFromFile(path, list);
  }

  // A study with something in every stored member.
  static void Fill(DeviceData& d, bool withScheme) {
    // Clear comes first so that the study holds only the values set below.
    d.Clear();
    d.SetModelFromId("DL6300");
    d.Header.FirmwareVersion = 200009;
    std::strcpy(d.Header.SerialNumber, "0000123456");
    std::strcpy(d.Header.UnitId, "Main St bridge");
    d.Status.ChannelCount = 4;
    d.Status.FlashPageSize = 1056;
    d.Status.StudyStartValid = 1;
    d.Status.StudyStart = DEVICE_DATE_DATA{0, 30, 8, 22, 8, 2017};
    std::memcpy(d.Status.Trailer, "ABCDEFG", 7);
    std::strcpy(d.Settings.Location, "Elm St");
    std::strcpy(d.Settings.Comments, "dry");
    d.Settings.Metric = 1;
    // A non-zero reserved byte shows that reserved space is stored and read back, not written as
    // zeros.
    d.Settings.Reserved[10] = 9;
    d.Processing.PostedSpeed = 80;
    d.Processing.DwellA = 0.061;
    d.Processing.DwellB = 0.047;
    d.Processing.AxleFactors[5] = 3.0f;
    d.Processing.Reserved[3] = 4;
    // The layout is set both from a preset and from a hose spacing, so the layout record saved
    // later differs from a default one.
    d.Layout.BuildPreset(2, 2, 4, 0);
    d.Layout.SetHoseSpacing(true, 183);
    if (withScheme) {
      ClassificationScheme scheme;
      scheme.MaxAxleSpacing = 1200;
      scheme.GroupAxleSpacing = 240;
      scheme.SetClassCount(3);
      RULE_DATA rule{};
      rule.ResultValue = 2;
      // A zero-initialised rule with only a result value is enough to give the scheme a rule tree
      // to save.
      scheme.AddRule(rule, nullptr, nullptr);
      d.SetScheme(&scheme, "County scheme");
    }
    const auto mem = Memory(5000);
    // AllocateRawMemory returns a 5000-byte buffer owned by the study, which is filled with the
    // test pattern.
    std::memcpy(d.AllocateRawMemory(5000), mem.data(), mem.size());
    // Modified is set here so the save test can check that a successful save clears it.
    d.Modified = 1;
  }

  fs::path dir_;
};

// ---------------------------------------------------------------------------------------------------
// Files written by the program

TEST_F(DataFileTest, SavedFileHasEverySectionAtItsOffset) {
  DeviceData d;
  Fill(d, true);
  const std::string path = (dir_ / "study.lwb").string();
  ASSERT_EQ(d.SaveToFile(path), 0);
  // After a successful save, Modified is cleared, Title is the file name alone and Path is the
  // full path.
  EXPECT_EQ(d.Modified, 0);
  EXPECT_EQ(d.Title, "study.lwb");
  EXPECT_EQ(d.Path, path);

  const auto f = Read(path);
  ByteReader r(f);
  char magic[21];
  r.bytes(magic, 21);
  EXPECT_EQ(std::string(magic, 21), "LarkspurWorkbook.Data");
  EXPECT_EQ(r.u32(), 4u);
  EXPECT_EQ(r.u32(), 1u);
  char name[50];
  r.bytes(name, 50);
  EXPECT_STREQ(name, "Larkspur Workbook");
  EXPECT_EQ(name[49], 0);
  // Offset 95 holds the 64-bit save time, which only has to be non-zero. It is followed by the
  // flag word at 103.
  r.seek(95);
  EXPECT_GT(r.u64(), 0u);  // save time
  // With a scheme the flag word is 0x13. The scheme-less save below gives 0x03, so bit 0x10
  // follows whether a scheme is stored.
  EXPECT_EQ(r.u32(), 0x13u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 107, f.begin() + 167), HeaderBytes(d.Header));

  // Settings start at 167, right after the 60-byte header, and the metric flag lies 260 bytes in,
  // as in the Settings fixture.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[167])), "Elm St");  // settings
  EXPECT_EQ(f[167 + 260], 1);                                                // metric flag
  // 167 + 517 = 684: the processing block starts with the posted speed, then dwell A at 685.
  EXPECT_EQ(f[684], 80);                                                     // posted speed
  r.seek(685);
  EXPECT_EQ(r.f64(), 0.061);
  // 684 + 293 = 977: the layout block head comes here, and the layout record follows from 989.
  r.seek(977);  // layout block
  EXPECT_EQ(r.u32(), 0u);
  EXPECT_EQ(r.u32(), 4u);
  EXPECT_EQ(r.u32(), 4u);
  // The status block takes the 70 bytes from 11493 to 11563.
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 11493, f.begin() + 11563), StatusBytes(d.Status));
  // The 7 bytes after the status match the study start stored inside it at offsets 56 to 63.
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + 11563, f.begin() + 11570),
            std::vector<uint8_t>(f.begin() + 11493 + 56, f.begin() + 11493 + 63));  // study start again
  // The scheme name takes 256 bytes from 11570, so the version word of the scheme body lies at
  // 11570 + 256 = 11826.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[11570])), "County scheme");
  EXPECT_EQ(f[11570 + 255], 0);
  r.seek(11826);
  EXPECT_EQ(r.u32(), 1u);  // scheme body version

  // The memory is the last section: its length, then the bytes.
  ASSERT_GE(f.size(), 5004u);
  // The memory is located from the end of the file, since the size of the scheme body is not fixed
  // here.
  const size_t memAt = f.size() - 5000;
  r.seek(memAt - 4);
  EXPECT_EQ(r.u32(), 5000u);
  EXPECT_EQ(std::vector<uint8_t>(f.begin() + static_cast<long>(memAt), f.end()), Memory(5000));

  // Without a scheme the memory follows the study start.
  DeviceData plain;
  Fill(plain, false);
  ASSERT_EQ(plain.SaveToFile(path), 0);
  const auto g = Read(path);
  // Without a scheme nothing lies between the study start and the memory: 11570 + 4 length bytes +
  // 5000 memory bytes.
  ASSERT_EQ(g.size(), 11570u + 4 + 5000);
  EXPECT_EQ(g[103], 0x03);
  ByteReader rg(g);
  rg.seek(11570);
  EXPECT_EQ(rg.u32(), 5000u);
}

TEST_F(DataFileTest, SaveAndLoadReproduceTheStudy) {
  DeviceData d;
  Fill(d, true);
  // The upper-case ".LWB" is still accepted for saving and loading.
  const std::string path = (dir_ / "Upper.LWB").string();  // the extension is compared lower-cased
  ASSERT_EQ(d.SaveToFile(path), 0);

  DeviceData back;
  // OldSetup is filled with 0x5A first, so the zero check below shows that the load itself clears
  // it.
  std::memset(back.OldSetup, 0x5A, sizeof back.OldSetup);
  ASSERT_EQ(Load(back, path), 0);
  EXPECT_EQ(HeaderBytes(back.Header), HeaderBytes(d.Header));
  EXPECT_EQ(StatusBytes(back.Status), StatusBytes(d.Status));
  EXPECT_EQ(back.Settings, d.Settings);
  // Processing is compared through its byte image.
  EXPECT_EQ(back.Processing.ToBytes(), d.Processing.ToBytes());
  EXPECT_TRUE(back.Layout == d.Layout);
  EXPECT_STREQ(back.UsedSchemeName, "County scheme");
  EXPECT_STREQ(back.FileSchemeName, "County scheme");
  ASSERT_NE(back.LoadedScheme, nullptr);
  EXPECT_EQ(back.LoadedScheme->RecordBytes(), d.LoadedScheme->RecordBytes());
  // Besides the raw record bytes, the loaded rule tree must compare equal to the saved one.
  EXPECT_EQ(back.LoadedScheme->CompareRules(d.LoadedScheme.get()), 0);
  EXPECT_EQ(StudyMemory(back), StudyMemory(d));
  for (uint8_t b : back.OldSetup) ASSERT_EQ(b, 0);  // not stored in this version
  EXPECT_EQ(back.Title, "Upper.LWB");
  EXPECT_EQ(back.Path, path);
  EXPECT_EQ(back.Modified, 0);
}

// One minute record's counts, for comparing two processing runs.
std::vector<int64_t> MinuteDigest(const DeviceData& d) {
  // Flattens every minute bin, oldest to newest, into one vector, so two processing runs can be
  // compared with a single equality check.
  std::vector<int64_t> v;
  for (const BINNED_DATA* b = d.MinuteBins.Oldest(); b; b = b->Newer) {
    v.push_back(static_cast<int64_t>(b->Start.GetValue()));
    v.push_back(b->EmptyIntervalsAfter);
    for (int lane = 0; lane < 4; ++lane) {
      v.push_back(b->Hits[lane]);
      v.push_back(b->Vehicles[lane]);
      v.push_back(b->Axles[lane]);
      for (int c = 0; c < b->ClassCount(); ++c) v.push_back(b->LaneClassCount(lane, c));
      for (int i = 0; i <= b->SpeedBinCount(); ++i) v.push_back(b->LaneSpeedBinCount(lane, i));
    }
    // GapBinCount with no argument gives the number of bins; with an index it gives the count held
    // in bin g.
    for (int g = 0; g <= b->GapBinCount(); ++g) v.push_back(b->GapBinCount(g));
  }
  return v;
}

TEST_F(DataFileTest, ProcessedSynthesizedStudyGivesTheSameResultsAfterSaveAndLoad) {
  const synth::Scenario scenario = synth::FourHoseScenario(synth::Format::TickRecord, 2.5, 1500, 11);
  const synth::CounterImage image = synth::Synthesize(scenario);
  DeviceData original;
  synth::FillStudy(image, original);
  synth::BuildLayout(scenario, original.Layout);
  original.Settings.Metric = 1;
  std::strcpy(original.Settings.Location, "Synth road");
  // Both dwells are set to the same value.
  original.Processing.DwellA = original.Processing.DwellB = 0.02;
  // Two axles class 2, three axles class 6; others unclassified.
  ClassificationScheme scheme;
  scheme.MaxAxleSpacing = 1000;
  scheme.GroupAxleSpacing = 200;
  scheme.SetClassCount(13);
  RULE_DATA rule{};
  rule.TestType = kTestNumAxles;
  rule.ResultType = kResultClassify;
  rule.Minimum = rule.Maximum = 2;
  rule.ResultValue = 2;
  // The three-axle rule is added after the two-axle rule as a plain sibling, not an else rule.
  RULE_DATA* first = scheme.AddRule(rule, nullptr, nullptr);
  rule.Minimum = rule.Maximum = 3;
  rule.ResultValue = 6;
  scheme.AddRule(rule, nullptr, first);
  original.SetScheme(&scheme, "Test scheme");
  original.SpeedBinSettings.SetDefaults();
  original.GapBinSettings.SetDefaults();
  original.ProcessData(false);
  const COUNTER_DATA& c = original.Counters;
  // These lower bounds make sure processing produced enough hits, minutes, vehicles and classified
  // vehicles for the equality checks below to mean something.
  ASSERT_GT(c.KeptHits[0] + c.KeptHits[1] + c.KeptHits[2] + c.KeptHits[3], 10000);
  ASSERT_GT(original.MinuteBins.Size(), 1000u);
  ASSERT_GT(c.TotalVehicles, 1000);
  ASSERT_GT(c.ClassCounts[1], 0);

  const std::string path = (dir_ / "synth.lwb").string();
  ASSERT_EQ(original.SaveToFile(path), 0);
  DeviceData loaded;
  // Speed and gap bin settings are set to the same defaults on the loaded study as on the original
  // before it is processed.
  loaded.SpeedBinSettings.SetDefaults();
  loaded.GapBinSettings.SetDefaults();
  ASSERT_EQ(Load(loaded, path), 0);
  loaded.ProcessData(false);

  // The counter block is compared byte for byte, and the totals, starts and minute bins are also
  // compared field by field.
  EXPECT_EQ(std::memcmp(&loaded.Counters, &original.Counters, sizeof(COUNTER_DATA)), 0);
  EXPECT_EQ(loaded.Counters.TotalVehicles, original.Counters.TotalVehicles);
  EXPECT_EQ(loaded.StudyStart, original.StudyStart);
  EXPECT_EQ(loaded.DataStart, original.DataStart);
  EXPECT_EQ(loaded.MinuteBins.Size(), original.MinuteBins.Size());
  EXPECT_EQ(MinuteDigest(loaded), MinuteDigest(original));
}

TEST_F(DataFileTest, SaveRefusesOtherExtensionsAndKeepsTheOldFileOnFailure) {
  DeviceData d;
  Fill(d, false);
  // Only the final extension counts: "lwb" has none and "a.lwb.bak" ends in ".bak". Each is
  // refused with 4, and no file is created.
  for (const char* name : {"a.lwk", "a.txt", "lwb", "a.lwb.bak"}) {
    EXPECT_EQ(d.SaveToFile((dir_ / name).string()), 4) << name;
    EXPECT_FALSE(fs::exists(dir_ / name)) << name;
  }
  // A folder that cannot hold the file.
  Write("plainfile", {1, 2, 3});
  // The parent "folder" is a plain file, so the file cannot be created. Modified stays 1 and Title
  // is not set.
  EXPECT_EQ(d.SaveToFile((dir_ / "plainfile" / "x.lwb").string()), datafile::kWriteFailed);
  EXPECT_EQ(d.Modified, 1);
  EXPECT_TRUE(d.Title.empty());

  // A write that fails at the last step leaves the previous file as it was and the study unsaved.
  const std::string path = (dir_ / "keep.lwb").string();
  ASSERT_EQ(d.SaveToFile(path), 0);
  const auto before = Read(path);
  d.Settings.Location[0] = 'X';
  d.Modified = 1;
  // This hook makes the final rename fail, so the save reaches its last step and then fails. The
  // result must be kWriteFailed.
  platform::FailAtomicRenamesForTesting(true);
  const int result = d.SaveToFile(path);
  // The hook is switched off again before any check can stop the test, so later saves are not
  // affected.
  platform::FailAtomicRenamesForTesting(false);
  EXPECT_EQ(result, datafile::kWriteFailed);
  EXPECT_EQ(Read(path), before);
  EXPECT_EQ(d.Modified, 1);
  size_t entries = 0;
  // "plainfile" is left out of the count, so the one entry left must be keep.lwb and no temporary
  // file remains.
  for (const auto& e : fs::directory_iterator(dir_)) entries += e.path().filename() != "plainfile";
  EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

TEST_F(DataFileTest, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
  DeviceData d;
  Fill(d, false);
  const std::string path = (dir_ / "kept.lwb").string();
  ASSERT_EQ(d.SaveToFile(path), 0);
  const auto before = Read(path);
  d.Settings.Location[0] = 'X';
  d.Modified = 1;
  using fs::perms;
  // The folder loses write permission for everyone, so no new file can be made in it.
  fs::permissions(dir_, perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                            perms::others_read | perms::others_exec);
  // The save runs in a child process; as root it first gives up its rights, since root writes anywhere.
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const bool refused = d.SaveToFile(path) == datafile::kWriteFailed && d.Modified == 1;
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // Write permission is restored before any ASSERT can return early, so TearDown can still remove
  // the folder.
  fs::permissions(dir_, perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 2) << "could not give up root rights";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(path), before);
  // Only kept.lwb is left, unchanged.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------------------------------------------
// Files of every version, built by hand

TEST_F(DataFileTest, VersionOneKeepsOnlyTheFirstPartsOfTheSetup) {
  const auto mem = Memory(300);
  // Flags 0x03 with version 1. The 261-byte settings and 135-byte old setup are the short
  // first-version forms.
  Bytes f = Head(1, 0x03);
  f.raw(Settings("Old road", 0, 261).b).raw(OldSetup(55, 0.05, 0.07, 48, 135).b);
  f.raw(Status(4).b).raw(StudyStart(23).b).u32(300).raw(mem);
  DeviceData d;
  ASSERT_EQ(Load(d, Write("v1.lwb", f.b)), 0);
  EXPECT_STREQ(d.Settings.Location, "Old road");
  // The reserved settings bytes that a first-version file lacks are zero after the load.
  for (size_t i = 0; i < sizeof d.Settings.Reserved; ++i) ASSERT_EQ(d.Settings.Reserved[i], 0);
  // No factors are stored in this form, so all seven take the value 2.0.
  for (float factor : d.Processing.AxleFactors) EXPECT_EQ(factor, 2.0f);
  // The settings are not metric here, and the stored 55 comes back as a posted speed of 88.
  EXPECT_EQ(d.Processing.PostedSpeed, 88);  // 55 mph
  EXPECT_EQ(d.Processing.DwellA, 0.05);
  EXPECT_EQ(d.Processing.DwellB, 0.07);
  // From offset 163, the end of the seven factors in the 419-byte layout, the old setup copy is
  // all zeros.
  for (size_t i = 163; i < sizeof d.OldSetup; ++i) ASSERT_EQ(d.OldSetup[i], 0);
  // The status block stores 4 channels, but the study ends with 2.
  EXPECT_EQ(d.Status.ChannelCount, 2);
  EXPECT_EQ(d.Status.StudyStart.Day, 23);  // the second copy of the study start wins
  EXPECT_EQ(StudyMemory(d), mem);
  EXPECT_EQ(d.Title, "v1.lwb");
}

TEST_F(DataFileTest, VersionsTwoAndThreeConvertTheOldSetup) {
  struct Case {
    uint32_t version;
    bool magic;
    uint8_t metric;
    uint8_t expectedSpeed;
  };
  for (const Case c :
       {Case{2, true, 0, 88}, Case{3, true, 1, 55}, Case{3, false, 0, 88}, Case{0, true, 1, 55}}) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << (c.magic ? "" : " without magic"));
    // Model 3 with a stored family of 4. The check below shows the family becomes 5.
    Bytes f = Head(c.version, 0x01 | 0x02 | 0x04 | 0x08, c.magic, 3, 4);
    f.raw(Settings("Two hoses", c.metric).b).raw(OldSetup(55, 0.06, 0.0, 36, 419, 0.0f).b);
    // A memory length of 0 leaves the study with no memory at all.
    f.raw(Status(4).b).raw(StudyStart(22).b).u32(0);
    DeviceData d;
    ASSERT_EQ(Load(d, Write("old.lwb", f.b)), 0);
    EXPECT_EQ(d.Header.DeviceFamily, 5);  // model 3 is always family 5
    EXPECT_EQ(d.Status.ChannelCount, 2);
    // The stored speed 55 becomes 88 when the settings are not metric and stays 55 when they are.
    EXPECT_EQ(d.Processing.PostedSpeed, c.expectedSpeed);
    EXPECT_EQ(d.Processing.DwellA, 0.06);
    EXPECT_EQ(d.Processing.AxleFactors[3], 2.0f);  // a stored 0 becomes 2.0
    EXPECT_EQ(d.Processing.AxleFactors[4], 1.5f);
    EXPECT_EQ(d.OldSetup[1], 55);
    // The old spacing of 36 is kept when metric and becomes 91 otherwise: 36 × 2.54 = 91.44. The
    // older-file test gives 48 → 122 (121.92), so the value is rounded to the nearest whole
    // number.
    EXPECT_EQ(d.Layout.Lanes[0].HoseSpacing, c.metric ? 36u : 91u);
    EXPECT_EQ(d.RawMemory, nullptr);
    EXPECT_EQ(d.LoadedScheme, nullptr);
  }
}

TEST_F(DataFileTest, VersionFourByHandAndNewerVersions) {
  LAYOUT_DATA layout;
  layout.BuildPreset(2, 1, 2, 0);
  const auto mem = Memory(64);
  Bytes f = Head(4, 0x03);
  f.raw(Settings("Four", 1).b).raw(Processing(70, 0.052, 0.0).b).raw(LayoutBlock(layout).b);
  f.raw(Status(4).b).raw(StudyStart(22).b).u32(64).raw(mem);
  DeviceData d;
  ASSERT_EQ(Load(d, Write("v4.lwb", f.b)), 0);
  EXPECT_EQ(d.Processing.PostedSpeed, 70);
  EXPECT_EQ(d.Processing.DwellA, 0.052);
  // The file stores 0.0 for dwell B, and the study ends with dwell A's value.
  EXPECT_EQ(d.Processing.DwellB, 0.052);  // a stored 0.0 takes dwell A
  // Index 6 is the fixture's 2.0 + 6.
  EXPECT_EQ(d.Processing.AxleFactors[6], 8.0f);
  EXPECT_EQ(d.Processing.DirectionalVolume, 1);
  EXPECT_TRUE(d.Layout == layout);
  EXPECT_EQ(d.Status.ChannelCount, 4);
  EXPECT_EQ(d.Header.DeviceFamily, 5);
  EXPECT_STREQ(d.Header.UnitId, "Unit at Elm Street");
  EXPECT_EQ(StudyMemory(d), mem);

  // Both version 5 and the largest 32-bit version are newer and are refused. The 20000 padding
  // bytes show that file size is not the reason, and the study is left empty.
  for (uint32_t version : {5u, 0xFFFFFFFFu}) {
    Bytes n = Head(version, 0x03);
    n.raw(Settings("Five", 1).b).zeros(20000);
    EXPECT_EQ(Load(d, Write("v5.lwb", n.b)), datafile::kNewerVersion);
    ExpectEmptyStudy(d);
  }
}

TEST_F(DataFileTest, SchemesInTheFile) {
  // No scheme flag: no scheme.
  Bytes none = Head(4, 0x02);
  LAYOUT_DATA layout;
  none.raw(Settings("", 0).b).raw(Processing(0, 0.05, 0.05).b).raw(LayoutBlock(layout).b);
  none.raw(Status(2).b).raw(StudyStart(1).b);
  DeviceData d;
  ASSERT_EQ(Load(d, Write("none.lwb", none.b)), 0);
  EXPECT_EQ(d.LoadedScheme, nullptr);
  EXPECT_EQ(d.RawMemory, nullptr);

  // A scheme whose rule tree cannot be read is not installed; the rest of the file still loads.
  Bytes broken = Head(4, 0x13);
  broken.raw(Settings("", 0).b).raw(Processing(0, 0.05, 0.05).b).raw(LayoutBlock(layout).b);
  broken.raw(Status(2).b).raw(StudyStart(1).b).text("Broken", 256);
  broken.u32(1);
  Bytes record;
  record.zeros(1136);
  record.b[1132] = 1;  // rules present
  broken.raw(record.b);
  Bytes rule;
  rule.zeros(88);
  rule.b[80] = 1;  // a first rule with a previous sibling
  broken.raw(rule.b);
  // The memory length 3 and its bytes follow the rule, so the rule can be skipped even though the
  // tree is rejected.
  broken.u32(3).u8(7).u8(8).u8(9);
  ASSERT_EQ(Load(d, Write("broken.lwb", broken.b)), 0);
  EXPECT_EQ(d.LoadedScheme, nullptr);
  EXPECT_EQ(d.UsedSchemeName[0], 0);
  // The memory after the rejected scheme is still read, so its position does not depend on the
  // tree being installed.
  EXPECT_EQ(StudyMemory(d), (std::vector<uint8_t>{7, 8, 9}));

  // A scheme of a newer version was written by a later program: the file needs an upgrade, and
  // nothing of it stays.
  Bytes newer = Head(4, 0x13);
  newer.raw(Settings("", 0).b).raw(Processing(0, 0.05, 0.05).b).raw(LayoutBlock(layout).b);
  // Scheme body version 2 with the same record. This time the whole load fails and nothing is
  // kept.
  newer.raw(Status(2).b).raw(StudyStart(1).b).text("Newer", 256).u32(2).raw(record.b).u32(0);
  d.Clear();
  EXPECT_EQ(d.LoadFromFile(Write("newer.lwb", newer.b), nullptr), datafile::kNewerVersion);
  ExpectEmptyStudy(d);
}

TEST_F(DataFileTest, NothingOfThePreviousStudySurvives) {
  Bytes old = Head(3, 0x02);
  old.raw(Settings("", 0).b).raw(OldSetup(40, 0.05, 0.05, 40).b).raw(Status(2).b).raw(StudyStart(1).b);
  Bytes bare = Head(4, 0);
  bare.raw(Status(2).b).raw(StudyStart(1).b);
  DeviceData d;
  ASSERT_EQ(Load(d, Write("old.lwb", old.b)), 0);
  ASSERT_FALSE(d.Layout == LAYOUT_DATA());
  // The bare file has no setup sections. The layout the previous load set still ends up at its
  // default, so clearing it is done by the load itself.
  ASSERT_EQ(Load(d, Write("bare.lwb", bare.b)), 0);  // the caller's Clear keeps the layout
  EXPECT_TRUE(d.Layout == LAYOUT_DATA());
  for (uint8_t b : d.OldSetup) ASSERT_EQ(b, 0);
  ASSERT_EQ(Load(d, Write("old.lwb", old.b)), 0);
  // An ".ec3" file returns 2 and also leaves the layout at its default.
  ASSERT_EQ(Load(d, Write("x.ec3", {1, 2})), 2);
  EXPECT_TRUE(d.Layout == LAYOUT_DATA());
}

// ---------------------------------------------------------------------------------------------------
// Damaged files

TEST_F(DataFileTest, TruncationAtAnySectionBoundaryFailsCleanly) {
  DeviceData d;
  Fill(d, true);
  const std::string path = (dir_ / "full.lwb").string();
  ASSERT_EQ(d.SaveToFile(path), 0);
  const auto full = Read(path);
  const size_t memAt = full.size() - 5000;
  // Each boundary from the saved-file offsets, often with the byte before it. For example, 166/167
  // end the device header, 11825/11826 end the scheme name and memAt-4 starts the memory length
  // word.
  std::vector<size_t> cuts = {0,
                              4,
                              21,
                              25,
                              29,
                              79,
                              95,
                              103,
                              107,
                              166,
                              167,
                              427,
                              683,
                              684,
                              976,
                              977,
                              989,
                              11492,
                              11493,
                              11562,
                              11563,
                              11569,
                              11570,
                              11825,
                              11826,
                              11830,
                              memAt - 5,
                              memAt - 4,
                              memAt - 1,
                              memAt,
                              full.size() - 1};
  for (size_t cut : cuts) {
    SCOPED_TRACE(cut);
    DeviceData t;
    const int result =
        Load(t, Write("cut.lwb", std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(cut))));
    // A cut file must not report success or the codes 1 and 2, and every field stays cleared.
    EXPECT_NE(result, 0);
    EXPECT_NE(result, 1);
    EXPECT_NE(result, 2);
    ExpectEmptyStudy(t);
  }
  // The same cuts in a file without the magic.
  std::vector<uint8_t> bare(full.begin() + 21, full.end());
  for (size_t cut : {size_t{0}, size_t{3}, size_t{145}, size_t{146}, bare.size() - 1}) {
    DeviceData t;
    EXPECT_GT(
        Load(t, Write("bare.lwb", std::vector<uint8_t>(bare.begin(), bare.begin() + static_cast<long>(cut)))),
        2)
        << cut;
    ExpectEmptyStudy(t);
  }
  DeviceData t;
  // The whole file without its magic still loads.
  EXPECT_EQ(Load(t, Write("bare.lwb", bare)), 0);
}

TEST_F(DataFileTest, MemoryLengthsTheFileCannotHoldAreRefused) {
  // Each length is more than the 3 bytes that follow. 0x80000000 and above would be negative as a
  // signed 32-bit length, like RawMemoryLength.
  for (uint32_t length : {4u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    Bytes f = Head(4, 0x01);
    // Flags 0x01 alone: status, study start and then the memory length come straight after the
    // head.
    f.raw(Status(2).b).raw(StudyStart(1).b).u32(length).u8(1).u8(2).u8(3);
    DeviceData d;
    EXPECT_EQ(Load(d, Write("big.lwb", f.b)), datafile::kMemoryDoesNotFit) << length;
    ExpectEmptyStudy(d);
  }
}

// Files a damaged disk or a hostile user puts in a study's place are refused before they are read,
// and each is called what it is: only a real data file of a later version asks for an upgrade.
TEST_F(DataFileTest, HostileFilesAreRefusedBeforeTheyAreRead) {
  std::vector<uint8_t> random(5000);
  uint32_t x = 12345;
  // A fixed linear congruential sequence, so the bytes are the same on every run.
  for (auto& b : random) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
  random[3] = 0xF3;  // so that the first word cannot pass for a version
  const std::string text = "Notes from the site visit\r\n";

  const std::string fifo = (dir_ / "pipe.lwb").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ / "folder.lwb");
  // Larger than any study: a sparse file, so that nothing is written.
  const std::string huge = Write("huge.lwb", Head(4, 0x01).b);
  std::filesystem::resize_file(huge, 3ull << 30);
  const std::string hugeLwk = Write("huge.lwk", std::vector<uint8_t>(600));
  // One byte over the older format's size limit.
  std::filesystem::resize_file(hugeLwk, datafile::kMaxLwkFileSize + 1);

  struct Case {
    const char* what;
    std::string path;
    int expected;
  };
  const Case cases[] = {
      {"random bytes", Write("random.lwb", random), datafile::kNotADataFile},
      {"text", Write("notes.lwb", std::vector<uint8_t>(text.begin(), text.end())), datafile::kNotADataFile},
      {"empty", Write("empty.lwb", {}), datafile::kNotADataFile},
      {"later version", Write("v5.lwb", Head(5, 0x01).b), datafile::kNewerVersion},
      {"named pipe", fifo, datafile::kNotAFile},
      {"folder", (dir_ / "folder.lwb").string(), datafile::kNotAFile},
      {"device", "/dev/null", datafile::kNotAFile},
      {"3 GiB", huge, datafile::kFileTooLarge},
      {"oversize older file", hugeLwk, datafile::kFileTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DeviceData d;
    EXPECT_EQ(Load(d, c.path), c.expected);
    ExpectEmptyStudy(d);
    // Every refusal except a newer version must have a non-empty explanation text.
    if (c.expected != datafile::kNewerVersion) {
      EXPECT_NE(datafile::LoadFailureDetail(c.expected), "");
    }
  }
}

// A study whose memory lies beyond the part of the file read first is read whole, and bytes after
// it still make the file damaged.
TEST_F(DataFileTest, MemoryBeyondTheFirstPartIsReadFromTheFile) {
  // 17 MiB plus 12345 bytes. The byte pattern also depends on i / 4096, so a block read from the
  // wrong place would differ.
  const size_t length = (17u << 20) + 12345;
  std::vector<uint8_t> memory(length);
  for (size_t i = 0; i < length; ++i) memory[i] = static_cast<uint8_t>(i * 31 + i / 4096);
  Bytes f = Head(4, 0x01);
  f.raw(Status(2).b).raw(StudyStart(1).b).u32(static_cast<uint32_t>(length)).raw(memory);
  DeviceData d;
  ASSERT_EQ(Load(d, Write("long.lwb", f.b)), 0);
  ASSERT_EQ(d.RawMemoryLength, static_cast<int32_t>(length));
  EXPECT_EQ(StudyMemory(d), memory);

  // One byte after the memory makes the file damaged, and nothing of the study is kept.
  f.u8(0);
  EXPECT_EQ(Load(d, Write("long.lwb", f.b)), datafile::kFileDamaged);
  ExpectEmptyStudy(d);
}

// ---------------------------------------------------------------------------------------------------
// Older single-study files

struct LwkSpec {
  std::string model = "DL6100";
  std::string firmware = "1.06";
  uint8_t sizeCode = 4;
  uint16_t pagesUsed = 100;
  uint16_t partial = 12;
  uint8_t recordingMode = 0;
  uint32_t furtherStudies = 0;
  uint8_t schemeCode = 0;
  uint8_t metric = 0;
  // 52812 = 100 full pages of 528 bytes plus a partial 12, matching the default pages used,
  // partial bytes and size code 4.
  size_t memoryBytes = 52812;
};

std::vector<uint8_t> Lwk(const LwkSpec& s) {
  Bytes f;
  // 17 + 8 + 11 + 33 = 69 bytes of text, then the 7-byte clock (76), the 6-byte study start with a
  // one-byte year (82), two words and the size code (87), and the 7 trailer bytes (94).
  f.text(s.model, 17).text(s.firmware, 8).text("SERIAL1234XYZ", 11).text("Unit ID text", 33);
  f.u8(0x99).u8(5).u8(6).u8(7).u8(23).u8(8).u8(17);  // clock byte, clock s m h d m, year
  f.u8(0).u8(30).u8(9).u8(22).u8(8).u8(17);          // study start s m h d m, year
  f.u16(s.pagesUsed).u16(s.partial).u8(s.sizeCode);
  // The recording mode takes the fourth trailer byte. With the default 0 the study's trailer reads
  // A1 A2 A3 00 A5 A6 A7.
  f.u8(0xA1).u8(0xA2).u8(0xA3).u8(s.recordingMode).u8(0xA5).u8(0xA6).u8(0xA7);
  EXPECT_EQ(f.size(), 94u);
  f.text("Route 9 at mile 12", 128).text("Eastbound", 32).text("Westbound", 32).text("third", 32);
  // After the location, three direction names and the comment come the further-study count, 15
  // zero bytes, then 0x3C, 0, the speed and the scheme code.
  f.text("a comment", 128).u32(s.furtherStudies).zeros(15).u8(0x3C).u8(0).u8(55).u8(s.schemeCode);
  // Metric flag, two dwells, then five words ending with the spacing 48. This gives 412 bytes
  // after the 94-byte head.
  f.u8(s.metric).f64(0.055).f64(0.066).u32(1).u32(0x119).u32(0x123).u32(0).u32(48);
  EXPECT_EQ(f.size(), 94u + 412u);
  f.raw(Memory(s.memoryBytes));
  return f.b;
}

TEST_F(DataFileTest, OlderSingleStudyFiles) {
  DeviceData d;
  {
    SCOPED_TRACE("size code 4");
    ASSERT_EQ(Load(d, Write("a.lwk", Lwk({}))), 0);
    EXPECT_EQ(d.RawMemoryLength, 52812);
    EXPECT_EQ(StudyMemory(d), Memory(52812));
    EXPECT_EQ(d.Status.FlashPageSize, 528);
    EXPECT_EQ(d.Status.FlashPageCount, 4096);
    EXPECT_EQ(d.Status.FlashPagesUsed, 100);
    EXPECT_EQ(d.Status.MemoryType, 1u);
    EXPECT_EQ(d.Status.ClockFirstByte, 0x99);
    EXPECT_EQ(d.Status.Clock, (DEVICE_DATE_DATA{5, 6, 7, 23, 8, 2017}));
    EXPECT_EQ(d.Status.StudyStart, (DEVICE_DATE_DATA{0, 30, 9, 22, 8, 2017}));
    EXPECT_EQ(std::memcmp(d.Status.Trailer, "\xA1\xA2\xA3\x00\xA5\xA6\xA7", 7), 0);
    EXPECT_EQ(d.Header.ModelNumber, 3);
    // Firmware text "1.06" is read as 100006.
    EXPECT_EQ(d.Header.FirmwareVersion, 100006u);
    EXPECT_EQ(d.Header.FirmwareLetter, 2u);
    // The 11-byte serial field held "SERIAL1234X", but only its first ten letters are kept.
    EXPECT_STREQ(d.Header.SerialNumber, "SERIAL1234");
    EXPECT_STREQ(d.Header.UnitId, "Unit ID text");
    EXPECT_STREQ(d.Settings.Location, "Route 9 at mile 12");
    EXPECT_STREQ(d.Settings.Comments, "a comment");
    EXPECT_EQ(d.Processing.PostedSpeed, 88);
    EXPECT_EQ(d.Processing.DwellB, 0.066);
    EXPECT_EQ(d.OldSetup[0], 0x3C);
    // The second direction name lands at offset 51 of the old setup: 19 bytes of flags and
    // doubles, then the first 32-byte name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.OldSetup + 51)), "Westbound");
    // The low byte of the word 0x119 lands at offset 119 of the old setup.
    EXPECT_EQ(d.OldSetup[119], 0x19);
    EXPECT_EQ(d.Layout.Lanes[0].HoseSpacing, 122u);  // 48 inches
    // Scheme code 0 names "FHWA". With no list given, no scheme is installed.
    EXPECT_STREQ(d.FileSchemeName, "FHWA");
    EXPECT_EQ(d.LoadedScheme, nullptr);  // no scheme list given
    EXPECT_EQ(d.Title, "a.lwk");
  }
  {
    SCOPED_TRACE("firmware 2.00 reads the large geometry whatever its code");
    LwkSpec s;
    s.model = "LANTERNFLY";
    s.firmware = "2.00";
    s.sizeCode = 1;
    s.recordingMode = 10;
    s.pagesUsed = 3;
    s.partial = 0;
    // Three full pages of 528 and no partial bytes.
    s.memoryBytes = 3 * 528;
    ASSERT_EQ(Load(d, Write("b.lwk", Lwk(s))), 0);
    EXPECT_EQ(d.Status.FlashPageSize, 528);
    EXPECT_EQ(d.Status.FlashPageCount, 8192);
    EXPECT_EQ(d.RawMemoryLength, 3 * 528);
  }
  {
    SCOPED_TRACE("a unit that stored no timestamps");
    LwkSpec s;
    s.model = "LANTERNFLY";
    s.recordingMode = 2;
    // Recording mode 2 gives kNoTimestamps. The header is still read, but no memory or title is
    // set.
    ASSERT_EQ(Load(d, Write("c.lwk", Lwk(s))), datafile::kNoTimestamps);
    EXPECT_EQ(d.Header.ModelNumber, 4);
    EXPECT_STREQ(d.Header.SerialNumber, "SERIAL1234");
    EXPECT_EQ(d.RawMemory, nullptr);
    EXPECT_TRUE(d.Title.empty());
  }
  {
    SCOPED_TRACE("more studies in the file; size code 16; no pages");
    LwkSpec s;
    s.furtherStudies = 1;
    s.sizeCode = 16;
    s.pagesUsed = 0;
    s.partial = 0;
    s.memoryBytes = 0;
    s.schemeCode = 7;
    auto several = Lwk(s);
    // 600 bytes after the first study's (empty) memory do not make the file damaged, and the load
    // reports kLoadedFirstOfSeveral.
    several.insert(several.end(), 600, 0x5A);  // the further studies follow the first one's memory
    ASSERT_EQ(Load(d, Write("d.lwk", several)), datafile::kLoadedFirstOfSeveral);
    EXPECT_EQ(d.Status.FlashPageSize, 1056);
    EXPECT_EQ(d.RawMemory, nullptr);
    // Scheme code 7 gives no scheme name.
    EXPECT_EQ(d.FileSchemeName[0], 0);
    EXPECT_EQ(d.Settings.FurtherStudies, 1u);
  }
  {
    SCOPED_TRACE("memory shorter than its pages say; a file shorter than its head");
    LwkSpec s;
    // One byte short of the 52812 the pages call for.
    s.memoryBytes = 52811;
    EXPECT_EQ(Load(d, Write("e.lwk", Lwk(s))), datafile::kMemoryDoesNotFit);
    ExpectEmptyStudy(d);
    auto shortFile = Lwk({});
    // 505 bytes is one short of the 506-byte head (94 + 412).
    shortFile.resize(505);
    EXPECT_EQ(Load(d, Write("f.lwk", shortFile)), datafile::kFileDamaged);
    ExpectEmptyStudy(d);
  }
}

TEST_F(DataFileTest, OlderSingleStudyFileMemorySizeCodes) {
  struct Case {
    uint8_t code;
    uint16_t pageSize, pageCount;
  };
  // Codes 1, 4, 8 and 16 each have their own geometry; codes 2 and 0 get the same one as code 1.
  // With two pages and 5 partial bytes, code 16 needs 2 × 1056 + 5 = 2117 memory bytes.
  for (const Case c : {Case{1, 264, 2048}, Case{4, 528, 4096}, Case{8, 528, 8192}, Case{16, 1056, 8192},
                       Case{2, 264, 2048}, Case{0, 264, 2048}}) {
    SCOPED_TRACE(static_cast<int>(c.code));
    LwkSpec s;
    s.sizeCode = c.code;
    s.pagesUsed = 2;
    s.partial = 5;
    s.memoryBytes = 2u * c.pageSize + 5;
    DeviceData d;
    ASSERT_EQ(Load(d, Write("m.lwk", Lwk(s))), 0);
    EXPECT_EQ(d.Status.FlashPageSize, c.pageSize);
    EXPECT_EQ(d.Status.FlashPageCount, c.pageCount);
    EXPECT_EQ(StudyMemory(d), Memory(s.memoryBytes));
  }
}

TEST_F(DataFileTest, OlderSingleStudyFileTakesItsSchemeFromTheList) {
  const fs::path user = dir_ / "schemes", shipped = dir_ / "default";
  fs::create_directories(user);
  fs::create_directories(shipped);
  ClassificationScheme aust;
  aust.MaxAxleSpacing = 777;
  aust.SchemeId = 5;  // shipped schemes carry IDs below 1000
  // The scheme is saved only in the shipped folder, under the name the code 1 maps to.
  ASSERT_EQ(ClassificationScheme::SaveToFile(aust, (shipped / "AustRoads.lwq").string()), 0);
  ClassificationSchemeList list;
  list.SetFolders(user.string(), shipped.string());
  LwkSpec s;
  s.schemeCode = 1;
  DeviceData d;
  ASSERT_EQ(Load(d, Write("g.lwk", Lwk(s)), &list), 0);
  ASSERT_NE(d.LoadedScheme, nullptr);
  EXPECT_EQ(d.LoadedScheme->MaxAxleSpacing, 777u);
  EXPECT_STREQ(d.UsedSchemeName, "AustRoads");
  // Code 2 names "Swedish", which has no file in either folder, so only the name is recorded.
  s.schemeCode = 2;  // "Swedish" is not in the list
  ASSERT_EQ(Load(d, Write("h.lwk", Lwk(s)), &list), 0);
  EXPECT_EQ(d.LoadedScheme, nullptr);
  EXPECT_STREQ(d.FileSchemeName, "Swedish");
}

TEST_F(DataFileTest, ExtensionsAndUnopenableFiles) {
  DeviceData d;
  // A missing file gives kCannotOpen for an ".lwb" and for an ".ec1" alike.
  EXPECT_EQ(Load(d, (dir_ / "missing.lwb").string()), datafile::kCannotOpen);
  EXPECT_EQ(Load(d, (dir_ / "missing.ec1").string()), datafile::kCannotOpen);
  // A trailing slash names the folder itself, which is not a file.
  EXPECT_EQ(Load(d, dir_.string() + "/"), datafile::kNotAFile);
  ExpectEmptyStudy(d);
  EXPECT_EQ(Load(d, Write("notes.txt", {1})), datafile::kWrongExtension);
  EXPECT_EQ(Load(d, Write("noext", {1})), datafile::kWrongExtension);
  // ".ec" without a digit is a wrong extension. ".ec" followed by any digit, in either case, is
  // another maker's file, which still sets the title but loads no memory.
  EXPECT_EQ(Load(d, Write("x.ec", {1})), datafile::kWrongExtension);
  ExpectEmptyStudy(d);
  for (const char* name : {"x.ec3", "Y.EC0", "z.ec9"}) {
    EXPECT_EQ(Load(d, Write(name, {1, 2, 3})), datafile::kOtherMakersFile) << name;
    EXPECT_EQ(d.Title, name);
    EXPECT_EQ(d.RawMemory, nullptr);
  }
  // The dot in "/a.b/c" lies in a folder name, so there is no extension. Extensions come back
  // lower-cased.
  EXPECT_EQ(datafile::FileExtension("/a.b/c"), "");
  EXPECT_EQ(datafile::FileExtension("/a/B.LwK"), ".lwk");
  EXPECT_EQ(datafile::FileNameOf("/a/b/c.lwb"), "c.lwb");
}

}  // namespace
}  // namespace lwb
