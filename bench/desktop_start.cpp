// The desktop program's start: the time from the start of the process to the main window shown (its
// first paint) with no study, the time the window's open command takes for the month study (four lanes
// over 31 days, saved to a file first; load, processing and the overview painted), and the memory the
// window adds on top of the study. Every figure comes from a fresh process that runs the program's own
// desktop start (`RunDesktop`) on the offscreen platform with a temporary HOME; the median of several
// runs is printed. Goals: shown under 1 s, the month open under 2 s, the window adding under 100 MB.
//
//   bench_desktop_start [runs]        (default 5)
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "MonthStudy.h"
#include "ui/DesktopStart.h"
#include "ui/MainForm.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

Clock::time_point g_mainEntered;
double g_rssAtEntry = 0;
std::string g_studyPath;

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Milliseconds since the kernel started this process (10 ms resolution): covers loading the libraries.
double MsSinceExec() {
  std::ifstream statFile("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
  std::istringstream rest(stat.substr(stat.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 22; ++i) rest >> field;  // field 22: start time in clock ticks after boot
  double uptime = 0;
  std::ifstream("/proc/uptime") >> uptime;
  return (uptime - std::stod(field) / static_cast<double>(sysconf(_SC_CLK_TCK))) * 1000.0;
}

// Prints one line of figures for the driver and ends the process at once (no modal question can stop
// the measurement; the temporary HOME is thrown away).
[[noreturn]] void Report(const std::map<std::string, double>& figures) {
  for (const auto& [name, value] : figures) std::printf("%s=%.3f ", name.c_str(), value);
  std::printf("\n");
  std::fflush(stdout);
  std::_Exit(0);
}

// Watches every event of the program: the first paint of the main window is "shown"; then, with a
// study file, the window's open command runs from the event loop, as a click on Open would.
class Probe : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Paint || shown_) return false;
    auto* form = qobject_cast<lwb::TMainForm*>(watched);
    if (!form) return false;
    shown_ = true;
    figures_["shown_ms"] = MsSince(g_mainEntered);
    figures_["shown_since_exec_ms"] = MsSinceExec();
    figures_["window_mb"] = lwb::bench::StatusMB("VmRSS:") - g_rssAtEntry;
    QTimer::singleShot(0, form, [this, form] { AfterShown(form); });
    return false;
  }

 private:
  void AfterShown(lwb::TMainForm* form) {
    if (g_studyPath.empty()) Report(figures_);
    const double before = lwb::bench::StatusMB("VmRSS:");
    const auto t0 = Clock::now();
    form->OpenDataFile(QString::fromStdString(g_studyPath));
    form->repaint();
    QCoreApplication::processEvents();
    figures_["open_ms"] = MsSince(t0);
    figures_["ready_ms"] = MsSince(g_mainEntered);
    if (!form->FrameDataOverview1 || !form->FrameDataOverview1->isVisible()) {
      std::fprintf(stderr, "the window shows no data overview after the open\n");
      std::_Exit(1);
    }
    figures_["open_added_mb"] = lwb::bench::StatusMB("VmRSS:") - before;
    figures_["total_mb"] = lwb::bench::StatusMB("VmRSS:") - g_rssAtEntry;
    figures_["peak_mb"] = lwb::bench::PeakMB();
    Report(figures_);
  }

  bool shown_ = false;
  std::map<std::string, double> figures_;
};

Probe* g_probe = nullptr;

// Runs inside the application object's constructor, before the program makes any window.
void InstallProbe() {
  g_probe = new Probe;
  QCoreApplication::instance()->installEventFilter(g_probe);
}

// One measured desktop start: the program's own start-up with only the program name on its command line.
int RunWindow(char* program) {
  qAddPreRoutine(InstallProbe);
  char* args[] = {program, nullptr};
  int argc = 1;
  const int rc = lwb::RunDesktop(argc, args);
  std::fprintf(stderr, "the desktop start ended (%d) before the window was painted\n", rc);
  return 1;
}

// The study alone: the file loaded and processed without a window.
int RunStudyAlone() {
  lwb::DeviceData study;
  if (study.LoadFromFile(g_studyPath, nullptr) != 0) return 1;
  if (study.ProcessData(false, nullptr) != 0) return 1;
  Report({{"study_mb", lwb::bench::StatusMB("VmRSS:") - g_rssAtEntry}});
}

// Synthesizes the month study, processes it and saves it.
int MakeStudy() {
  auto study = lwb::bench::UnprocessedStudy(lwb::bench::MonthScenario(), false);
  if (study->ProcessData(false, nullptr) != 0) return 1;
  return study->SaveToFile(g_studyPath) == 0 ? 0 : 1;
}

// Runs this program again in `mode`; the figures of its one output line, or none when it failed.
std::map<std::string, double> RunChild(const std::string& mode) {
  std::string command = "'" + fs::read_symlink("/proc/self/exe").string() + "' " + mode;
  if (!g_studyPath.empty()) command += " '" + g_studyPath + "'";
  std::map<std::string, double> figures;
  FILE* out = popen(command.c_str(), "r");
  if (!out) return figures;
  char line[4096];
  std::string text;
  while (std::fgets(line, sizeof line, out)) text += line;
  if (pclose(out) != 0) return {};
  std::istringstream in(text);
  std::string pair;
  while (in >> pair)
    if (auto eq = pair.find('='); eq != std::string::npos) figures[pair.substr(0, eq)] = std::stod(pair.substr(eq + 1));
  return figures;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The medians of `runs` child runs, by figure name.
std::map<std::string, double> Medians(const std::string& mode, int runs) {
  std::map<std::string, std::vector<double>> all;
  for (int i = 0; i < runs; ++i) {
    const auto figures = RunChild(mode);
    if (figures.empty()) {
      std::fprintf(stderr, "a run of %s failed\n", mode.c_str());
      continue;
    }
    for (const auto& [name, value] : figures) all[name].push_back(value);
  }
  std::map<std::string, double> medians;
  for (auto& [name, values] : all) medians[name] = Median(values);
  return medians;
}

// A fresh HOME and XDG folders; the settings say the update question was answered, so the first start
// asks nothing.
fs::path MakeHome() {
  std::string pattern = (fs::temp_directory_path() / "lwb-bench-home-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  const fs::path home = pattern;
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_DOCUMENTS_DIR", (home / "documents").c_str(), 1);
  fs::create_directories(home / "runtime");
  fs::permissions(home / "runtime", fs::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
  fs::create_directories(home / "config" / "LarkspurWorkbook");
  std::ofstream reg(home / "config" / "LarkspurWorkbook" / "registry.reg");
  reg << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\LarkspurWorkbook]\n"
         "\"AutoUpdateConfirmed\"=dword:00000001\n";
  return home;
}

void Line(const char* what, double value, const char* unit, double goal) {
  std::printf("%-44s %9.1f %s", what, value, unit);
  if (goal > 0) std::printf("   goal < %.0f %s%s", goal, unit, value < goal ? "" : "   MISSED");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  g_mainEntered = Clock::now();
  g_rssAtEntry = lwb::bench::StatusMB("VmRSS:");
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string mode = argc > 1 ? argv[1] : "";
  if (argc > 2) g_studyPath = argv[2];
  if (mode == "--window") return RunWindow(argv[0]);
  if (mode == "--study") return RunStudyAlone();
  if (mode == "--make") return MakeStudy();

  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path home = MakeHome();
  if (home.empty()) return 1;
  g_studyPath = (home / "month.lwb").string();
  std::printf("Synthesizing, processing and saving the month study...\n");
  std::fflush(stdout);
  RunChild("--make");  // prints nothing; a failure shows as a missing file
  if (!fs::exists(g_studyPath)) {
    std::fprintf(stderr, "the month study could not be made\n");
    return 1;
  }
  std::printf("study file: %.1f MB; %d runs each; platform %s\n\n",
              static_cast<double>(fs::file_size(g_studyPath)) / 1e6, runs, std::getenv("QT_QPA_PLATFORM"));

  const std::string study = g_studyPath;
  g_studyPath.clear();
  const auto empty = Medians("--window", runs);
  g_studyPath = study;
  const auto month = Medians("--window", runs);
  const auto alone = Medians("--study", runs);
  if (empty.empty() || month.empty() || alone.empty()) {
    fs::remove_all(home);
    return 1;
  }
  auto at = [](const std::map<std::string, double>& m, const char* k) { return m.count(k) ? m.at(k) : 0.0; };
  Line("window shown, no study (from main)", at(empty, "shown_ms"), "ms", 1000);
  Line("window shown, no study (from exec)", at(empty, "shown_since_exec_ms"), "ms", 1000);
  Line("month study opened through the window", at(month, "open_ms"), "ms", 2000);
  Line("start to the month study shown (from main)", at(month, "ready_ms"), "ms", 0);
  Line("memory of the shown window, no study", at(empty, "window_mb"), "MB", 0);
  Line("memory of the study alone (loaded, processed)", at(alone, "study_mb"), "MB", 0);
  Line("memory of window and study", at(month, "total_mb"), "MB", 0);
  Line("memory the window adds on top of the study", at(month, "total_mb") - at(alone, "study_mb"), "MB", 100);
  Line("peak memory with the month open", at(month, "peak_mb"), "MB", 0);
  fs::remove_all(home);
  return 0;
}
