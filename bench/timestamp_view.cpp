// The graphical timestamp view on the busiest day of the month study (four lanes over two hose pairs,
// some 180,000 hits a day) with a 1600-pixel chart: median times of painting the chart at a day, 15
// minutes, 2 seconds and 1 second per screen, of a pan step (scroll, build, paint) and a wheel zoom
// step (zoom, build, paint), and of loading the day (its processing and indexing). A frame needs at
// most 16 ms for a smooth step. Runs on the offscreen platform unless another one is chosen.
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "MonthStudy.h"
#include "platform/UiServices.h"
#include "views/FrameTimestampGraphical.h"

namespace {

using Clock = std::chrono::steady_clock;

// Median milliseconds of `runs` calls.
double MedianMs(int runs, const std::function<void()>& step) {
  std::vector<double> ms;
  ms.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    step();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::nth_element(ms.begin(), ms.begin() + runs / 2, ms.end());
  return ms[static_cast<std::size_t>(runs / 2)];
}

void Print(const char* what, double ms) {
  std::printf("%-46s %9.3f ms%s\n", what, ms, ms < 16.0 ? "" : "   (over 16 ms)");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);

  std::printf("Synthesizing and processing the month study...\n");
  const lwb::synth::Scenario scenario = lwb::bench::MonthScenario();
  std::unique_ptr<lwb::DeviceData> study = lwb::bench::UnprocessedStudy(scenario, true);
  if (study->ProcessData(false, nullptr) != 0) {
    std::fprintf(stderr, "processing failed\n");
    return 1;
  }
  lwb::MEMORY_CHUNK_LLIST* busiest = nullptr;
  std::size_t busiestHits = 0;
  for (lwb::MEMORY_CHUNK_LLIST* c = study->NewestChunk.Oldest(); c; c = c->Newer) {
    study->ProcessDay(nullptr, false, true, c->DayStart, c->StartCounter, c->Length, c->Start);
    if (study->DayHits.Size() > busiestHits) busiestHits = study->DayHits.Size(), busiest = c;
  }

  lwb::platform::RecordingUiServices ui;
  lwb::TFrameTimestampGraphical frame(ui);
  frame.PaintBoxVehicles->setFixedWidth(1600);
  frame.resize(2000, 420);
  frame.show();
  QApplication::processEvents();
  frame.OpenData(study.get());
  const double load = MedianMs(5, [&] { frame.LoadDay(busiest); });
  frame.BuildWindow(frame.DayStart() + 12 * 3600);
  std::printf("busiest day: %zu hits, %zu vehicles; chart %d x %d px\n\n", busiestHits, frame.Day().Vehicles.size(),
              frame.PaintBoxVehicles->width(), frame.PaintBoxVehicles->height());

  const int runs = 200;
  const struct {
    const char* name;
    double perScreen;
  } zooms[] = {{"paint, a day per screen", 86400}, {"paint, 15 Min per screen", 900},
               {"paint, 2 Sec per screen", 2}, {"paint, 1 s per screen", 1}};
  for (const auto& z : zooms) {
    frame.ApplySecondsPerScreen(z.perScreen);
    frame.CenterOnTime(frame.DayStart() + 17 * 3600);
    Print(z.name, MedianMs(runs, [&] { frame.RenderChart(); }));
  }

  // Panning: the user drags the scroll bar a little, the window is built and painted.
  for (const auto& [label, index] : {std::pair{"15 Min", 0}, std::pair{"2 Sec", 5}}) {
    frame.ComboBoxTimePerScreen->setCurrentIndex(index);
    frame.ComboBoxTimePerScreenChange();
    frame.CenterOnTime(frame.DayStart() + 8 * 3600);
    const int step = std::max(1, frame.ScrollBarTime->pageStep() / 8);
    char name[64];
    std::snprintf(name, sizeof name, "pan step (scroll, build, paint), %s", label);
    Print(name, MedianMs(runs, [&] {
            frame.ScrollBarTime->setValue(frame.ScrollBarTime->value() + step);
            frame.RenderChart();
          }));
  }

  // Wheel zoom over the middle of the chart, in and out in turn between 15 Min and 2 Sec.
  frame.ComboBoxTimePerScreen->setCurrentIndex(0);
  frame.ComboBoxTimePerScreenChange();
  frame.CenterOnTime(frame.DayStart() + 17 * 3600);
  const QPoint middle(800, 100);
  int notch = 120;
  Print("wheel zoom step (zoom, build, paint)", MedianMs(runs, [&] {
          if (frame.ZoomIndex() == 7) notch = -120;
          if (frame.ZoomIndex() == 2) notch = 120;
          QWheelEvent wheel(middle, frame.PaintBoxVehicles->mapToGlobal(middle), {}, {0, notch}, Qt::NoButton,
                            Qt::NoModifier, Qt::NoScrollPhase, false);
          QApplication::sendEvent(frame.PaintBoxVehicles, &wheel);
          frame.RenderChart();
        }));
  std::printf("%-46s %9.3f ms\n", "LoadDay (processing and indexing the day)", load);
  return 0;
}
