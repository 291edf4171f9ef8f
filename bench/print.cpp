// Printing a month: a 31-day four-lane study (about 40,000 vehicles a day, FHWA scheme) at a 15-minute
// interval, every daily report (volume, classes, speeds) for every lane and the total plus the weekly
// volume report, from the processed study to a written PDF through the print driver (which processes
// the study again, as printing does). A second run prints the total column alone.
//
// Beside them, in the same run, the toolkit's floor of the report-engine benchmark: the cells of a
// 400-page table drawn with plain QPainter::drawText at precomputed points into a QPdfWriter. The run
// ends with pages per second of each and the ratio to the floor (goal: 0.5 or better), and the time of
// the total-only set (goal: under 3 s).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "reportengine/ReportEngine.h"
#include "reports/CustomReportsForm.h"
#include "reports/DailyReportsForm.h"
#include "reports/PrintReports.h"
#include "study/DeviceData.h"
#include "study/RangeSelection.h"
#include "synth/Synth.h"

#include "MonthStudy.h"

namespace {

using lwb::bench::PeakMB;
using lwb::bench::ResetPeak;

lwb::DeviceData& MonthStudy() {
  static std::unique_ptr<lwb::DeviceData> study = [] {
    lwb::synth::Scenario s = lwb::bench::MonthScenario();
    s.StudyStart = lwb::DEVICE_DATE_DATA{0, 0, 0, 1, 6, 2025};
    auto st = lwb::bench::UnprocessedStudy(s, false);
    const char* names[4] = {"Northbound", "Southbound", "Northbound", "Southbound"};
    for (int i = 0; i < 4; ++i) std::strncpy(st->Layout.Lanes[i].Name, names[i], lwb::LANE_DATA::kNameSize - 1);
    st->Path = "/tmp/month.lwb";
    st->ProcessData(false, nullptr);
    return st;
  }();
  return *study;
}

lwb::RangeSelection Selection(bool totalOnly) {
  lwb::RangeSelection r;
  r.Valid = 1;
  r.Start.EncodeDateTime(2025, 6, 1, 0, 0, 0);
  r.Stop = r.Start;
  r.Stop.AddDays(31);
  r.Stop.SubtractMinutes(1);
  r.Interval = 15;
  r.WeekStart = 1;
  r.ADTMethod = 2;
  r.ShowAADT = 1;
  r.AADTFactor = 0.95f;
  const int32_t lanes = totalOnly ? static_cast<int32_t>(0x80000000u) : static_cast<int32_t>(0x8000000Fu);
  for (int32_t type : {lwb::kReportVolume, lwb::kReportClass, lwb::kReportSpeed}) {
    r.EntryType[r.NumEntries] = type;
    r.EntryLanes[r.NumEntries] = lanes;
    ++r.NumEntries;
  }
  r.EntryType[r.NumEntries] = lwb::kReportWeeklyVolume;
  r.EntryLanes[r.NumEntries] = 0;
  ++r.NumEntries;
  return r;
}

struct Rates {
  double pagesPerSecond = 0;
  double seconds = 0;
  int pages = 0;
};
Rates allLanes, totalOnly, floorRate;

void PrintMonth(benchmark::State& state, bool total, Rates* out) {
  lwb::DeviceData& study = MonthStudy();
  lwb::TAutomaticCounterReportsForm daily;
  lwb::CustomReportsForm custom;
  const lwb::RangeSelection selection = Selection(total);
  lwb::PrintSetup setup;
  setup.ReportsForm = &daily;
  setup.CustomForm = &custom;
  setup.ExportSelection = &selection;
  setup.PrintSelection = &selection;
  setup.PdfFileName = (QDir::tempPath() + (total ? "/lwb-bench-total.pdf" : "/lwb-bench-all.pdf")).toStdString();
  ResetPeak();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    if (lwb::PrintReports(study, setup, false, true, &error) != lwb::kPrintOk) {
      state.SkipWithError(error.c_str());
      return;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // Page count of the same document, outside the timing.
  lwb::report::Document doc;
  const int pages = lwb::PrepareCombinedReport(study, setup, true, doc);
  out->pages = pages;
  out->seconds = seconds / static_cast<double>(state.iterations());
  out->pagesPerSecond = out->seconds > 0 ? pages / out->seconds : 0;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pages);
  state.counters["pages"] = pages;
  state.counters["pages_per_s"] = out->pagesPerSecond;
  state.counters["peak_MB"] = PeakMB();
  std::remove(setup.PdfFileName.c_str());
}

void PrintMonthAllLanes(benchmark::State& state) { PrintMonth(state, false, &allLanes); }
void PrintMonthTotalOnly(benchmark::State& state) { PrintMonth(state, true, &totalOnly); }

// The report-engine benchmark's floor: 400 pages of 50 x 30 numbers plus headers, each text drawn with
// drawText at a point worked out beforehand, Letter landscape, 1200 dpi.
void FloorDrawTextToPdf(benchmark::State& state) {
  constexpr int kPages = 400, kRows = 50, kColumns = 30;
  struct Cell {
    QPointF at;
    QString text;
  };
  const double dpm = 1200 / 25.4;
  std::vector<std::vector<Cell>> pages(kPages);
  for (int p = 0; p < kPages; ++p) {
    auto& cells = pages[p];
    const double left = 10, top = 20, rowH = 3.8, colW = 8.2, headW = 12;
    cells.push_back({QPointF((left + 0.5) * dpm, (top + 2.8) * dpm), QStringLiteral("Time")});
    for (int c = 0; c < kColumns; ++c)
      cells.push_back({QPointF((left + headW + c * colW + 0.5) * dpm, (top + 2.8) * dpm), QStringLiteral("C%1").arg(c + 1)});
    for (int r = 0; r < kRows; ++r) {
      const int row = p * kRows + r;
      const double y = top + (r + 1) * rowH + 2.8;
      cells.push_back({QPointF((left + 0.5) * dpm, y * dpm),
                       QStringLiteral("%1:%2").arg(row / 60 % 24, 2, 10, QLatin1Char('0')).arg(row % 60, 2, 10, QLatin1Char('0'))});
      for (int c = 0; c < kColumns; ++c)
        cells.push_back({QPointF((left + headW + c * colW + 0.5) * dpm, y * dpm),
                         QString::number((row * 31 + c * 17) % 2000)});
    }
    cells.push_back({QPointF((left + 0.5) * dpm, 205 * dpm), QStringLiteral("Page %1").arg(p + 1)});
  }
  const QFont font = lwb::report::ToQFont(lwb::report::Font{});
  const QPageLayout layout(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                           QPageLayout::Millimeter);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
      QPdfWriter writer(&buffer);
      writer.setResolution(1200);
      writer.setPageLayout(layout);
      QPainter painter(&writer);
      painter.setFont(font);
      for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) writer.newPage();
        for (const Cell& c : pages[p]) painter.drawText(c.at, c.text);
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(buffer.size());
  }
  floorRate.pages = kPages;
  floorRate.seconds = seconds / static_cast<double>(state.iterations());
  floorRate.pagesPerSecond = kPages / floorRate.seconds;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPages);
}

BENCHMARK(FloorDrawTextToPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(PrintMonthAllLanes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(PrintMonthTotalOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  lwb::report::EnsureApplication();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (floorRate.pagesPerSecond > 0 && allLanes.pagesPerSecond > 0) {
    std::printf("every lane and total: %d pages in %.2f s, %.1f pages/s; drawText floor %.1f pages/s; ratio %.2f "
                "(goal 0.50 or better)\n",
                allLanes.pages, allLanes.seconds, allLanes.pagesPerSecond, floorRate.pagesPerSecond,
                allLanes.pagesPerSecond / floorRate.pagesPerSecond);
  }
  if (totalOnly.pages > 0) {
    std::printf("total column alone: %d pages in %.2f s, %.1f pages/s, ratio %.2f (goal under 3 s)\n", totalOnly.pages,
                totalOnly.seconds, totalOnly.pagesPerSecond,
                floorRate.pagesPerSecond > 0 ? totalOnly.pagesPerSecond / floorRate.pagesPerSecond : 0.0);
  }
  return 0;
}
