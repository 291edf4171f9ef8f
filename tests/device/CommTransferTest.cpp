// The memory download and the firmware upload of the communication thread, against the counter
// simulator: every protocol and memory, faults in the middle, progress, abort, and the boot loader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>

#include "device/CommThread.h"
#include "device/FirmwareList.h"
#include "device/LWBBase.h"
#include "device/SimulatorFixture.h"
#include "device/TransferChecks.h"
#include "fixtures/TempHome.h"
#include "synth/Synth.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lwb::testing::Bytes;
using lwb::testing::Simulator;
using lwb::testing::TempFile;

// The events of a download or an upload, as the main window would see them.
class Recorder : public CommEvents {
 public:
  void OnStatusMessage(const std::string& text) override { Add("Status " + text); }
  void OnDownloadStarted() override { Add("DownloadStarted"); }
  void OnDownloadProgress(DeviceData&, int32_t block, int32_t page, int32_t retry) override {
    progress.emplace_back(block, page, retry);
    if (onProgress) onProgress(block, page, retry);
  }
  void OnDownloadError(DeviceData& unit, const std::string& text) override {
    Add("DownloadError " + text);
    memoryAtError = unit.RawMemoryLength;
  }
  void OnDownloadComplete(DeviceData& unit) override {
    Add("DownloadComplete");
    // What the main window does: the downloaded study takes the memory and the identity.
    if (target != nullptr) {
      target->Clear();
      target->TakeDownload(&unit);
    }
  }
  void OnFirmwareUpdateStarted() override { Add("UpdateStarted"); }
  void OnFirmwareUpdateProgress(const UPLOAD_PROGRESS& p) override { upload.push_back(p); }
  void OnFirmwareUpdateMessage(const std::string& text) override { Add("UpdateMessage " + text); }
  void OnFirmwareUpdateComplete() override { Add("UpdateComplete"); }

  bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }

  std::vector<std::string> events;
  std::vector<std::tuple<int32_t, int32_t, int32_t>> progress;
  std::vector<UPLOAD_PROGRESS> upload;
  std::function<void(int32_t, int32_t, int32_t)> onProgress;
  DeviceData* target = nullptr;
  int32_t memoryAtError = -1;

 private:
  void Add(const std::string& e) { events.push_back(e); }
};

// A simulator with its request log, an application object connected to it, and the events.
struct Rig {
  fs::path simLog;
  Simulator sim;
  testing::TempHome home;
  std::unique_ptr<LWBBase> base;
  Recorder events;

  static std::vector<std::string> WithLog(std::vector<std::string> args, const fs::path& log) {
    args.insert(args.end(), {"--log", log.string()});
    return args;
  }
  explicit Rig(std::vector<std::string> args)
      : simLog(TempFile("sim-log-" + std::to_string(++serial_))), sim(WithLog(std::move(args), simLog)) {
    base = std::make_unique<LWBBase>(nullptr);
    base->SetProgramFolder(LWB_TEST_SOURCE_DIR "/data");
    EXPECT_EQ(base->Startup("1.0.0.0", false, {"larkspur-workbook"}), kStartupOk);
    base->SetPorts(PortList({{1001, sim.Device()}}));
    base->SetMainForm(&events);
    events.target = &base->downloadStudy;
  }
  ~Rig() {
    base->SetMainForm(nullptr);
    base.reset();
    fs::remove(simLog);
  }
  bool Connect() {
    if (base->Connect(1001) != 0) return false;
    return base->RunCommand(base->CommandBlock().readDeviceInfo) == 0;
  }
  int Download() { return base->RunCommand(base->CommandBlock().downloadData); }
  int Update() { return base->RunCommand(base->CommandBlock().updateFirmware); }

  // The simulator's rate changes, in order. The simulator logs a change after its acknowledgement is
  // out, so a test that expects `count` changes waits (up to 10 s) for the last one to be logged.
  std::vector<std::string> RateChanges(size_t count = 0) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> lines = Lines(simLog, "rate ");
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      lines = Lines(simLog, "rate ");
    }
    return lines;
  }
  int Requests(const std::string& command) const {
    return static_cast<int>(Lines(simLog, "request " + command).size());
  }
  // The application log's lines without their time stamps.
  std::vector<std::string> Log() const {
    std::vector<std::string> out;
    for (std::string line : Lines(base->logPath, "")) {
      const size_t close = line.find("] ");
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out.push_back(close == std::string::npos ? line : line.substr(close + 2));
    }
    return out;
  }
  bool Logged(const std::string& line) const {
    const auto log = Log();
    return std::find(log.begin(), log.end(), line) != log.end();
  }

 private:
  static std::vector<std::string> Lines(const fs::path& file, const std::string& prefix) {
    std::ifstream in(file);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  static inline int serial_ = 0;
};

// The memory the simulator synthesizes from the same options.
synth::CounterImage Expected(const std::string& model, const std::string& firmware, synth::Format format,
                             double volume, uint64_t seed) {
  DeviceData probe;
  probe.SetModelFromId(model.c_str());
  synth::Scenario s = probe.Header.ModelNumber == 5 ? synth::MedianFourHoseScenario(format, 1, volume, seed)
                                                    : synth::TwoLaneScenario(format, 1, volume, seed);
  s.ModelId = model;
  s.Firmware = firmware;
  return synth::Synthesize(s);
}

// Decodes a downloaded study as processing does and lists its hits (channel and ticks) in memory order.
std::vector<std::pair<int, uint64_t>> DecodedHits(DeviceData& study, bool highRes) {
  study.DecodeSource = study.RawMemory.get();
  study.DecodeSourceLength = study.RawMemoryLength;
  study.StudyStart = DeviceDateToDateTime(study.Status.StudyStart);
  study.HighRes = highRes ? 1 : 0;
  std::vector<std::pair<int, uint64_t>> hits;
  int32_t damaged = 0, backwards = 0;
  study.DecodeMemory(&damaged, &backwards, [&](MEMORY_CHUNK_LLIST& chunk) {
    study.DecodeChunkHits(chunk.Start, chunk.Length, study.DayHits, chunk.StartCounter);
    for (auto* h = study.DayHits.Oldest(); h; h = h->Newer)
      hits.emplace_back(h->Channel, h->Time.RawCounterValue());
  });
  return hits;
}

// Both protocols, flash and NAND, tick-record and fixed-record memory (the packed format belongs to
// units that speak neither protocol): the downloaded memory is the synthesizer's image and decodes into
// exactly the hits it placed. Newer units switch to the fastest rate and back, as the simulator saw.
TEST(CommTransfer, DownloadsEveryProtocolMemoryAndFormat) {
  struct Case {
    const char* name;
    std::string model, firmware, memory;
    synth::Format format;
    std::vector<std::string> extra;
    uint32_t rate;
  } cases[] = {
      {"older flash", "QV1", "V1.10", "flash", synth::Format::TickRecord, {}, 115200},
      // Memory code 1, yet 8192 pages of 528 bytes.
      {"older flash, model 4 with 2.00",
       "LANTERNFLY",
       "V2.00",
       "flash",
       synth::Format::TickRecord,
       {},
       115200},
      {"newer flash", "DL6100", "V2.16", "flash", synth::Format::TickRecord, {}, 921600},
      {"newer NAND, four hoses",
       "DL6300",
       "V2.25",
       "nand",
       synth::Format::TickRecord,
       {"--pages-per-block", "16", "--page-size", "2048"},
       921600},
      {"newer NAND, fixed records", "DL6102", "V2.25", "nand", synth::Format::FixedRecord, {}, 921600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool fixed = c.format == synth::Format::FixedRecord;
    const synth::CounterImage image = Expected(c.model, c.firmware, c.format, 400, 3);
    std::vector<std::string> args = {"--model",  c.model,  "--firmware", c.firmware,
                                     "--memory", c.memory, "--volume",   "400",
                                     "--seed",   "3",      "--format",   fixed ? "fixed" : "tick"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Rig rig(args);
    ASSERT_TRUE(rig.Connect());
    ASSERT_EQ(rig.Download(), 0);
    EXPECT_TRUE(rig.Logged("Command: Download data successful."));
    const std::vector<std::string> expected = {"Status Download Baud rate: " + std::to_string(c.rate),
                                               "DownloadStarted", "DownloadComplete", "Status "};
    EXPECT_EQ(rig.events.events, expected);
    if (c.rate == 115200) {
      EXPECT_TRUE(rig.RateChanges().empty());
    } else {
      EXPECT_EQ(rig.RateChanges(2), (std::vector<std::string>{"rate 921600", "rate 115200"}));
    }
    DeviceData& study = rig.base->downloadStudy;
    ASSERT_EQ(study.RawMemoryLength, static_cast<int32_t>(image.Memory.size()));
    ASSERT_TRUE(std::equal(image.Memory.begin(), image.Memory.end(), study.RawMemory.get()));
    std::vector<std::pair<int, uint64_t>> placed;
    for (const synth::PlacedHit& h : image.Hits) placed.emplace_back(h.Channel, h.Ticks);
    ASSERT_GT(placed.size(), 1000u);
    EXPECT_EQ(DecodedHits(study, image.HighRes), placed);
    // The unit is back at 115200 and answers.
    EXPECT_EQ(rig.base->RunCommand(rig.base->CommandBlock().readDeviceInfo), 0);
  }
}

// The progress event before every try of every page: block, page and retry as the main window shows
// them; a NAND unit's last, partly used block included, and the partial buffer after it.
TEST(CommTransfer, ProgressCarriesBlockPageAndRetry) {
  const Bytes image = lwb::testing::TrickyImage((2 * 16 + 5) * 528 + 300);
  const fs::path file = lwb::testing::WriteTemp("progress.bin", image);
  Rig rig({"--memory", "nand", "--page-size", "528", "--pages-per-block", "16", "--image", file.string(),
           "--fault", "bad-checksum:@R#1+21"});
  ASSERT_TRUE(rig.Connect());
  ASSERT_EQ(rig.Download(), 0);
  std::vector<std::tuple<int32_t, int32_t, int32_t>> expected;
  for (int block = 0; block <= 2; ++block)
    for (int page = 0; page < (block < 2 ? 16 : 5); ++page) {
      expected.emplace_back(block, page, 0);
      // The 22nd page request has a spoilt sum: its page (1, 4) is asked for again.
      if (block == 1 && page == 4) expected.emplace_back(1, 4, 1);
    }
  EXPECT_EQ(rig.events.progress, expected);
  DeviceData& study = rig.base->downloadStudy;
  ASSERT_EQ(study.RawMemoryLength, static_cast<int32_t>(image.size()));
  EXPECT_TRUE(std::equal(image.begin(), image.end(), study.RawMemory.get()));
  fs::remove(file);
}

// Faults in the middle of a download.
TEST(CommTransfer, FaultsDuringADownload) {
  const Bytes image = lwb::testing::TrickyImage(40 * 528 + 77);
  const fs::path file = lwb::testing::WriteTemp("faults.bin", image);
  const std::vector<std::string> flash = {"--memory", "flash",   "--page-size",
                                          "528",      "--image", file.string()};
  auto with = [&](std::vector<std::string> more) {
    more.insert(more.begin(), flash.begin(), flash.end());
    return more;
  };
  {
    SCOPED_TRACE("a page that never reads fails after five tries; nothing is kept");
    Rig rig(with({"--fault", "nak:@R+6"}));
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(rig.Download(), kStatusNak);
    EXPECT_TRUE(rig.events.Has("DownloadError Error!"));
    EXPECT_EQ(rig.events.memoryAtError, 0);
    EXPECT_EQ(rig.base->downloadStudy.RawMemoryLength, 0);
    EXPECT_FALSE(rig.events.Has("DownloadComplete"));
    // The partial buffer and pages 0 to 4 read; page 5 five times.
    const std::tuple<int32_t, int32_t, int32_t> last{0, 5, 4};
    EXPECT_EQ(rig.events.progress.back(), last);
    EXPECT_EQ(rig.events.progress.size(), 10u);
    EXPECT_TRUE(rig.Logged("Command: Download data failed."));
    EXPECT_EQ(rig.RateChanges(2), (std::vector<std::string>{"rate 921600", "rate 115200"}));
  }
  {
    SCOPED_TRACE("a locked unit with the saved password: the page is repeated without counting a try");
    Rig rig(with({"--working-password", "4321", "--locked", "--fault", "esc:@R#1+4"}));
    rig.base->CommandBlock().SetSavedPassword("4321");
    rig.base->CommandBlock().savedPasswordValid = 1;
    ASSERT_TRUE(rig.Connect());
    ASSERT_EQ(rig.Download(), 0);
    for (const auto& [block, page, retry] : rig.events.progress) EXPECT_EQ(retry, 0) << page;
    EXPECT_EQ(rig.events.progress.size(), 40u);
    EXPECT_TRUE(rig.Logged("Attempting auto-authentication... successful."));
    ASSERT_EQ(rig.base->downloadStudy.RawMemoryLength, static_cast<int32_t>(image.size()));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), rig.base->downloadStudy.RawMemory.get()));
  }
  {
    SCOPED_TRACE("abort from the main side stops within a page");
    Rig rig(with({}));
    ASSERT_TRUE(rig.Connect());
    rig.events.onProgress = [&](int32_t, int32_t page, int32_t) {
      if (page == 10) RaiseRequest(rig.base->CommandBlock().abortDownload);
    };
    EXPECT_EQ(rig.Download(), 200);
    EXPECT_TRUE(rig.events.Has("DownloadError Download aborted!"));
    EXPECT_EQ(std::get<1>(rig.events.progress.back()), 10);
    EXPECT_LE(rig.Requests("@R"), 1 + 11) << "the partial buffer and pages 0 to 10 at most";
    EXPECT_EQ(rig.base->downloadStudy.RawMemoryLength, 0);
    EXPECT_EQ(rig.events.memoryAtError, 0);
    EXPECT_FALSE(IsRaised(rig.base->CommandBlock().abortDownload));
    EXPECT_EQ(rig.RateChanges(2), (std::vector<std::string>{"rate 921600", "rate 115200"}));
  }
  {
    SCOPED_TRACE("a dropped connection ends the download with a failure and no memory");
    Rig rig(with({"--fault", "drop:@R+8"}));
    ASSERT_TRUE(rig.Connect());
    EXPECT_NE(rig.Download(), 0);
    EXPECT_TRUE(rig.events.Has("DownloadError Error!"));
    EXPECT_EQ(rig.events.memoryAtError, 0);
    EXPECT_EQ(rig.base->downloadStudy.RawMemoryLength, 0);
  }
  {
    SCOPED_TRACE("the unit refuses to go back to 115200: the download is complete all the same");
    Rig rig(with({"--fault", "nak:]b+1"}));
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(rig.Download(), 0);
    EXPECT_TRUE(rig.events.Has("DownloadComplete"));
    EXPECT_EQ(rig.events.events.back(),
              "Status Download complete, but the unit did not return to 115200 baud.");
    EXPECT_TRUE(rig.Logged("Download complete, but the unit did not return to 115200 baud."));
    EXPECT_TRUE(rig.Logged("Command: Download data successful."));
    EXPECT_EQ(rig.base->downloadStudy.RawMemoryLength, static_cast<int32_t>(image.size()));
    EXPECT_EQ(rig.RateChanges(1), (std::vector<std::string>{"rate 921600"}));
  }
  fs::remove(file);
}

// Refusals before the first page, and the fall-back when the device information cannot be read at
// the fast rate.
TEST(CommTransfer, DownloadsThatCannotStart) {
  {
    SCOPED_TRACE("a newer flash unit with more pages than the one-byte page number reaches");
    Rig rig({"--memory", "flash", "--page-size", "264", "--pages", "2048"});
    ASSERT_TRUE(rig.Connect());
    ASSERT_GT(rig.base->CommThread()->UnitStudy().Status.FlashPagesUsed, 255);
    EXPECT_EQ(rig.Download(), kDownloadTooManyFlashPages);
    EXPECT_TRUE(
        rig.events.Has("DownloadError Error: unit memory has more than 255 pages and cannot be downloaded!"));
    EXPECT_EQ(rig.Requests("@R"), 0);
    EXPECT_EQ(rig.RateChanges(2), (std::vector<std::string>{"rate 921600", "rate 115200"}));
  }
  {
    SCOPED_TRACE("device information unreadable at the fast rate, then at 115200");
    // The connection's own read and the one Connect() asks for pass; every later one goes unanswered.
    Rig rig({"--memory", "none", "--fault", "no-reply:]V+2"});
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(rig.Download(), 9);
    const std::vector<std::string> expected = {"Status Download Baud rate: 921600", "DownloadStarted",
                                               "Status Download Baud rate: 115200",
                                               "DownloadError Error reading device info!"};
    EXPECT_EQ(rig.events.events, expected);
  }
  {
    SCOPED_TRACE("a port whose fastest rate is 115200");
    Rig rig({"--memory", "flash"});
    ASSERT_TRUE(rig.Connect());
    rig.base->CommThread()->LimitFastestRate(115200);
    EXPECT_EQ(rig.Download(), 0);
    EXPECT_EQ(rig.events.events.front(), "Status Download Baud rate: 115200");
    EXPECT_TRUE(rig.RateChanges().empty());
    EXPECT_GT(rig.base->downloadStudy.RawMemoryLength, 10000);
  }
}

// ---- firmware upload ----

// A firmware folder with one HEX file for the unit, made with objcopy from random bytes.
struct Firmware {
  fs::path folder = TempFile("firmware");
  Bytes image;
  fs::path file;
  Firmware(const std::string& modelName, const std::string& fileName, size_t size) {
    image.resize(size);
    std::mt19937 rng(11);
    for (auto& b : image) b = static_cast<uint8_t>(rng());
    fs::create_directories(folder / FirmwareList::FolderKey(modelName));
    file = folder / FirmwareList::FolderKey(modelName) / fileName;
    const fs::path raw = lwb::testing::WriteTemp("firmware.bin", image);
    const std::string command = "objcopy -I binary -O ihex '" + raw.string() + "' '" + file.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    fs::remove(raw);
  }
  ~Firmware() { fs::remove_all(folder); }
};

Bytes ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A HEX image goes through the boot loader into the unit's flash; the unit is found again afterwards:
// a newer unit comes back by itself, an older one is reset.
TEST(CommTransfer, FirmwareUploadWritesTheImageAndFindsTheUnitAgain) {
  struct Case {
    const char* name;
    std::string model, firmware, modelName, fileName;
    size_t size, blockSize;
    std::vector<std::string> after;
  } cases[] = {
      {"newer unit, reconnected",
       "DL6100",
       "V2.16",
       "Dunlin 6100",
       "dl6100_218.hex",
       3000,
       256,
       {"UpdateMessage Attempting to re-establish communications after update...", "UpdateComplete"}},
      {"older unit, reset", "QV1", "V1.10", "Whimbrel", "qv1_112.hex", 1000, 64, {"UpdateComplete"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path flashOut = TempFile("flash-out.bin");
    Firmware fw(c.modelName, c.fileName, c.size);
    Rig rig(
        {"--model", c.model, "--firmware", c.firmware, "--memory", "none", "--flash-out", flashOut.string()});
    rig.base->firmwareList.Load(fw.folder, rig.base->registryRoot);
    ASSERT_TRUE(rig.Connect());
    ASSERT_EQ(rig.base->CommThread()->UnitStudy().ModelName(), c.modelName);
    EXPECT_EQ(rig.Update(), 0);
    EXPECT_TRUE(rig.Logged("Command: Update firmware successful."));
    std::vector<std::string> expected = {"UpdateStarted"};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(rig.events.events, expected);
    const size_t blocks = (c.size + c.blockSize - 1) / c.blockSize;
    ASSERT_EQ(rig.events.upload.size(), blocks);
    EXPECT_EQ(rig.events.upload.back().blocksDone, blocks);
    EXPECT_EQ(rig.events.upload.back().bytesDone, c.size);
    EXPECT_EQ(rig.events.upload.back().bytes, c.size);
    const Bytes flash = ReadAll(flashOut);
    ASSERT_GE(flash.size(), c.size);
    EXPECT_TRUE(std::equal(fw.image.begin(), fw.image.end(), flash.begin()));
    EXPECT_TRUE(std::all_of(flash.begin() + static_cast<long>(c.size), flash.end(),
                            [](uint8_t b) { return b == 0xFF; }));
    // The unit answers in its own protocol again.
    EXPECT_EQ(rig.base->RunCommand(rig.base->CommandBlock().readDeviceInfo), 0);
    fs::remove(flashOut);
  }
}

// The boot loader's refusals, a dropped connection, and images that must not be sent: each with its
// own code and message, never reported as a success.
TEST(CommTransfer, FirmwareUploadFailures) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* hexText;  // null: the objcopy image
    bool limitedRelease;
    int result;
    const char* message;  // null: none
  } cases[] = {
      {"every block refused",
       {"--fault", "nak:>Wend"},
       nullptr,
       false,
       kUploadBlockFailed,
       "UpdateMessage Fatal error: Writing block 0 failed! (error: 3)  Update aborted."},
      {"boot loader never checks in",
       {"--fault", "nak:>C"},
       nullptr,
       false,
       kUploadNoBootLoader,
       "UpdateMessage Device not connected, update aborted!"},
      {"connection dropped",
       {"--fault", "drop:>W+3"},
       nullptr,
       false,
       kUploadDeviceLost,
       "UpdateMessage Error: Device no longer connected, upgrade aborted!"},
      {"file that does not load",
       {},
       ":0400000001020304FF\n",
       false,
       kUploadFileUnreadable,
       "UpdateMessage Error: Firmware file could not be read, update aborted!"},
      // Data in the image's last four bytes: the 256-byte block from there would end past the image.
      {"block past the image",
       {},
       ":04FFFC0001020304F7\n:00000001FF\n",
       false,
       kUploadImageUnfit,
       "UpdateMessage Error: Firmware file does not fit the unit, update aborted!"},
      {"limited-release image",
       {},
       nullptr,
       true,
       kUploadNoBuiltInImage,
       "UpdateMessage No firmware image is available for this unit, update aborted!"},
      {"no file for the unit", {"--firmware", "V3.01"}, nullptr, false, kUploadNoFile, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Firmware fw("Dunlin 6100", "dl6100_218.hex", 2000);
    if (c.hexText != nullptr) std::ofstream(fw.file, std::ios::binary) << c.hexText;
    std::vector<std::string> args = {"--model", "DL6100", "--memory", "none"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (std::find(args.begin(), args.end(), "--firmware") == args.end())
      args.insert(args.end(), {"--firmware", "V2.16"});
    Rig rig(args);
    rig.base->firmwareList.Load(fw.folder, rig.base->registryRoot);
    rig.base->preferences.LimitedReleaseFirmwareUpdates = c.limitedRelease;
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(rig.Update(), c.result);
    EXPECT_TRUE(rig.Logged("Command: Update firmware failed."));
    EXPECT_FALSE(rig.events.Has("UpdateComplete"));
    if (c.message) {
      EXPECT_TRUE(rig.events.Has(c.message)) << ::testing::PrintToString(rig.events.events);
    } else {
      EXPECT_TRUE(rig.events.events.empty());
    }
    // Refused images send nothing to the unit's boot loader.
    if (c.hexText != nullptr || c.limitedRelease) {
      EXPECT_EQ(rig.Requests("]B"), 0);
    }
  }
}

}  // namespace
}  // namespace lwb
