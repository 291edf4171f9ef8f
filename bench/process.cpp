// Processing a month of a four-lane study: about 40,000 vehicles a day over two hose pairs, one lane
// each way on each pair, classified by the shipped FHWA scheme. Prints vehicles per second, the peak
// memory of the processing run (the synthesizer's own memory is released and the peak reset first) and
// the threads that processed days, once on one thread and once as the program runs it.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "study/DeviceData.h"
#include "study/ProcessingRun.h"
#include "synth/Synth.h"

#include "MonthStudy.h"

namespace {

using lwb::bench::PeakMB;
using lwb::bench::ResetPeak;

std::unique_ptr<lwb::DeviceData> MonthStudy() {
  return lwb::bench::UnprocessedStudy(lwb::bench::MonthScenario(), true);
}

// Runs the processing three times with the given number of worker threads (0: the program's default).
void Process(benchmark::State& state, int workers) {
  std::unique_ptr<lwb::DeviceData> study = MonthStudy();
  // What the synthesizer and an earlier benchmark freed goes back to the system first, so that the peak
  // is that of this run whichever thread allocates.
  malloc_trim(0);
  ResetPeak();
  int64_t vehicles = 0;
  for (auto _ : state) {
    study->ProcessData(false, nullptr, workers);
    vehicles += study->Counters.TotalVehicles;
  }
  state.SetItemsProcessed(vehicles);
  state.counters["vehicles"] = static_cast<double>(study->Counters.TotalVehicles);
  state.counters["clusters"] =
      static_cast<double>(study->Counters.LaneClusterCounts[0] + study->Counters.LaneClusterCounts[1] +
                          study->Counters.LaneClusterCounts[2] + study->Counters.LaneClusterCounts[3]);
  state.counters["raw_memory_MB"] = study->RawMemoryLength / 1048576.0;
  state.counters["peak_MB"] = PeakMB();
  state.counters["threads"] = lwb::ProcessingThreads(workers, study->NewestChunk.Size());
  state.counters["hardware_threads"] = std::thread::hardware_concurrency();
}

// The days one after the other on one thread (the reference the workers must match).
void ProcessMonthOneThread(benchmark::State& state) {
  Process(state, 1);
}
BENCHMARK(ProcessMonthOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);

// As the program processes: the days on worker threads.
void ProcessMonth(benchmark::State& state) {
  Process(state, 0);
}
BENCHMARK(ProcessMonth)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
