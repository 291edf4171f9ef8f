// Studies for the weekly report tests: hand-made one-minute interval records (exact control over every
// minute) and synthesized traffic processed with the shipped FHWA scheme.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reports/ReportFixtures.h"
#include "study/DeviceData.h"
#include "study/KMDateTime.h"
#include "study/RangeSelection.h"
#include "synth/Synth.h"

namespace lwb::test {

// At() and Plus() come from ReportFixtures.h.

// A study with the given lanes, classes and speed bins and a list of one-minute records that the test
// fills. Records follow each other without gaps, as processing leaves them.
class RecordStudy {
 public:
  explicit RecordStudy(const std::vector<std::string>& laneNames, int classes = 3, int speedBins = 4) {
    study = std::make_unique<DeviceData>();
    study->MinuteBinInterval = 1;
    study->Layout.LaneCount = static_cast<int32_t>(laneNames.size());
    for (size_t i = 0; i < laneNames.size(); ++i)
      std::strncpy(study->Layout.Lanes[i].Name, laneNames[i].c_str(), LANE_DATA::kNameSize - 1);
    study->WorkingScheme = std::make_unique<ClassificationScheme>();
    study->WorkingScheme->SetClassCount(static_cast<uint8_t>(classes));
    study->SpeedBinSettings.SetDefaults();
    study->SpeedBinSettings.NumBins = speedBins;
  }

  // A record at minute t (after every record so far) with vehicles per lane; each vehicle of lane e
  // counts in class (e % classes) and speed bin 1 + (e % bins), with axles = 2 x vehicles.
  BINNED_DATA& Add(const KMDateTime& t, const std::array<int32_t, 4>& vehicles) {
    BINNED_DATA* last = study->MinuteBins.Newest();
    if (last) last->EmptyIntervalsAfter = static_cast<int32_t>((t.GetValue() - last->Start.GetValue()) / KMDateTime::kMicrosPerMinute) - 1;
    BINNED_DATA* r = study->MinuteBins.Append();
    r->Start = t;
    const int classes = study->WorkingScheme->ClassCount;
    const int bins = study->SpeedBinSettings.NumBins;
    r->AllocateTables(bins, classes, 0);
    for (int e = 0; e < 4; ++e) {
      r->Vehicles[e] = vehicles[e];
      r->Axles[e] = 2 * vehicles[e];
      if (vehicles[e] == 0) continue;
      if (classes > 0) r->AddLaneClass(e, e % classes, vehicles[e]);
      if (bins > 0) {
        r->AddLaneSpeedBin(e, 1 + e % bins, vehicles[e]);
        if (classes > 0) r->AddSpeedClass(e, 1 + e % bins, 1 + e % classes, vehicles[e]);
      }
    }
    return *r;
  }
  // The last record's run reaches `minutes` minutes beyond it.
  void EndRun(int32_t minutes) { study->MinuteBins.Newest()->EmptyIntervalsAfter = minutes; }

  // Records for every minute in [from, to) with vehicles from f(minute).
  void Fill(const KMDateTime& from, const KMDateTime& to,
            const std::function<std::array<int32_t, 4>(const KMDateTime&)>& f) {
    for (KMDateTime t = from; t < to; t.AddMinutes(1)) Add(t, f(t));
  }

  std::unique_ptr<DeviceData> study;
};

inline RangeSelection Range(const KMDateTime& start, const KMDateTime& stop, int interval, int weekStart = 1,
                            int adtMethod = 0) {
  RangeSelection r;
  r.Start = start;
  r.Stop = stop;
  r.Interval = interval;
  r.WeekStart = weekStart;
  r.ADTMethod = adtMethod;
  r.Valid = 1;
  return r;
}

// A two-lane study of synthesized traffic over two hoses, processed with the shipped FHWA scheme.
inline std::unique_ptr<DeviceData> SynthesizedStudy(double days, double dailyVolumePerLane, uint64_t seed) {
  synth::Scenario s = synth::TwoLaneScenario(synth::Format::TickRecord, days, dailyVolumePerLane, seed);
  s.StudyStart = DEVICE_DATE_DATA{0, 0, 0, 1, 6, 2025};  // Sunday 1 June 2025, midnight
  auto study = std::make_unique<DeviceData>();
  synth::FillStudy(synth::Synthesize(s), *study);
  synth::BuildLayout(s, study->Layout);
  std::strncpy(study->Layout.Lanes[0].Name, "Northbound", LANE_DATA::kNameSize - 1);
  std::strncpy(study->Layout.Lanes[1].Name, "Southbound", LANE_DATA::kNameSize - 1);
  study->Settings.Metric = 0;
  study->SpeedBinSettings.SetDefaults();
  study->GapBinSettings.SetDefaults();
  study->Processing.DwellA = study->Processing.DwellB = 0.03;
  ClassificationScheme scheme;
  const std::string path = std::string(LWB_TEST_SOURCE_DIR) + "/data/default/FHWA.lwq";
  if (scheme.LoadFromFile(path) != 0) return nullptr;
  study->SetScheme(&scheme, "FHWA");
  study->ProcessData(false, nullptr);
  return study;
}

}  // namespace lwb::test
