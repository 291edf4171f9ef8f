// Opening the log panel on a 50 MB log: reading and converting the file, and the whole opening of the
// view (plain text set, caret at the end, panel painted once).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "ui/LogFile.h"
#include "ui/LogPanel.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kLogBytes = 50u * 1024 * 1024;

// A log of unit commands as the communication thread writes it (Windows-1252, CR LF).
const std::string& LogPath() {
  static const std::string path = [] {
    std::string dir = (fs::temp_directory_path() / "lwb-bench-log-XXXXXX").string();
    if (!mkdtemp(dir.data())) std::abort();
    const std::string p = dir + "/lwb.log";
    std::ofstream out(p, std::ios::binary);
    size_t written = 0;
    char line[160];
    for (unsigned i = 0; written < kLogBytes; ++i) {
      const int n = std::snprintf(line, sizeof line,
                                  "[12/%02u/2026 %02u:%02u:%02u] Download page %u of 65536 read, 528 bytes, "
                                  "caf\xE9 unit NB-12\r\n",
                                  1 + i % 28, i / 3600 % 24, i / 60 % 60, i % 60, i);
      out.write(line, n);
      written += static_cast<size_t>(n);
    }
    return p;
  }();
  return path;
}

void BM_ReadLogText(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(lwb::logfile::ReadLogText(LogPath()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(LogPath())));
}
BENCHMARK(BM_ReadLogText)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenLogPanel(benchmark::State& state) {
  QPlainTextEdit view;
  lwb::SetUpLogView(view);
  view.resize(900, 500);
  view.show();
  for (auto _ : state) {
    lwb::LoadLogIntoView(view, LogPath());
    view.repaint();
    QApplication::processEvents();
  }
  state.counters["lines"] = view.blockCount();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(LogPath())));
}
BENCHMARK(BM_OpenLogPanel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(fs::path(LogPath()).parent_path());
  return 0;
}
