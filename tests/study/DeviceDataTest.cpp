/*
 * Checks DeviceData behaviour case by case. It covers how a model id picks the model number,
 * family, shown name and flags, how firmware text becomes a packed version, and how device dates
 * map to KMDateTime. It also covers what TakeDownload moves, what Clear resets or keeps, how
 * decoding follows the model and each study's own tick rate, how lane masks come from the layout,
 * and how SetScheme copies a scheme. Each test builds its own DeviceData objects, so no state
 * passes between tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "study/DeviceData.h"

using namespace lwb;

// Ids are trimmed of surrounding spaces and line ends but matched with case, so "dl6300" is
// unknown. An unknown id gives model 0, family 0 and the trimmed id as its name. Several ids can
// map to one model, as DL6100, DL6100BL and KV1 all give model 3.
TEST(DeviceData, ModelTable) {
  struct Case {
    const char* id;
    int model;
    int family;
    const char* name;
    uint8_t highRes;
  };
  const Case cases[] = {
      {"CURLEWMARK", 1, 5, "CURLEWMARK-14", 7},  // model 1 leaves the flags (7 = untouched marker)
      {"QV1", 2, 5, "Whimbrel", 0},
      {"DL6100", 3, 5, "Dunlin 6100", 1},
      {"DL6100BL", 3, 5, "Dunlin 6100", 1},
      {"KV1", 3, 5, "Dunlin 6100", 1},
      {"  DL6300\r\n", 5, 5, "Dunlin 6300", 1},
      {"dl6300", 0, 0, "dl6300", 0},
      {"HP Generator 8", 6, 5, "Hose Pulse Generator 8", 0},
      {"GW2", 7, 5, "Godwit II", 0},
      {"DL6102", 8, 5, "Dunlin 6102", 1},
      {"LANTERNFLY", 4, 4, "Lanternfly", 0},
      {"SK70", 301, 3, "SK7700", 0},
      {"SK75", 302, 3, "SK7800", 0},
      {" Mystery unit ", 0, 0, "Mystery unit", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    DeviceData d;
    // HighRes starts at 7, a value no model sets, so the table shows which models write the flag
    // and which leave it.
    d.HighRes = 7;
    d.RemoveDwells = 0;
    EXPECT_EQ(d.SetModelFromId(c.id), 0);
    EXPECT_EQ(d.Header.ModelNumber, c.model);
    EXPECT_EQ(d.Header.DeviceFamily, c.family);
    EXPECT_EQ(d.ModelName(), c.name);
    EXPECT_EQ(d.HighRes, c.highRes);
    // Every id, known or unknown, sets RemoveDwells to 1 except model 1, which keeps the 0 set
    // above.
    EXPECT_EQ(d.RemoveDwells, c.model == 1 ? 0 : 1);
  }
  DeviceData d;
  d.SetModelFromId("CURLEWMARK");
  // For model 1 the shown name is the id followed by the variant, so changing ModelVariant changes
  // the suffix.
  d.ModelVariant = 18;
  EXPECT_EQ(d.ModelName(), "CURLEWMARK-18");
  // Only the first 16 characters are kept.
  d.SetModelFromId("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_STREQ(d.ModelId, "ABCDEFGHIJKLMNOP");
  d.Header.DeviceFamily = 5;
  // A null id is refused with 1 but still zeroes the model number.
  EXPECT_EQ(d.SetModelFromId(nullptr), 1);
  EXPECT_EQ(d.Header.ModelNumber, 0);
  EXPECT_EQ(d.Header.DeviceFamily, 5);  // left as it was
}

// The packed version is major × 100000 + minor, so "V1.06b" gives 100006, and a lowercase letter
// after the number goes to FirmwareLetter. The V is optional, and a part that is not a number
// counts as 0, so "Vx.1" gives 1 and "V1.2-3" gives 100000. For SK70, "SK70 C5" gives ('C' − 64) ×
// 100000 + '5' × 100 = 3 × 100000 + 53 × 100 = 305300, and its shown text is the raw string. For
// an unknown model the version stays 0.
TEST(DeviceData, FirmwareVersions) {
  struct Case {
    const char* id;
    const char* text;
    uint32_t version;
    uint32_t letter;
    uint8_t noUpdates;
    const char* shown;
  };
  const Case cases[] = {
      {"DL6300", "V1.06b", 100006, 'b', 0, "V1.06"},
      {"DL6300", "2.10 B", 200010, 0, 0, "V2.10"},
      {"DL6300", "V1.06 B", 100006, 0, 1, "V1.06"},
      {"LANTERNFLY", "V3", 300000, 0, 0, "V3.00"},
      {"DL6300", "Vx.1", 1, 0, 0, "V0.01"},
      {"DL6300", "V1.2-3", 100000, 0, 0, "V1.00"},
      {"SK70", "SK70 C5", ('C' - 64) * 100000u + '5' * 100u, 0, 0, "SK70 C5"},
      {"SK70", "SK70 15", '1' * 100u, 0, 0, "SK70 15"},
      {"unknown", "V1.06", 0, 0, 0, "V0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DeviceData d;
    d.SetModelFromId(c.id);
    EXPECT_EQ(d.SetFirmwareVersion(c.text), 0);
    EXPECT_EQ(d.Header.FirmwareVersion, c.version);
    EXPECT_EQ(d.Header.FirmwareLetter, c.letter);
    EXPECT_EQ(d.NoFirmwareUpdates, c.noUpdates);
    EXPECT_EQ(d.FirmwareText(), c.shown);
  }
  DeviceData d;
  d.SetModelFromId("DL6300");
  // FirmwareString holds at most 7 characters, so the digits past that point are dropped.
  d.SetFirmwareVersion("V12.345678");
  EXPECT_STREQ(d.FirmwareString, "V12.345");
  EXPECT_EQ(d.SetFirmwareVersion(nullptr), 1);
  EXPECT_EQ(d.Header.FirmwareVersion, 0u);
}

TEST(DeviceData, DeviceDates) {
  // The fields run second, minute, hour, day, month, year, so {5, 4, 3, 2, 1, 2024} is 2024-01-02
  // 03:04:05.
  EXPECT_EQ(DeviceDateToDateTime({5, 4, 3, 2, 1, 2024}), KMDateTime().EncodeDateTime(2024, 1, 2, 3, 4, 5));
  EXPECT_EQ(DeviceDateToDateTime({0, 0, 0, 1, 1, 1970}), KMDateTime());
  // A date that is none gives 0, never a value past every real date (which would print as the year
  // 60267): the empty status block of a study read from no unit, a damaged month, day or year.
  const DEVICE_DATE_DATA none[] = {
      {},                     // all zero
      {0, 0, 0, 1, 0, 2024},  // month 0
      {0, 0, 0, 1, 13, 2024},
      {0, 0, 0, 0, 1, 2024},  // day 0
      {0, 0, 0, 32, 1, 2024},
      {0, 0, 0, 1, 1, 1969},  // before the first date the type holds
      {0, 0, 0, 1, 1, 0},
  };
  for (const DEVICE_DATE_DATA& d : none) {
    const KMDateTime t = DeviceDateToDateTime(d);
    EXPECT_EQ(t, KMDateTime()) << int(d.Day) << "/" << int(d.Month) << "/" << d.Year;
    EXPECT_EQ(t.FormatDateYMD("-"), "1970-01-01");
    EXPECT_FALSE(t.IsYearInRange(2000, 2200));  // the device panel's check still calls it implausible
  }
}

// TakeDownload ignores a null source and the study itself. From another study it takes the raw
// buffer pointer itself, points DecodeSource at it, copies the model id, firmware, variant and
// channel count, and leaves the source with no memory.
TEST(DeviceData, TakeDownloadMovesMemoryAndIdentity) {
  DeviceData thread, study;
  thread.SetModelFromId("DL6300");
  thread.SetFirmwareVersion("V2.01");
  thread.ModelVariant = 3;
  thread.Status.ChannelCount = 4;
  std::memcpy(thread.AllocateRawMemory(4), "\x91\x01\x92\x02", 4);
  study.AllocateRawMemory(100);
  study.DecodeSource = study.RawMemory.get();
  study.DecodeSourceLength = 100;
  // This chunk points into the study's own buffer, so it has to go once TakeDownload replaces that
  // buffer.
  study.NewestChunk.Append()->Start = study.RawMemory.get();

  study.TakeDownload(nullptr);
  study.TakeDownload(&study);
  EXPECT_EQ(study.RawMemoryLength, 100);
  EXPECT_EQ(study.NewestChunk.Size(), 1u);

  const uint8_t* memory = thread.RawMemory.get();
  study.TakeDownload(&thread);
  EXPECT_EQ(study.RawMemory.get(), memory);
  EXPECT_EQ(study.RawMemoryLength, 4);
  EXPECT_EQ(study.DecodeSource, memory);
  EXPECT_TRUE(study.NewestChunk.Empty());  // chunks into the replaced memory are gone
  EXPECT_STREQ(study.ModelId, "DL6300");
  EXPECT_EQ(study.Header.FirmwareVersion, 200001u);
  EXPECT_EQ(study.ModelVariant, 3);
  EXPECT_EQ(study.Status.ChannelCount, 4);
  EXPECT_EQ(thread.RawMemory, nullptr);
  EXPECT_EQ(thread.RawMemoryLength, 0);
}

// Construction sets RemoveDwells and HighRes to 1 with no loaded scheme. Clear returns the unit
// identity, live values, generator tables and per-run limits to their starting values, frees the
// memory and day lists, and points the Active pointers back at the study's own members.
TEST(DeviceData, ConstructionAndClear) {
  DeviceData d;
  EXPECT_EQ(d.RemoveDwells, 1);
  EXPECT_EQ(d.HighRes, 1);
  EXPECT_EQ(d.LoadedScheme, nullptr);
  d.SetModelFromId("QV1");
  d.Title = "x";
  d.Modified = 1;
  d.AllocateRawMemory(10);
  d.DayHits.Append();
  d.Layout.LaneCount = 3;
  // What a previous unit or run left behind.
  d.Extra.BatteryVoltage = 1234;
  d.LiveCounters[17] = 9;
  d.GeneratorVehicleTable[39][10] = 1;
  d.GeneratorPatternTable[15][31] = 1;
  d.PasswordsEnabled = 1;
  d.NoFirmwareUpdates = 1;
  d.ModelVariant = 18;
  d.Status.ChannelCount = 4;
  d.HighRes = 0;
  d.RemoveDwells = 0;
  d.SchemeListIndex = -1;
  d.MaxRuleIndex[3] = 7;
  d.MaxAxleSpacing = 900;
  d.TickRate = 1200;
  d.SpeedBinSettings.NumBins = 5;
  d.Counters.EchoesRemoved = 3;
  d.ClassTableCounts[5] = 2;
  d.ClassTableTotal = 2;
  d.Clear();
  EXPECT_EQ(d.Extra.BatteryVoltage, 0u);
  EXPECT_EQ(d.LiveCounters[17], 0);
  EXPECT_EQ(d.GeneratorVehicleTable[39][10], 0);
  EXPECT_EQ(d.GeneratorPatternTable[15][31], 0);
  EXPECT_EQ(d.PasswordsEnabled, 0);
  EXPECT_EQ(d.NoFirmwareUpdates, 0);
  EXPECT_EQ(d.ModelVariant, 0);
  EXPECT_EQ(d.Status.ChannelCount, 0);
  EXPECT_EQ(d.HighRes, 1);
  EXPECT_EQ(d.RemoveDwells, 1);
  EXPECT_EQ(d.SchemeListIndex, 0);
  EXPECT_EQ(d.MaxRuleIndex[3], 0);
  EXPECT_EQ(d.MaxAxleSpacing, 0);
  EXPECT_EQ(d.TickRate, 0);
  // The bins, the statistics and the class-table counts stay for the next run.
  EXPECT_EQ(d.SpeedBinSettings.NumBins, 5);
  EXPECT_EQ(d.Counters.EchoesRemoved, 3);
  EXPECT_EQ(d.ClassTableCounts[5], 2u);
  EXPECT_EQ(d.ClassTableTotal, 2u);
  EXPECT_EQ(d.RawMemoryLength, 0);
  EXPECT_EQ(d.DecodeSource, nullptr);
  EXPECT_TRUE(d.DayHits.Empty());
  EXPECT_EQ(d.Header.ModelNumber, 0);
  EXPECT_EQ(d.ModelId[0], 0);
  EXPECT_TRUE(d.Title.empty());
  EXPECT_EQ(d.Modified, 0);
  EXPECT_EQ(d.ActiveLayout, &d.Layout);
  EXPECT_EQ(d.ActiveProcessing, &d.Processing);
  EXPECT_EQ(d.ActiveSettings, &d.Settings);
  EXPECT_EQ(d.Layout.LaneCount, 3);  // the layout stays
  // A negative size allocates nothing and returns null.
  EXPECT_EQ(d.AllocateRawMemory(-1), nullptr);
}

// The six bytes hold 0x1000 = 4096 ticks, least significant byte first. A fresh study converts at
// 32768 ticks per second, giving 0.125 s, while a decoded QV1 study gives 1.0 s at its own 4096.
TEST(DeviceData, DecodeByModelWithTheStudysOwnTickRate) {
  const uint8_t second[6] = {0x00, 0x10, 0, 0, 0, 0};
  DeviceData fresh;
  EXPECT_DOUBLE_EQ(fresh.CounterToSeconds(second), 4096.0 / 32768.0);
  EXPECT_EQ(fresh.TickRate, 32768.0);

  DeviceData slow;
  slow.SetModelFromId("QV1");  // 4096 ticks per second
  std::memcpy(slow.AllocateRawMemory(6), "\xD1\x00\x10\x00\x00\x00", 6);
  slow.DecodeSource = slow.RawMemory.get();
  slow.DecodeSourceLength = 6;
  int32_t damaged = 0, backwards = 0, chunks = 0;
  // DecodeMemory returns the bytes consumed, here all 6, calls the callback once per chunk and
  // sets TickRate from the model.
  EXPECT_EQ(slow.DecodeMemory(&damaged, &backwards, [&](MEMORY_CHUNK_LLIST&) { ++chunks; }), 6);
  EXPECT_EQ(chunks, 1);
  EXPECT_EQ(slow.TickRate, 4096.0);

  // Decoding another study at another rate leaves this study's conversions alone.
  DeviceData packed;
  packed.SetModelFromId("SK70");
  std::memcpy(packed.AllocateRawMemory(2), "\x40\x05", 2);
  packed.DecodeSource = packed.RawMemory.get();
  packed.DecodeSourceLength = 2;
  EXPECT_EQ(packed.DecodeMemoryPacked(&damaged, &backwards, nullptr), 2);
  EXPECT_EQ(packed.TickRate, 1200.0);
  // slow still converts at 4096 after packed set 1200, so the rate belongs to each study.
  EXPECT_DOUBLE_EQ(slow.CounterToSeconds(second), 1.0);
  slow.DecodeChunkHits(slow.DecodeSource, 6, slow.DayHits, slow.NewestChunk.Oldest()->StartCounter);
  ASSERT_EQ(slow.DayHits.Size(), 1u);
  EXPECT_DOUBLE_EQ(slow.DayHits.Oldest()->Time.Seconds(), 1.0);

  struct Case {
    const char* id;
    int32_t result;
  };
  // CURLEWMARK decoding is refused with -1, and the two generator models return 0. None of the
  // three yields a chunk, and DecodeChunkHits gives none of them a hit from the same bytes.
  for (const Case& c : {Case{"CURLEWMARK", -1}, Case{"HP Generator 8", 0}, Case{"GW2", 0}}) {
    DeviceData d;
    d.SetModelFromId(c.id);
    std::memcpy(d.AllocateRawMemory(6), "\xD1\x00\x10\x00\x00\x00", 6);
    d.DecodeSource = d.RawMemory.get();
    d.DecodeSourceLength = 6;
    EXPECT_EQ(d.DecodeMemory(&damaged, &backwards, nullptr), c.result) << c.id;
    EXPECT_TRUE(d.NewestChunk.Empty()) << c.id;
    d.DecodeChunkHits(d.DecodeSource, 6, d.DayHits, second);
    EXPECT_TRUE(d.DayHits.Empty()) << c.id;
  }
}

// Each lane n sets bit n−1 in the mask of every channel its hoses sit on. Lane 1's hoses 1 and 2
// sit on B and A, so both get 1, and lane 2's hose 4 on D gives 2. Channel C, used by no lane,
// stays 0.
TEST(DeviceData, SplitUsesTheLayoutsLaneMasks) {
  DeviceData d;
  d.Layout.HoseCount = 4;
  d.Layout.LaneCount = 2;
  d.Layout.SetChannelMap(2, 1, 3, 4);  // hose 1 on B, hose 2 on A
  d.Layout.Lanes[0].PrimaryHose = 1;   // lane 1: B then A
  d.Layout.Lanes[0].SecondHose = 2;
  d.Layout.Lanes[1].PrimaryHose = 4;  // lane 2: D only
  uint8_t masks[4];
  d.ChannelLaneMasks(masks);
  EXPECT_EQ(masks[0], 1);
  EXPECT_EQ(masks[1], 1);
  EXPECT_EQ(masks[2], 0);
  EXPECT_EQ(masks[3], 2);
  d.Layout.LaneCount = 99;  // a damaged layout must not reach beyond the four lanes
  d.ChannelLaneMasks(masks);
  EXPECT_EQ(masks[3], 2);
}

// SetScheme stores its own copy, drops the working scheme and the day hit and chunk lists built
// under the old scheme, and keeps at most 255 characters of the 300-character name.
TEST(DeviceData, SetSchemeKeepsAnOwnCopyAndDropsDerivedLists) {
  DeviceData d;
  ClassificationScheme scheme;
  scheme.SchemeId = 4242;
  d.DayHits.Append();
  d.NewestChunk.Append();
  d.WorkingScheme = std::make_unique<ClassificationScheme>();
  d.SetScheme(&scheme, std::string(300, 'n'));
  ASSERT_NE(d.LoadedScheme, nullptr);
  EXPECT_NE(d.LoadedScheme.get(), &scheme);
  EXPECT_EQ(d.LoadedScheme->SchemeId, 4242u);
  EXPECT_EQ(d.WorkingScheme, nullptr);
  EXPECT_TRUE(d.DayHits.Empty());
  EXPECT_TRUE(d.NewestChunk.Empty());
  EXPECT_EQ(d.SchemeName(), std::string(255, 'n'));
  // A null scheme clears the loaded copy but still records the given name.
  d.SetScheme(nullptr, "none");
  EXPECT_EQ(d.LoadedScheme, nullptr);
  EXPECT_EQ(d.SchemeName(), "none");
}
