// Processing a month of a four-lane study: about 40,000 vehicles a day over two hose pairs, one lane
// each way on each pair, classified by the shipped FHWA scheme. Prints vehicles per second and the
// peak memory of the processing run (the synthesizer's own memory is released and the peak reset first).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "study/DeviceData.h"
#include "synth/Synth.h"

namespace {

// Resident-set peak of the process in MB (Linux), and a way to start measuring it afresh.
double PeakMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

std::unique_ptr<lwb::DeviceData> MonthStudy() {
  lwb::synth::Scenario s;
  s.MemoryFormat = lwb::synth::Format::TickRecord;
  s.HoseSpacingCm = 100;
  s.Seed = 7;
  s.Lanes = {lwb::synth::Lane{{0, 1}}, lwb::synth::Lane{{1, 0}}, lwb::synth::Lane{{2, 3}},
             lwb::synth::Lane{{3, 2}}};
  s.Generated.Days = 31;
  s.Generated.DailyVolumePerLane = 10000;
  auto study = std::make_unique<lwb::DeviceData>();
  {
    lwb::synth::CounterImage image = lwb::synth::Synthesize(s);
    lwb::synth::FillStudy(image, *study);
  }
  lwb::synth::BuildLayout(s, study->Layout);
  study->Settings.Metric = 1;
  study->SpeedBinSettings.SetDefaults();
  study->GapBinSettings.SetDefaults();
  study->Processing.DwellA = study->Processing.DwellB = 0.03;
  lwb::ClassificationScheme scheme;
  if (scheme.LoadFromFile(std::string(LWB_SOURCE_DIR) + "/data/default/FHWA.lwq") != 0)
    std::fprintf(stderr, "FHWA.lwq not readable: every cluster stays unclassified\n");
  study->SetScheme(&scheme, "FHWA");
  return study;
}

void ProcessMonth(benchmark::State& state) {
  static std::unique_ptr<lwb::DeviceData> study = MonthStudy();
  ResetPeak();
  int64_t vehicles = 0;
  for (auto _ : state) {
    study->ProcessData(false, nullptr);
    vehicles += study->Counters.TotalVehicles;
  }
  state.SetItemsProcessed(vehicles);
  state.counters["vehicles"] = static_cast<double>(study->Counters.TotalVehicles);
  state.counters["clusters"] =
      static_cast<double>(study->Counters.LaneClusterCounts[0] + study->Counters.LaneClusterCounts[1] +
                          study->Counters.LaneClusterCounts[2] + study->Counters.LaneClusterCounts[3]);
  state.counters["raw_memory_MB"] = study->RawMemoryLength / 1048576.0;
  state.counters["peak_MB"] = PeakMB();
}
BENCHMARK(ProcessMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
