// The road picture drawn again at full-screen size, as a hover change over the setup screen does.
#include <benchmark/benchmark.h>

#include "views/LayoutGraphic.h"

namespace {

void BM_Render(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  lwb::LayoutGraphic g;
  g.SetHoseCount(4);
  g.BuildPreset(lwb::kLayoutShortLong, 4, 4, 1);
  g.SetSize(height, width);
  int hose = 0;
  for (auto _ : state) {
    g.HighlightedHose = hose++ % 5;
    benchmark::DoNotOptimize(g.Render());
    benchmark::DoNotOptimize(g.Picture.constBits());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(width) * height);
  state.counters["pixels"] = static_cast<double>(width) * height;
}
BENCHMARK(BM_Render)->Args({1920, 1080})->Args({960, 540})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
