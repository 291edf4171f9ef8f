// Registry storage of the bins and quality meters, in a temporary home.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Registry.h"
#include "study/Bins.h"
#include "study/QualityMeter.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using platform::Registry;
using platform::RegistryError;
using platform::RegistryStore;

// Every key sits under one test root, and SetUp gives each test a fresh temporary home, so values
// never carry over from one test to the next.
const std::string kRoot = "\\SOFTWARE\\LarkspurWorkbookTest";
const std::string kSpeedKey = kRoot + "\\SpeedBins";
const std::string kGapKey = kRoot + "\\GapBins";
const std::string kMeterKey = kRoot + "\\QualityMeters";

class SettingsRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lwb-settings-XXXXXX";
    // mkdtemp fills in the XXXXXX in place and returns null when it makes no folder; ASSERT_NE
    // then ends SetUp before the environment is touched.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home_ = tmpl;
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    // The variables are set before the reset so that the default store, when next created, is
    // built against the temporary home.
    RegistryStore::ResetDefault();
  }
  void TearDown() override {
    // The store is reset before its folder is removed, which drops the store opened on the files
    // being deleted.
    RegistryStore::ResetDefault();
    fs::remove_all(home_);
  }
  // Writes values straight into the store, as another program version might have left them.
  template <typename F>
  void Put(const std::string& key, F f) {
    // The key is opened with creation allowed. A failed open makes ASSERT_TRUE return from this
    // void helper, so f is never run.
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    f(reg);
    reg.CloseKey();
  }
  fs::path home_;
};

TEST_F(SettingsRegistry, MissingKeyGivesDefaultsAndCreatesNothing) {
  // Writing an unrelated value first makes the store file exist, so its write time and size can be
  // compared after the loads.
  Put(kRoot, [](Registry& r) { r.WriteInteger("Other", 1); });
  const fs::path file = RegistryStore::Default()->File();
  const auto before = fs::last_write_time(file);
  const auto size = fs::file_size(file);

  SpeedBins speed;
  GapBins gap;
  MeterSettings meters;
  // Each load of an absent key returns 0 and leaves defaults: 15 speed bins, 14 gap bins, and
  // "Excellent" as the sixth text of the first meter.
  EXPECT_EQ(speed.LoadFromRegistry(kSpeedKey), 0);
  EXPECT_EQ(gap.LoadFromRegistry(kGapKey), 0);
  EXPECT_EQ(meters.LoadFromRegistry(kMeterKey), 0);
  EXPECT_EQ(speed.NumBins, 15);
  EXPECT_EQ(gap.NumBins, 14);
  EXPECT_EQ(meters.Meters[0].Text[5], "Excellent");

  Registry reg;
  // Loading must neither create the missing keys nor touch the file.
  EXPECT_FALSE(reg.KeyExists(kSpeedKey));
  EXPECT_FALSE(reg.KeyExists(kMeterKey));
  EXPECT_EQ(fs::last_write_time(file), before);
  EXPECT_EQ(fs::file_size(file), size);
}

TEST_F(SettingsRegistry, BinsRoundTrip) {
  SpeedBins speed;
  speed.SetDefaults();
  speed.NumBins = 16;
  speed.MPHBins[15] = {"Very fast", false, 100.0f, 250.0f};
  speed.KPHBins[15] = {"", true, 160.5f, 400.0f};
  GapBins gap;
  gap.SetDefaults();
  gap.Bins[0].Name = "Tailgating";
  gap.Bins[0].UseRangeAsName = false;
  EXPECT_EQ(speed.SaveToRegistry(kSpeedKey), 0);
  EXPECT_EQ(gap.SaveToRegistry(kGapKey), 0);

  // The reset drops the in-memory store, so the loads below see only what reached the file.
  RegistryStore::ResetDefault();  // read back from the file
  SpeedBins speed2;
  GapBins gap2;
  speed2.LoadFromRegistry(kSpeedKey);
  gap2.LoadFromRegistry(kGapKey);
  EXPECT_EQ(speed2.NumBins, 16);
  for (int i = 0; i < 16; ++i) {
    // Each pair compares an original bin with its loaded copy, for both the MPH and the KPH lists
    // of all 16 bins.
    for (auto [a, b] :
         {std::pair{&speed.MPHBins[i], &speed2.MPHBins[i]}, {&speed.KPHBins[i], &speed2.KPHBins[i]}}) {
      EXPECT_EQ(a->Name, b->Name) << i;
      EXPECT_EQ(a->UseRangeAsName, b->UseRangeAsName) << i;
      EXPECT_EQ(a->Min, b->Min) << i;
      EXPECT_EQ(a->Max, b->Max) << i;
    }
  }
  EXPECT_EQ(gap2.NumBins, 14);
  EXPECT_EQ(gap2.GetBinText(0, true), "Tailgating");
  // Bin 13 was left at its default, and its text comes out as its range.
  EXPECT_EQ(gap2.GetBinText(13, true), "30-99999 Sec");

  Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kSpeedKey));
  // Value names use 1-based bin numbers, so index 15 is stored as MPHBin16Name,
  // MPHBin16UseRangeAsName and KPHBin16Min.
  EXPECT_DOUBLE_EQ(reg.ReadFloat("KPHBin16Min"), 160.5);
  EXPECT_EQ(reg.ReadString("MPHBin16Name"), "Very fast");
  EXPECT_FALSE(reg.ReadBool("MPHBin16UseRangeAsName"));
}

TEST_F(SettingsRegistry, BinCountsAndAbsentValues) {
  struct Case {
    int32_t stored;
    int32_t loaded;
  } cases[] = {{300, 256}, {-4, 15}, {0, 15}, {3, 3}};
  for (const auto& c : cases) {
    Registry reg;
    // The key is deleted on each pass so that values from the previous case cannot be read.
    reg.DeleteKey(kSpeedKey);
    Put(kSpeedKey, [&](Registry& r) {
      r.WriteInteger("NumBins", c.stored);
      r.WriteFloat("MPHBin1Min", 7.0);
    });
    SpeedBins speed;
    speed.LoadFromRegistry(kSpeedKey);
    EXPECT_EQ(speed.NumBins, c.loaded) << c.stored;
    // Only MPHBin1Min is stored, so every other value of the three bins is absent. Those load as
    // zero limits, empty names and UseRangeAsName true.
    if (c.stored == 3) {
      EXPECT_EQ(speed.MPHBins[0].Min, 7.0f);
      for (int i = 0; i < 3; ++i) {
        if (i > 0) {
          EXPECT_EQ(speed.MPHBins[i].Min, 0.0f);
        }
        EXPECT_EQ(speed.MPHBins[i].Max, 0.0f);
        EXPECT_EQ(speed.KPHBins[i].Min, 0.0f);
        EXPECT_TRUE(speed.MPHBins[i].UseRangeAsName);
        EXPECT_TRUE(speed.KPHBins[i].Name.empty());
      }
    }
  }
}

TEST_F(SettingsRegistry, ShorterListLeavesOldValues) {
  SpeedBins speed;
  speed.SetDefaults();
  speed.SaveToRegistry(kSpeedKey);
  speed.NumBins = 10;
  // The second save writes only the first 10 bins and leaves bins 11 to 15 in the key. Loading
  // still stops at the stored count.
  speed.SaveToRegistry(kSpeedKey);
  Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly(kSpeedKey));
  EXPECT_TRUE(reg.ValueExists("MPHBin15Max"));
  EXPECT_TRUE(reg.ValueExists("KPHBin11Name"));
  SpeedBins loaded;
  loaded.LoadFromRegistry(kSpeedKey);
  EXPECT_EQ(loaded.NumBins, 10);
  EXPECT_EQ(loaded.FindBin(false, 80.0f), 0);
}

TEST_F(SettingsRegistry, WrongTypeRaises) {
  // Each loader throws RegistryError on a value of the wrong type: a string count, an integer
  // where a gap limit must be 8-byte binary, or a string where a meter percentage must be an
  // integer.
  Put(kSpeedKey, [](Registry& r) { r.WriteString("NumBins", "15"); });
  Put(kGapKey, [](Registry& r) {
    r.WriteInteger("NumBins", 2);
    r.WriteInteger("Bin1Min", 3);  // a limit must be an 8-byte binary value
  });
  Put(kMeterKey, [](Registry& r) { r.WriteString("Meter1Percent1", "90"); });
  SpeedBins speed;
  GapBins gap;
  MeterSettings meters;
  EXPECT_THROW(speed.LoadFromRegistry(kSpeedKey), RegistryError);
  EXPECT_THROW(gap.LoadFromRegistry(kGapKey), RegistryError);
  EXPECT_THROW(meters.LoadFromRegistry(kMeterKey), RegistryError);
}

TEST_F(SettingsRegistry, MetersRoundTripAndMissingMarker) {
  MeterSettings meters;
  meters.SetDefaults();
  meters.Meters[1].Show = false;
  meters.Meters[1].Text[2] = "So-so";
  meters.Meters[1].Color[2] = 0x00ABCDEF;
  meters.Meters[0].Percent[1] = 85;
  meters.SaveToRegistry(kMeterKey);

  RegistryStore::ResetDefault();
  MeterSettings loaded;
  loaded.LoadFromRegistry(kMeterKey);
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(loaded.Meters[m].Show, meters.Meters[m].Show) << m;
    EXPECT_EQ(loaded.Meters[m].Percent, meters.Meters[m].Percent) << m;
    EXPECT_EQ(loaded.Meters[m].Color, meters.Meters[m].Color) << m;
    EXPECT_EQ(loaded.Meters[m].FontColor, meters.Meters[m].FontColor) << m;
    EXPECT_EQ(loaded.Meters[m].Text, meters.Meters[m].Text) << m;
  }
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(kMeterKey));
    // Meter values are named with 1-based meter and slot numbers: Meter1Percent2 is
    // Meters[0].Percent[1]. Meter3Color4 is Meters[2].Color[3], stored as a DWORD at its default.
    EXPECT_EQ(reg.ReadDword("Meter3Color4"), 0x00008000u);
    EXPECT_EQ(reg.ReadInteger("Meter1Percent2"), 85);
  }

  // A sixth Channel Quality threshold of 0 marks stored meters as absent: all three get defaults.
  meters.Meters[2].Percent[5] = 0;
  meters.SaveToRegistry(kMeterKey);
  // Loading into the object that already holds changed values must replace them all with defaults
  // once the marker reads 0.
  loaded.LoadFromRegistry(kMeterKey);
  EXPECT_TRUE(loaded.Meters[1].Show);
  EXPECT_EQ(loaded.Meters[1].Text[2], "Poor");
  EXPECT_EQ(loaded.Meters[0].Percent[1], 90);

  // So does an existing key that holds no meters.
  Put(kRoot + "\\EmptyMeters", [](Registry& r) { r.WriteInteger("Unrelated", 5); });
  MeterSettings empty;
  // The key exists but holds no meter values, so the third meter's sixth threshold loads as its
  // default 95.
  empty.LoadFromRegistry(kRoot + "\\EmptyMeters");
  EXPECT_EQ(empty.Meters[2].Percent[5], 95);
}

}  // namespace
}  // namespace lwb
