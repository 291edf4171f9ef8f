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

#include "MonthStudy.h"

namespace {

using lwb::bench::PeakMB;
using lwb::bench::ResetPeak;

std::unique_ptr<lwb::DeviceData> MonthStudy() {
  return lwb::bench::UnprocessedStudy(lwb::bench::MonthScenario(), true);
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
