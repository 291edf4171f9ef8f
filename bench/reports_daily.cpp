// Building the three daily report models (volume, classes, speeds) of a 31-day four-lane study, every
// lane and the total ticked, at 1- and 15-minute intervals. Prints the time per build of all three,
// the pages and rows built, and the memory: the process peak and what the models add over the
// processed study.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "reports/DailyReportsForm.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"
#include "synth/Synth.h"

namespace {

// Resident-set figures of the process in MB (Linux): the peak since the last reset, and now.
double StatusMB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
  return 0;
}
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

struct Month {
  std::unique_ptr<lwb::DeviceData> study = std::make_unique<lwb::DeviceData>();
  lwb::RangeSelection range;
};

Month& ProcessedMonth() {
  static Month m = [] {
    Month month;
    lwb::synth::Scenario s;
    s.MemoryFormat = lwb::synth::Format::TickRecord;
    s.HoseSpacingCm = 100;
    s.Seed = 7;
    s.Lanes = {lwb::synth::Lane{{0, 1}}, lwb::synth::Lane{{1, 0}}, lwb::synth::Lane{{2, 3}},
               lwb::synth::Lane{{3, 2}}};
    s.Generated.Days = 31;
    s.Generated.DailyVolumePerLane = 10000;
    lwb::DeviceData& study = *month.study;
    {
      lwb::synth::CounterImage image = lwb::synth::Synthesize(s);
      lwb::synth::FillStudy(image, study);
    }
    lwb::synth::BuildLayout(s, study.Layout);
    study.Settings.Metric = 0;
    study.SpeedBinSettings.SetDefaults();
    study.GapBinSettings.SetDefaults();
    study.Processing.DwellA = study.Processing.DwellB = 0.03;
    lwb::ClassificationScheme scheme;
    if (scheme.LoadFromFile(std::string(LWB_SOURCE_DIR) + "/data/default/FHWA.lwq") != 0)
      std::fprintf(stderr, "FHWA.lwq not readable: every cluster stays unclassified\n");
    study.SetScheme(&scheme, "FHWA");
    study.ProcessData(false, nullptr);
    // The whole month from the first midnight, every lane and the total of every report.
    month.range.Start = study.StudyStart.StartOfDay();
    month.range.Stop = month.range.Start;
    month.range.Stop.AddDays(32);
    const int32_t all = static_cast<int32_t>(0x8000000Fu);
    month.range.NumEntries = 3;
    month.range.EntryType[0] = lwb::kReportVolume;
    month.range.EntryType[1] = lwb::kReportClass;
    month.range.EntryType[2] = lwb::kReportSpeed;
    month.range.EntryLanes[0] = month.range.EntryLanes[1] = month.range.EntryLanes[2] = all;
    return month;
  }();
  return m;
}

void BuildDailyModels(benchmark::State& state) {
  Month& month = ProcessedMonth();
  const int interval = static_cast<int>(state.range(0));
  month.range.Interval = interval;
  auto form = std::make_unique<lwb::TAutomaticCounterReportsForm>();
  form->Interval = interval;
  malloc_trim(0);  // what earlier runs freed goes back, so the models' own memory shows
  const double before = StatusMB("VmRSS:");
  ResetPeak();
  for (auto _ : state) {
    form->PrepareReportData(month.study.get(), &month.range);
    benchmark::DoNotOptimize(form->SpeedData.FirstPage);
  }
  const double peak = StatusMB("VmHWM:");
  size_t rows = 0;
  for (const lwb::ReportData* m : {&form->VolumeData, &form->ClassData, &form->SpeedData})
    for (const lwb::PAGE_LLIST* p = m->FirstPage; p; p = p->Next) rows += p->RowCount();
  state.counters["pages"] = static_cast<double>(form->VolumeData.PageCount() * 3);
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["vehicles"] = static_cast<double>(month.study->Counters.TotalVehicles);
  state.counters["peak_MB"] = peak;
  state.counters["models_MB"] = peak - before;
}
BENCHMARK(BuildDailyModels)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
