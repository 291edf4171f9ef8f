// Opening the log panel on a 50 MB log. "Before" is the view the panel used to have: the whole log
// converted and laid out as one plain-text document (caret at the end, painted once). "After" is the
// log view: the file's bytes and their line starts, only the lines in view laid out. Each prints the
// time to the first painted panel and the resident memory the view added.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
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

// Resident memory of the process in bytes.
double ResidentBytes() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void BM_OpenLogPanelBefore(benchmark::State& state) {
  const double before = ResidentBytes();
  QPlainTextEdit view;
  view.setReadOnly(true);
  view.setLineWrapMode(QPlainTextEdit::NoWrap);
  view.setUndoRedoEnabled(false);
  view.resize(900, 500);
  view.show();
  for (auto _ : state) {
    view.clear();
    view.setPlainText(QString::fromStdString(lwb::logfile::ReadLogText(LogPath())));
    view.moveCursor(QTextCursor::End);
    view.ensureCursorVisible();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    view.repaint();
    QApplication::processEvents();
  }
  state.counters["lines"] = view.blockCount();
  state.counters["added_MB"] = (ResidentBytes() - before) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(LogPath())));
}
BENCHMARK(BM_OpenLogPanelBefore)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenLogPanel(benchmark::State& state) {
  const double before = ResidentBytes();
  lwb::LogView view;
  lwb::SetUpLogView(view);
  view.resize(900, 500);
  view.show();
  for (auto _ : state) {
    lwb::LoadLogIntoView(view, LogPath());
    view.viewport()->repaint();
    QApplication::processEvents();
  }
  state.counters["lines"] = view.LineCount();
  state.counters["added_MB"] = (ResidentBytes() - before) / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fs::file_size(LogPath())));
}
BENCHMARK(BM_OpenLogPanel)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  LogPath();  // the log is written before any timing starts
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(fs::path(LogPath()).parent_path());
  return 0;
}
