// The version-3 data file: every field at its offset, the processing values taken from the study's
// current settings, a round trip through the file reader, and the old file kept on every failure.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/BinaryIO.h"
#include "study/ClassificationScheme.h"
#include "study/DataFile.h"
#include "study/DeviceData.h"
#include "study/OldFormatFile.h"
#include "ui/UiTestFixtures.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::FileBytes;
using testing::MakeScheme;
using testing::TempFolder;

// Four version words the writer puts into the file; the test reads them back from offset 79 on.
constexpr std::array<int32_t, 4> kVersion = {1, 2, 3, 4};

// Gives the study non-default values in every block the file writes: header, settings, processing,
// status, an optional named scheme, and `memory` raw bytes.
void FillStudy(DeviceData& s, bool withScheme, int memory) {
  s.SetModelFromId("DL6102");
  std::strcpy(s.Header.SerialNumber, "SN12345");
  std::strcpy(s.Header.UnitId, "North Road");
  s.Settings.Metric = 1;
  std::strcpy(s.Settings.Location, "Main St");
  s.Processing.PostedSpeed = 88;
  s.Processing.DwellA = 0.031;
  s.Processing.DwellB = 0.047;
  for (int d = 0; d < 7; ++d) s.Processing.AxleFactors[d] = 2.0f + 0.25f * d;
  s.Status.FlashPagesUsed = 3;
  s.Status.StudyStart.Year = 2024;
  s.Status.StudyStart.Month = 5;
  s.Status.StudyStart.Day = 14;
  if (withScheme) {
    ClassificationScheme scheme = MakeScheme(1234, 1.0);
    s.SetScheme(&scheme, "TenLetters");
  }
  uint8_t* m = s.AllocateRawMemory(memory);
  // Byte i holds i*7+3 truncated to 8 bits (byte 1 is 10), so a shifted or shortened copy fails
  // the memcmp.
  for (int i = 0; i < memory; ++i) m[i] = static_cast<uint8_t>(i * 7 + 3);
  s.Modified = 1;
  s.Title = "keep.lwb";
}

TEST(OldFormatFile, EveryFieldAtItsOffset) {
  DeviceData s;
  FillStudy(s, true, 100);
  const std::vector<uint8_t> f = datafile::OldFormatBytes(s, kVersion);
  Bytes b(f);

  // The offsets below trace a 21-byte signature, the number 3, a word 1, a 50-byte zero-padded
  // program name at 29, four version words at 79, then the blocks from 107.
  EXPECT_EQ(std::string(f.begin(), f.begin() + 21), "LarkspurWorkbook.Data");
  EXPECT_EQ(b.U32(21), 3u);
  EXPECT_EQ(b.U32(25), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[29])), "Larkspur Workbook");
  for (size_t i = 29 + 17; i < 79; ++i) ASSERT_EQ(f[i], 0) << i;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(b.U32(79 + 4 * i), static_cast<uint32_t>(kVersion[i]));
  // 0x13 here, with a scheme and memory; WithoutSchemeOrMemory expects 3 at the same place.
  EXPECT_EQ(b.U32(103), 0x13u);

  platform::ByteWriter header;
  s.Header.Write(header);
  // The header block is 60 bytes: it ends where the 517-byte settings block starts at 167, which
  // in turn ends at 684.
  EXPECT_TRUE(b.Has(107, header.data()));
  platform::ByteWriter settings;
  s.Settings.Write(settings);
  ASSERT_EQ(settings.size(), 517u);
  EXPECT_TRUE(b.Has(167, settings.data()));

  // The old block carries the processing values the study uses now (metric: km/h as they are).
  EXPECT_EQ(f[684 + 1], 88);
  // Inside the 419-byte old block, posted speed is byte 1, DwellA and DwellB are doubles at 3 and
  // 11, and the seven axle factors are floats from 135.
  EXPECT_DOUBLE_EQ(b.F64(684 + 3), 0.031);
  EXPECT_DOUBLE_EQ(b.F64(684 + 11), 0.047);
  for (int d = 0; d < 7; ++d) EXPECT_FLOAT_EQ(b.F32(684 + 135 + 4 * d), 2.0f + 0.25f * d);

  platform::ByteWriter status;
  s.Status.Write(status);
  s.Status.StudyStart.Write(status);
  ASSERT_EQ(status.size(), 77u);
  // 684 + 419 puts the status block at 1103; its 77 bytes end at 1180, where the scheme name
  // starts.
  EXPECT_TRUE(b.Has(1103, status.data()));

  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[1180])), "TenLetters");
  // The name field is 256 bytes: 10 for the name and 246 zeros, with the scheme itself following
  // at 1436.
  for (size_t i = 1190; i < 1436; ++i) ASSERT_EQ(f[i], 0) << i;  // 246 zero bytes after the name

  platform::ByteWriter scheme;
  ClassificationScheme::WriteToHandle(*s.LoadedScheme, scheme);
  EXPECT_TRUE(b.Has(1436, scheme.data()));
  const size_t memoryAt = 1436 + scheme.size();
  EXPECT_EQ(b.U32(memoryAt), 100u);
  ASSERT_EQ(f.size(), memoryAt + 4 + 100);
  EXPECT_EQ(std::memcmp(&f[memoryAt + 4], s.RawMemory.get(), 100), 0);
}

TEST(OldFormatFile, WithoutSchemeOrMemory) {
  DeviceData s;
  FillStudy(s, false, 0);
  const std::vector<uint8_t> f = datafile::OldFormatBytes(s, kVersion);
  Bytes b(f);
  EXPECT_EQ(b.U32(103), 3u);
  // With no scheme, neither the name field nor the scheme is written, so the length word sits at
  // 1180 and the file is 1180 + 4 bytes.
  EXPECT_EQ(b.U32(1180), 0u);  // the memory length right after the status block
  EXPECT_EQ(f.size(), 1184u);
}

TEST(OldFormatFile, MphStudyStoresTheNearestMphAndZeroBlockGetsTheSettings) {
  DeviceData s;
  FillStudy(s, false, 0);
  s.Settings.Metric = 0;
  // 89 km/h is about 55.3 mph, stored as 55 in byte 1 because the study is not metric.
  s.Processing.PostedSpeed = 89;  // 55.3 mph
  std::memset(s.OldSetup, 0, sizeof s.OldSetup);
  // OldSetup is cleared first, so the values checked below must come from the study's processing
  // settings; only this marker byte is left as the study holds it.
  s.OldSetup[200] = 0x5A;  // bytes the settings do not own stay as the study holds them
  const std::array<uint8_t, 419> block = datafile::OldSetupBlockFor(s);
  EXPECT_EQ(block[1], 55);
  EXPECT_EQ(block[200], 0x5A);
  Bytes b(std::vector<uint8_t>(block.begin(), block.end()));
  EXPECT_DOUBLE_EQ(b.F64(3), 0.031);
  // Axle factor 6, at 135 + 4*6: 2.0 + 0.25*6 = 3.5.
  EXPECT_FLOAT_EQ(b.F32(135 + 24), 3.5f);
}

TEST(OldFormatFile, RoundTripThroughTheReaderAndTheStudyStaysAsItWas) {
  TempFolder dir;
  DeviceData s;
  FillStudy(s, true, 100);
  const std::string path = dir.File("old.lwb");
  ASSERT_EQ(datafile::SaveOldFormatFile(s, path, kVersion), 0);
  EXPECT_EQ(s.Modified, 1);
  EXPECT_EQ(s.Title, "keep.lwb");
  EXPECT_TRUE(s.Path.empty());

  DeviceData r;
  ASSERT_EQ(r.LoadFromFile(path, nullptr), 0);
  EXPECT_EQ(r.Processing, s.Processing);
  EXPECT_EQ(r.Settings, s.Settings);
  EXPECT_EQ(r.Status.ChannelCount, 2);  // the old layout is a two-channel study
  EXPECT_EQ(r.Layout.HoseCount, 2);
  EXPECT_STREQ(r.Header.UnitId, "North Road");
  EXPECT_STREQ(r.FileSchemeName, "TenLetters");
  ASSERT_TRUE(r.LoadedScheme);
  EXPECT_EQ(r.LoadedScheme->SchemeId, 1234u);
  EXPECT_EQ(r.LoadedScheme->CompareRules(s.LoadedScheme.get()), 0);
  ASSERT_EQ(r.RawMemoryLength, 100);
  EXPECT_EQ(std::memcmp(r.RawMemory.get(), s.RawMemory.get(), 100), 0);
}

TEST(OldFormatFile, FailuresKeepTheOldFile) {
  TempFolder dir;
  DeviceData s;
  FillStudy(s, false, 10);
  const std::string txt = dir.File("notes.txt");
  const std::string lwb = dir.File("old.lwb");
  std::ofstream(txt) << "mine";
  std::ofstream(lwb) << "previous";

  // An existing file with the wrong extension is left alone, and a new file of that kind is never
  // created.
  EXPECT_EQ(datafile::SaveOldFormatFile(s, txt, kVersion), datafile::kWrongExtension);
  EXPECT_EQ(datafile::SaveOldFormatFile(s, dir.File("new.txt"), kVersion), datafile::kWrongExtension);
  EXPECT_FALSE(fs::exists(dir.File("new.txt")));
  // The final atomic rename fails, so old.lwb cannot be replaced.
  platform::FailAtomicRenamesForTesting(true);
  EXPECT_EQ(datafile::SaveOldFormatFile(s, lwb, kVersion), datafile::kWriteFailed);
  platform::FailAtomicRenamesForTesting(false);

  EXPECT_EQ(FileBytes(txt), "mine");
  EXPECT_EQ(FileBytes(lwb), "previous");
  // Only the two original files remain: no failed save leaves another file in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace lwb
