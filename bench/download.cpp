// Memory downloads through the communication thread from the counter simulator on a paced line (each
// direction held to rate / 10 bytes per second, as a serial line carries them):
//  - a newer unit's whole NAND memory (a week of four-hose traffic) at 921600 baud;
//  - an older unit's flash memory (a day of two-lane traffic) at 115200 baud.
// `efficiency` is memory bytes per second / (rate / 10): the share of the line the download uses for
// the memory itself. The whole download step is timed: rate change, device information read again,
// partial buffer, pages, switch back.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/CommThread.h"
#include "device/LWBBase.h"
#include "device/SimulatorProcess.h"
#include "platform/Registry.h"

namespace {

namespace fs = std::filesystem;
using lwb::testing::Simulator;

// The program's settings, log and folders go to a temporary home for the run.
class TemporaryHome {
 public:
  TemporaryHome() {
    std::string pattern = (fs::temp_directory_path() / "lwb-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    setenv("HOME", root_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    lwb::platform::RegistryStore::ResetDefault();
  }
  ~TemporaryHome() {
    lwb::platform::RegistryStore::ResetDefault();
    std::error_code ec;
    if (!root_.empty()) fs::remove_all(root_, ec);
  }

 private:
  fs::path root_;
};

void Download(benchmark::State& state, std::vector<std::string> simulatorArgs, uint32_t rate) {
  TemporaryHome home;
  simulatorArgs.push_back("--pace");
  Simulator sim(simulatorArgs);
  auto base = std::make_unique<lwb::LWBBase>(nullptr);
  base->SetProgramFolder(LWB_SOURCE_DIR "/data");
  if (sim.Device().empty() || base->Startup("1.0.0.0", false, {"larkspur-workbook"}) != lwb::kStartupOk) {
    state.SkipWithError("the simulator or the program did not start");
    return;
  }
  base->SetPorts(lwb::PortList({{1001, sim.Device()}}));
  if (base->Connect(1001) != 0 || base->RunCommand(base->CommandBlock().readDeviceInfo) != 0) {
    state.SkipWithError("no unit on the simulator");
    return;
  }
  double seconds = 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int result = base->RunCommand(base->CommandBlock().downloadData);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result != 0) {
      state.SkipWithError(("download failed: " + std::to_string(result)).c_str());
      break;
    }
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    bytes += base->CommThread()->UnitStudy().RawMemoryLength;
  }
  if (seconds <= 0) return;
  state.SetBytesProcessed(bytes);
  state.counters["rate"] = rate;
  state.counters["memory_bytes"] = static_cast<double>(bytes) / static_cast<double>(state.iterations());
  state.counters["efficiency"] = static_cast<double>(bytes) / seconds / (rate / 10.0);
  base->Disconnect();
}

void NewerNandAt921600(benchmark::State& state) {
  Download(state, {"--model", "DL6300", "--memory", "nand", "--days", "7", "--volume", "3000", "--seed", "5"},
           921600);
}

void OlderFlashAt115200(benchmark::State& state) {
  Download(state, {"--protocol", "old", "--model", "QV1", "--days", "1", "--volume", "1500", "--seed", "5"},
           115200);
}

BENCHMARK(NewerNandAt921600)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(OlderFlashAt115200)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
