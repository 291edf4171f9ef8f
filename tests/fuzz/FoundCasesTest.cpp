// One test for each fault a found case shows (the cases lie in found/<target>/); the regression runner
// replays the same files through the fuzz targets.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "FuzzSupport.h"
#include "platform/BinaryIO.h"
#include "study/Binning.h"
#include "study/DataFile.h"

namespace fs = std::filesystem;
using namespace lwb;

namespace {

std::string Found(const std::string& target, const std::string& name) {
  return (fs::path(LWB_TEST_SOURCE_DIR) / "tests" / "fuzz" / "found" / target / name).string();
}
std::string Corpus(const std::string& target, const std::string& name) {
  return (fs::path(LWB_TEST_SOURCE_DIR) / "tests" / "fuzz" / "corpus" / target / name).string();
}

int32_t Process(DeviceData& d) {
  d.SpeedBinSettings.SetDefaults();
  d.GapBinSettings.SetDefaults();
  d.ProcessData(false);
  return d.Counters.TotalVehicles;
}

bool LoadMemoryCase(const std::string& path, DeviceData& d) {
  std::vector<uint8_t> bytes;
  return platform::ReadWholeFile(path, bytes) && fuzz::StudyFromMemoryInput(bytes.data(), bytes.size(), d);
}

}  // namespace

TEST(FoundAxleFactors, AFactorOutsideWhatThePreferencesAcceptTakesTheDefault) {
  struct {
    double f;
    bool usable;
  } cases[] = {{2.0, true},    {0.5, true},    {FLT_MIN, true}, {0.0, false}, {-2.0, false},
               {1e-38, false}, {1e-45, false}, {1e39, false},   {NAN, false}, {INFINITY, false}};
  for (const auto& c : cases) EXPECT_EQ(ProcessingSettings::UsableAxleFactor(c.f), c.usable) << c.f;

  DeviceData d;
  ASSERT_EQ(d.LoadFromFile(Found("datafile_lwb", "axle-factor-denormal.lwb"), &fuzz::ShippedSchemes()), 0);
  for (float f : d.Processing.AxleFactors) EXPECT_EQ(f, 2.0f);
  const int32_t vehicles = Process(d);
  EXPECT_GT(vehicles, 0);
  EXPECT_LT(vehicles, 100);  // about 30 vehicles' hits halved
  fuzz::CheckProcessed(d);
}

TEST(FoundAxleFactors, TheVolumeStepSaturatesInsteadOfOverflowing) {
  LAYOUT_DATA layout;
  fuzz::MemoryLayout(4, layout);  // one hose: a volume lane
  ProcessingSettings p;
  for (float& f : p.AxleFactors) f = 1e-30f;  // usable, but hits / factor is beyond any count
  COUNTER_DATA stats;
  float carry[4] = {};
  for (int i = 0; i < 3; ++i) {
    BINNED_DATA r;
    r.Start.EncodeDateTime(2025, 6, 3, 9, static_cast<uint8_t>(i), 0);
    r.Hits[0] = 100;
    VolumeStep(r, carry, layout, p, stats);
    EXPECT_EQ(r.Vehicles[0], INT32_MAX);
  }
  EXPECT_EQ(stats.TotalVehicles, INT32_MAX);
  EXPECT_EQ(stats.LaneVehicleTotals[0], INT32_MAX);
}

// Which dwell B an older file's 0.0 means: dwell A, as the current file version has always read it.
TEST(FoundDwellB, AnOlderFileProcessesTheSameBeforeAndAfterSaveAndReopen) {
  DeviceData opened;
  ASSERT_EQ(opened.LoadFromFile(Found("datafile_lwb", "version-3-median-dwell-b-zero.lwb"),
                                &fuzz::ShippedSchemes()),
            0);
  ASSERT_EQ(opened.Layout.Median, 1);
  EXPECT_EQ(opened.Processing.DwellA, 0.055);
  EXPECT_EQ(opened.Processing.DwellB, 0.055);
  const int32_t direct = Process(opened);
  EXPECT_GT(direct, 0);

  const std::string saved = fuzz::TempPath("reopened.lwb");
  ASSERT_EQ(opened.SaveToFile(saved), 0);
  DeviceData reopened;
  ASSERT_EQ(reopened.LoadFromFile(saved, &fuzz::ShippedSchemes()), 0);
  EXPECT_EQ(Process(reopened), direct);
  EXPECT_EQ(std::memcmp(&reopened.Counters, &opened.Counters, sizeof(COUNTER_DATA)), 0);

  // The older single-study file follows the same rule.
  DeviceData lwk;
  ASSERT_EQ(lwk.LoadFromFile(Corpus("datafile_lwk", "pair-fhwa.lwk"), &fuzz::ShippedSchemes()), 0);
  EXPECT_EQ(lwk.Processing.DwellA, 0.03);
  EXPECT_EQ(lwk.Processing.DwellB, 0.03);
}

TEST(FoundSchemeCompare, SchemesWithoutClassesCompareWithoutTouchingATable) {
  ClassificationScheme unreadable;
  EXPECT_NE(unreadable.LoadFromFile(Found("scheme", "cut-short-no-classes.lwq")), 0);
  EXPECT_EQ(unreadable.ClassCount, 0);
  ClassificationScheme empty;
  EXPECT_EQ(unreadable.CompareUnclassified(&empty), 0);
  EXPECT_EQ(unreadable.CompareUnclassified(&unreadable), 0);
  EXPECT_EQ(unreadable.CompareUnclassified(&fuzz::ShippedScheme("FHWA")), -2);
  EXPECT_EQ(fuzz::ShippedScheme("FHWA").CompareUnclassified(&fuzz::ShippedScheme("FHWA")), 0);
}

// The single rule "axle count 0..0" can classify no real piece: re-clustering without use-all-axles
// on two lanes makes no vehicle at all instead of hundreds of thousands of empty ones.
TEST(FoundRecluster, PiecesKeepAnAxleAndEmptyPiecesAreNoVehicles) {
  DeviceData d;
  ASSERT_TRUE(LoadMemoryCase(Found("memory", "recluster-two-lanes-no-axles-left"), d));
  ASSERT_EQ(d.Layout.LaneCount, 2);
  EXPECT_EQ(Process(d), 0);
  EXPECT_EQ(d.Counters.UsedAxles, 0);
  EXPECT_GT(d.Counters.LaneUnclassifiedClusters[0] + d.Counters.LaneUnclassifiedClusters[1], 20);

  // The same traffic with the shipped FHWA without use-all-axles: every vehicle has its axles.
  DeviceData f;
  ASSERT_TRUE(LoadMemoryCase(Found("memory", "recluster-two-lanes-no-axles-left"), f));
  f.SetScheme(&fuzz::OddScheme(1), "FHWA without use-all-axles");
  const int32_t vehicles = Process(f);
  EXPECT_GT(vehicles, 30);
  EXPECT_LE(vehicles, 60);
  EXPECT_GE(f.Counters.UsedAxles, 2 * vehicles);
}

TEST(FoundBinning, RecordsAfterAStudyStartInsideAMinuteStayOnWholeMinutes) {
  DeviceData d;
  ASSERT_TRUE(LoadMemoryCase(Found("memory", "start-inside-minute-quiet-first-day"), d));
  Process(d);
  ASSERT_GE(d.MinuteBins.Size(), 2u);
  const BINNED_DATA* first = d.MinuteBins.Oldest();
  EXPECT_EQ(first->Start.GetValue() % 60'000'000, 30'000'000u);  // 21:17:30
  for (const BINNED_DATA* r = first->Newer; r; r = r->Newer) EXPECT_EQ(r->Start.GetValue() % 60'000'000, 0u);
}
