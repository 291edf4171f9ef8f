// What the month benchmarks share: the process's resident-set figures, and the 31-day four-lane study
// (about 40,000 vehicles a day over two hose pairs, one lane each way on each pair, FHWA scheme).
#pragma once

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "study/ClassificationScheme.h"
#include "study/DeviceData.h"
#include "synth/Synth.h"

namespace lwb::bench {

// A resident-set figure of the process in MB (Linux): "VmHWM:" the peak since the last reset,
// "VmRSS:" now.
inline double StatusMB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
  return 0;
}
inline double PeakMB() { return StatusMB("VmHWM:"); }
// Starts measuring the peak afresh.
inline void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// The month's traffic: four lanes of 10,000 vehicles a day for 31 days.
inline synth::Scenario MonthScenario() {
  synth::Scenario s;
  s.MemoryFormat = synth::Format::TickRecord;
  s.HoseSpacingCm = 100;
  s.Seed = 7;
  s.Lanes = {synth::Lane{{0, 1}}, synth::Lane{{1, 0}}, synth::Lane{{2, 3}}, synth::Lane{{3, 2}}};
  s.Generated.Days = 31;
  s.Generated.DailyVolumePerLane = 10000;
  return s;
}

// The study of the scenario's synthesized memory with the shipped FHWA scheme, not yet processed. The
// synthesizer's image is released before this returns.
inline std::unique_ptr<DeviceData> UnprocessedStudy(const synth::Scenario& s, bool metric) {
  auto study = std::make_unique<DeviceData>();
  {
    synth::CounterImage image = synth::Synthesize(s);
    synth::FillStudy(image, *study);
  }
  synth::BuildLayout(s, study->Layout);
  study->Settings.Metric = metric ? 1 : 0;
  study->SpeedBinSettings.SetDefaults();
  study->GapBinSettings.SetDefaults();
  study->Processing.DwellA = study->Processing.DwellB = 0.03;
  ClassificationScheme scheme;
  if (scheme.LoadFromFile(std::string(LWB_SOURCE_DIR) + "/data/default/FHWA.lwq") != 0)
    std::fprintf(stderr, "FHWA.lwq not readable: every cluster stays unclassified\n");
  study->SetScheme(&scheme, "FHWA");
  return study;
}

}  // namespace lwb::bench
