// Processing a month of a four-lane study: about 40,000 vehicles a day over two hose pairs, one lane
// each way on each pair, classified by the shipped FHWA scheme. Prints vehicles per second, the peak
// memory of the processing run (the synthesizer's own memory is released and the peak reset first), the
// threads that processed days and the CPU time they used per wall-clock second, once on one thread, once
// as the program runs it and once for each of 2 to 4 threads. For a peak figure that nothing before it
// shares, run one benchmark per process (--benchmark_filter).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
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

// CPU time of all the process's threads so far.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs the processing three times with the given number of worker threads (0: the program's default).
void Process(benchmark::State& state, int workers) {
  std::unique_ptr<lwb::DeviceData> study = MonthStudy();
  // What the synthesizer and an earlier benchmark freed goes back to the system first, so that the peak
  // is that of this run whichever thread allocates.
  malloc_trim(0);
  ResetPeak();
  int64_t vehicles = 0;
  const double cpuBefore = ProcessCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  for (auto _ : state) {
    study->ProcessData(false, nullptr, workers);
    vehicles += study->Counters.TotalVehicles;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  state.counters["cpu_per_wall"] = wall > 0 ? (ProcessCpuSeconds() - cpuBefore) / wall : 0;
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

// A given number of threads, to weigh the default against its neighbours.
void ProcessMonthThreads(benchmark::State& state) {
  Process(state, static_cast<int>(state.range(0)));
}
BENCHMARK(ProcessMonthThreads)->DenseRange(2, 4)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
