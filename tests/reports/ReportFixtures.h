// Studies for the report tests: a synthesized, processed two-lane study with every vehicle of every
// day counted independently per minute, lane, class and speed bin; and small hand-made studies whose
// interval records are written directly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "reports/ReportData.h"
#include "study/ClassificationScheme.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"
#include "synth/Synth.h"

namespace lwb::test {

inline KMDateTime At(int year, int month, int day, int hour = 0, int minute = 0) {
  KMDateTime t;
  t.EncodeDateTime(static_cast<uint16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day),
                   static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0);
  return t;
}

inline KMDateTime Plus(KMDateTime t, uint64_t minutes) {
  return t.AddMinutes(minutes);
}

inline void SetLaneName(DeviceData& study, int lane, const std::string& name) {
  std::memset(study.Layout.Lanes[lane - 1].Name, 0, LANE_DATA::kNameSize);
  std::memcpy(study.Layout.Lanes[lane - 1].Name, name.data(), std::min(name.size(), LANE_DATA::kNameSize));
}

// A range with one entry per report type given, each with the lane mask.
inline RangeSelection MakeRange(KMDateTime start, KMDateTime stop, int interval,
                                std::vector<std::pair<int32_t, int32_t>> entries) {
  RangeSelection r;
  r.Start = start;
  r.Stop = stop;
  r.Interval = interval;
  r.NumEntries = static_cast<int32_t>(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    r.EntryType[i] = entries[i].first;
    r.EntryLanes[i] = entries[i].second;
  }
  return r;
}

inline constexpr int32_t kLanesAndTotal = static_cast<int32_t>(0x8000000Fu);

inline std::unique_ptr<ClassificationScheme> ShippedScheme(const std::string& name) {
  auto s = std::make_unique<ClassificationScheme>();
  const std::string path = std::string(LWB_TEST_SOURCE_DIR) + "/data/default/" + name + ".lwq";
  EXPECT_EQ(s->LoadFromFile(path), 0) << path;
  return s;
}

// What the study's vehicles add up to, counted straight from the vehicle list: per minute, lane and
// vehicles, axles, class or speed bin.
class VehicleCounts {
 public:
  enum Kind { kVehicles, kAxles, kClass, kSpeedBin };

  void Add(const KMDateTime& minute, Kind kind, int lane, int key, int n = 1) {
    counts_[Key(minute, kind, lane, key)] += n;
  }
  int Get(const KMDateTime& minute, Kind kind, int lane, int key = 0) const {
    auto it = counts_.find(Key(minute, kind, lane, key));
    return it == counts_.end() ? 0 : it->second;
  }
  // The value a report cell takes for one minute: volume columns by lane (5 = all four), class and speed
  // columns by sub-column (4 = all four lanes).
  int Cell(int32_t reportType, bool axles, uint32_t number, int sub, const KMDateTime& minute) const {
    int sum = 0;
    if (reportType == kReportVolume || reportType == kReportAxleVolume) {
      const Kind k = axles ? kAxles : kVehicles;
      if (number == 5) {
        for (int l = 0; l < 4; ++l) sum += Get(minute, k, l);
        return sum;
      }
      return Get(minute, k, static_cast<int>(number) - 1);
    }
    const Kind k = reportType == kReportClass ? kClass : kSpeedBin;
    if (sub == 4) {
      for (int l = 0; l < 4; ++l) sum += Get(minute, k, l, static_cast<int>(number));
      return sum;
    }
    return Get(minute, k, sub, static_cast<int>(number));
  }

 private:
  static uint64_t Key(const KMDateTime& minute, Kind kind, int lane, int key) {
    return (minute.GetValue() / KMDateTime::kMicrosPerMinute) << 20 | static_cast<uint64_t>(kind) << 16 |
           static_cast<uint64_t>(lane) << 12 | static_cast<uint64_t>(key);
  }
  std::unordered_map<uint64_t, int> counts_;
};

// A synthesized two-lane study (from 2025-06-03 09:00), processed with the shipped FHWA scheme, and the
// counts of every vehicle of every day.
struct SynthStudy {
  DeviceData study;
  std::unique_ptr<ClassificationScheme> scheme;
  VehicleCounts counts;
  int vehicles = 0;
  KMDateTime dataStart, dataEnd;  // the minutes the interval records cover

  SynthStudy(double days, bool metric, uint64_t seed = 3) {
    synth::Scenario s = synth::TwoLaneScenario(synth::Format::TickRecord, days, 1500, seed);
    const synth::CounterImage image = synth::Synthesize(s);
    synth::FillStudy(image, study);
    synth::BuildLayout(s, study.Layout);
    SetLaneName(study, 1, "Northbound");
    SetLaneName(study, 2, "Southbound");
    study.Settings.Metric = metric ? 1 : 0;
    study.SpeedBinSettings.SetDefaults();
    study.GapBinSettings.SetDefaults();
    study.Processing.DwellA = study.Processing.DwellB = 0.02;
    scheme = ShippedScheme("FHWA");
    study.SetScheme(scheme.get(), "FHWA");
    EXPECT_EQ(study.ProcessData(false, nullptr), 0);
    const BINNED_DATA* first = study.MinuteBins.Oldest();
    const BINNED_DATA* last = study.MinuteBins.Newest();
    EXPECT_TRUE(first && last);
    dataStart = first->Start.RoundDownToMinutes(1);
    dataEnd =
        last->Start.RoundDownToMinutes(1).AddMinutes(1 + static_cast<uint64_t>(last->EmptyIntervalsAfter));
    // Every day processed again gives its vehicles (the study keeps only the last day's).
    for (MEMORY_CHUNK_LLIST* c = study.NewestChunk.Oldest(); c; c = c->Newer) {
      study.ProcessDay(nullptr, false, false, c->DayStart, c->StartCounter, c->Length, c->Start);
      for (const VEHICLE_DATA* v = study.MergedVehicles.Oldest(); v; v = v->Newer) Count(*v);
    }
  }

 private:
  void Count(const VEHICLE_DATA& v) {
    KMDateTime minute = study.StudyStart.AddSeconds(v.FirstOnA.Seconds()).RoundDownToMinutes(1);
    if (minute < study.StudyStart) minute = study.StudyStart;
    if (v.Lane < 1 || v.Lane > 4) return;
    const int lane = v.Lane - 1;
    ++vehicles;
    counts.Add(minute, VehicleCounts::kVehicles, lane, 0);
    counts.Add(minute, VehicleCounts::kAxles, lane, 0, v.AxleCount);
    if (v.Class >= 1 && v.Class <= scheme->ClassCount)
      counts.Add(minute, VehicleCounts::kClass, lane, v.Class);
    // The bin whose truncated limits hold the speed.
    const auto& bins =
        study.Settings.Metric ? study.SpeedBinSettings.KPHBins : study.SpeedBinSettings.MPHBins;
    for (int b = 0; b < study.SpeedBinSettings.NumBins; ++b) {
      if (static_cast<int>(bins[b].Min) <= v.Speed && v.Speed <= static_cast<int>(bins[b].Max)) {
        counts.Add(minute, VehicleCounts::kSpeedBin, lane, b + 1);
        break;
      }
    }
  }
};

// A study whose interval records the test writes: default speed bins (mph unless metric), a scheme of
// `classes` classes named "Class 1".., lanes "Lane A".."Lane D".
struct HandStudy {
  DeviceData study;

  explicit HandStudy(int classes = 5, bool metric = false) {
    study.MinuteBinInterval = 1;
    study.Settings.Metric = metric ? 1 : 0;
    study.SpeedBinSettings.SetDefaults();
    ClassificationScheme scheme;
    scheme.SetClassCount(static_cast<uint8_t>(classes));
    for (int c = 1; c <= classes; ++c) scheme.GetClass(c)->SetDescription("Class " + std::to_string(c));
    study.SetScheme(&scheme, "Hand");
    for (int l = 1; l <= 4; ++l) SetLaneName(study, l, std::string("Lane ") + static_cast<char>('A' + l - 1));
  }
  // Appends an interval record.
  BINNED_DATA& Add(const KMDateTime& start, int emptyAfter = 0) {
    BINNED_DATA* r = study.MinuteBins.Append();
    r->Start = start;
    r->EmptyIntervalsAfter = emptyAfter;
    r->AllocateTables(study.SpeedBinSettings.NumBins, study.LoadedScheme ? study.LoadedScheme->ClassCount : 0,
                      0);
    return *r;
  }
};

}  // namespace lwb::test
