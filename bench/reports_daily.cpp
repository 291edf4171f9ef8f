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

#include "MonthStudy.h"

namespace {

using lwb::bench::ResetPeak;
using lwb::bench::StatusMB;

struct Month {
  std::unique_ptr<lwb::DeviceData> study = std::make_unique<lwb::DeviceData>();
  lwb::RangeSelection range;
};

Month& ProcessedMonth() {
  static Month m = [] {
    Month month;
    month.study = lwb::bench::UnprocessedStudy(lwb::bench::MonthScenario(), false);
    lwb::DeviceData& study = *month.study;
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
