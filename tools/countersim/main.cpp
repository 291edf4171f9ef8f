// lwb-counter-sim: a traffic counter on a pseudo-terminal, for tests and demonstrations.
// The first line it prints is the device path to connect to; see README.md beside this file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/BinaryIO.h"
#include "study/DeviceData.h"
#include "synth/Synth.h"

namespace {

using Bytes = std::vector<uint8_t>;
using SteadyClock = std::chrono::steady_clock;

constexpr uint8_t kAck = 0x06, kNak = 0x15, kCan = 0x18, kEsc = 0x1B;

volatile sig_atomic_t gStop = 0;
void OnSignal(int) {
  gStop = 1;
}

uint64_t NowMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch()).count());
}

[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "lwb-counter-sim: %s\n", message.c_str());
  std::exit(2);
}

void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// ---- options -------------------------------------------------------------------------------------

enum class FaultKind { NoReply, Nak, Can, Esc, BadChecksum, Short, Delay, Drop };

struct Fault {
  FaultKind kind = FaultKind::NoReply;
  std::string command = "*";  // "]V", "@R", ">S", or "*" for every request
  int remaining = -1;         // how many more requests it hits; -1 every one
  int skip = 0;               // requests it lets pass first
  int delayMs = 0;
};

struct Options {
  std::string protocol;  // new, old; empty: by model
  std::string modelId;
  std::string firmware;
  std::string serial = "SIM0000001";
  std::string unitId = "SIMULATED UNIT";
  std::optional<std::tm> clock;  // the unit's clock at start; default the computer's local time
  int dwell = 0;
  std::string workingPassword, adminPassword;
  std::optional<bool> locked;
  std::string memory;  // flash, nand, none; empty: by protocol
  int pageSize = 0, pageCount = 0, pagesPerBlock = 0, blocks = 0;
  std::string imagePath, scenarioPath, statusPath;
  std::string format;  // tick, fixed, packed; empty: by model
  double days = 1, volume = 3000;
  uint64_t seed = 1;
  std::vector<uint16_t> live;
  double liveRate = 2.0;  // hits per second on every channel while nothing is given
  bool bootloader = false;
  std::string flashOut;
  int voltage = 1275;  // hundredths of a volt
  int rawVoltage = 180;
  uint32_t fValue = 0x01020304;
  int rValue = 7;
  uint32_t firmwareChecksum = 0x5A5A;
  bool rateCheck = true;
  int sleepAfterMs = 30000;
  bool verbose = false;
  std::vector<Fault> faults;
};

const char* kUsage =
    "usage: lwb-counter-sim [options]\n"
    "  --protocol new|old        protocol the unit speaks (default: by model)\n"
    "  --model ID                model ID text of the model table (default DL6300, or QV1 with --protocol "
    "old)\n"
    "  --firmware TEXT           firmware text, e.g. V2.25\n"
    "  --serial TEXT --unit-id TEXT\n"
    "  --clock 'YYYY-MM-DD hh:mm:ss'  unit clock at start (default: now)\n"
    "  --dwell MS                the unit's dwell\n"
    "  --working-password TEXT --admin-password TEXT  (passwords on: the unit starts locked)\n"
    "  --locked | --unlocked\n"
    "  --memory flash|nand|none --page-size N --pages N --pages-per-block N --blocks N\n"
    "  --image FILE              raw memory image to serve (lwb-synth --memory)\n"
    "  --status FILE             its 70-byte status record, for the study start (lwb-synth --status)\n"
    "  --scenario FILE           synthesizer scenario to serve\n"
    "  --format tick|fixed|packed --days D --volume V --seed S  synthesized traffic (default: a day)\n"
    "  --live A,B,...            live counters (default: counting up)\n"
    "  --live-rate R             hits per second per channel while counting up\n"
    "  --bootloader              start in the boot loader\n"
    "  --flash-out FILE          where the boot loader writes the flashed image\n"
    "  --voltage CV --raw-voltage N --f-value N --r-value N --firmware-checksum N\n"
    "  --no-rate-check           answer at any line rate after a rate change\n"
    "  --sleep-after MS          older units fall asleep after this idle time (0: never)\n"
    "  --fault KIND[=MS][:CMD][#N][+SKIP]   no-reply, nak, can, esc, bad-checksum, short, delay=MS, drop\n"
    "  --verbose                 log requests to stderr\n";

Fault ParseFault(const std::string& text) {
  Fault f;
  std::string rest = text;
  auto cut = [&](char sep) -> std::optional<std::string> {
    size_t at = rest.find(sep);
    if (at == std::string::npos) return std::nullopt;
    std::string tail = rest.substr(at + 1);
    rest = rest.substr(0, at);
    return tail;
  };
  if (auto s = cut('+')) f.skip = std::atoi(s->c_str());
  if (auto n = cut('#')) f.remaining = std::atoi(n->c_str());
  if (auto c = cut(':')) f.command = *c;
  if (auto ms = cut('=')) f.delayMs = std::atoi(ms->c_str());
  static const std::pair<const char*, FaultKind> kinds[] = {{"no-reply", FaultKind::NoReply},
                                                            {"nak", FaultKind::Nak},
                                                            {"can", FaultKind::Can},
                                                            {"esc", FaultKind::Esc},
                                                            {"bad-checksum", FaultKind::BadChecksum},
                                                            {"short", FaultKind::Short},
                                                            {"delay", FaultKind::Delay},
                                                            {"drop", FaultKind::Drop}};
  for (const auto& [name, kind] : kinds)
    if (rest == name) {
      f.kind = kind;
      return f;
    }
  Fail("unknown fault \"" + text + "\"");
}

std::tm ParseClock(const std::string& text) {
  std::tm t{};
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec) != 6)
    Fail("bad clock \"" + text + "\"");
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  t.tm_isdst = -1;
  return t;
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Fail(a + " needs a value");
      return argv[++i];
    };
    auto number = [&]() { return std::strtoll(value().c_str(), nullptr, 0); };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (a == "--protocol")
      o.protocol = value();
    else if (a == "--model")
      o.modelId = value();
    else if (a == "--firmware")
      o.firmware = value();
    else if (a == "--serial")
      o.serial = value();
    else if (a == "--unit-id")
      o.unitId = value();
    else if (a == "--clock")
      o.clock = ParseClock(value());
    else if (a == "--dwell")
      o.dwell = static_cast<int>(number());
    else if (a == "--working-password")
      o.workingPassword = value();
    else if (a == "--admin-password")
      o.adminPassword = value();
    else if (a == "--locked")
      o.locked = true;
    else if (a == "--unlocked")
      o.locked = false;
    else if (a == "--memory")
      o.memory = value();
    else if (a == "--page-size")
      o.pageSize = static_cast<int>(number());
    else if (a == "--pages")
      o.pageCount = static_cast<int>(number());
    else if (a == "--pages-per-block")
      o.pagesPerBlock = static_cast<int>(number());
    else if (a == "--blocks")
      o.blocks = static_cast<int>(number());
    else if (a == "--image")
      o.imagePath = value();
    else if (a == "--status")
      o.statusPath = value();
    else if (a == "--scenario")
      o.scenarioPath = value();
    else if (a == "--format")
      o.format = value();
    else if (a == "--days")
      o.days = std::atof(value().c_str());
    else if (a == "--volume")
      o.volume = std::atof(value().c_str());
    else if (a == "--seed")
      o.seed = static_cast<uint64_t>(number());
    else if (a == "--live") {
      std::string list = value();
      for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        o.live.push_back(static_cast<uint16_t>(std::atoi(list.substr(start, comma - start).c_str())));
        start = comma + 1;
      }
    } else if (a == "--live-rate")
      o.liveRate = std::atof(value().c_str());
    else if (a == "--bootloader")
      o.bootloader = true;
    else if (a == "--flash-out")
      o.flashOut = value();
    else if (a == "--voltage")
      o.voltage = static_cast<int>(number());
    else if (a == "--raw-voltage")
      o.rawVoltage = static_cast<int>(number());
    else if (a == "--f-value")
      o.fValue = static_cast<uint32_t>(number());
    else if (a == "--r-value")
      o.rValue = static_cast<int>(number());
    else if (a == "--firmware-checksum")
      o.firmwareChecksum = static_cast<uint32_t>(number());
    else if (a == "--no-rate-check")
      o.rateCheck = false;
    else if (a == "--sleep-after")
      o.sleepAfterMs = static_cast<int>(number());
    else if (a == "--fault")
      o.faults.push_back(ParseFault(value()));
    else if (a == "--verbose")
      o.verbose = true;
    else
      Fail("unknown option " + a + "\n" + kUsage);
  }
  return o;
}

// ---- the unit ------------------------------------------------------------------------------------

int ModelNumber(const std::string& id) {
  lwb::DeviceData probe;
  probe.SetModelFromId(id.c_str());
  return probe.Header.ModelNumber;
}

speed_t SpeedOf(uint32_t rate) {
  switch (rate) {
    case 230400:
      return B230400;
    case 460800:
      return B460800;
    case 921600:
      return B921600;
    default:
      return B115200;
  }
}

class Unit {
 public:
  Unit(Options options, int master, int slave) : o_(std::move(options)), master_(master), slave_(slave) {}

  void Setup();
  // Handles what arrived; false when the connection is to be dropped.
  bool OnInput(const uint8_t* bytes, size_t count);
  bool OnTick();

 private:
  enum class Mode { Application, BootLoader };

  // Memory
  void LoadMemory();
  void SetGeometry();
  Bytes PageBytes(uint64_t offset, size_t size) const;

  // Time
  std::tm UnitClock() const;

  // Replies
  std::optional<Fault> TakeFault(const std::string& command);
  // Sends a reply, or what a fault makes of it; false when a fault changed it.
  bool Send(Bytes bytes, const std::string& command, bool checksummed, bool ackOnly);
  void Write(const Bytes& bytes);

  // Newer protocol
  bool ParseFrames();
  void HandleFrame(uint8_t start, uint8_t letter, const Bytes& payload);
  void ReplyFrame(const std::string& command, const Bytes& payload);
  void ReplyStatus(const std::string& command, uint8_t status);
  // Older protocol and boot loader
  bool ParseOld();
  bool ParseBoot();
  Bytes StatusBlock() const;
  Bytes OldPage(uint16_t page) const;
  uint16_t LiveValue(int channel) const;

  bool Locked() const { return PasswordsEnabled() && locked_; }
  bool PasswordsEnabled() const { return !working_.empty() || !admin_.empty(); }

  Options o_;
  int master_, slave_;
  bool dropped_ = false;
  Mode mode_ = Mode::Application;
  bool newProtocol_ = true;
  int model_ = 0;
  int channels_ = 2;
  std::string modelId_, firmware_;
  Bytes memory_;
  uint32_t memoryType_ = 0;  // 0 none, 1 flash, 2 NAND
  uint16_t pageSize_ = 0, pageCount_ = 0, pagesPerBlock_ = 0, blocks_ = 0;
  lwb::DEVICE_DATE_DATA studyStart_{};
  int64_t clockOffset_ = 0;  // unit clock - computer clock, seconds
  Bytes eeprom_ = Bytes(4096, 0xFF);
  uint8_t dwell_ = 0;
  std::string working_, admin_;
  bool locked_ = false;
  uint8_t patterns_[16][32] = {};
  uint8_t vehicles_[40][11] = {};
  int rValue_ = 0;
  uint64_t liveStart_ = 0;
  // Line rate the unit listens at after a rate change; 0 until the first change.
  uint32_t rate_ = 0;
  // Input
  Bytes input_;
  uint64_t inputSince_ = 0;
  uint64_t lastActivity_ = 0;
  bool awake_ = false;
  bool liveLines_ = false;
  uint64_t nextLiveLine_ = 0;
  // Boot loader
  uint32_t bootBlockSize_ = 64;
  bool bootAddressAcked_ = false;
  uint8_t bootCode_ = 0;
  Bytes flash_;
};

void Unit::Setup() {
  modelId_ = o_.modelId;
  if (modelId_.empty()) modelId_ = o_.protocol == "old" ? "QV1" : "DL6300";
  model_ = ModelNumber(modelId_);
  if (model_ < 1 || model_ > 8) Fail("model \"" + modelId_ + "\" is not a counter model with a protocol");
  if (o_.protocol.empty())
    newProtocol_ = !(model_ == 1 || model_ == 2 || model_ == 4);
  else if (o_.protocol == "new")
    newProtocol_ = true;
  else if (o_.protocol == "old")
    newProtocol_ = false;
  else
    Fail("protocol is new or old");
  channels_ = model_ == 5 ? 4 : 2;
  firmware_ = o_.firmware.empty() ? (newProtocol_ ? "V2.25" : "V1.10") : o_.firmware;
  dwell_ = static_cast<uint8_t>(o_.dwell);
  working_ = o_.workingPassword;
  admin_ = o_.adminPassword;
  // A unit cannot be locked without a password: --locked alone gives it the working password "0000".
  if (o_.locked.value_or(false) && !PasswordsEnabled()) working_ = "0000";
  locked_ = o_.locked.value_or(PasswordsEnabled());
  rValue_ = o_.rValue;

  switch (model_) {
    case 1:
    case 2:
      bootCode_ = 16;
      break;
    case 4:
      bootCode_ = 2;
      break;
    case 7:
      bootCode_ = 12;
      break;
    case 3:
    case 5:
    case 6:
    case 8:
      bootCode_ = 25;
      break;
    default:
      bootCode_ = 0;
  }
  bootBlockSize_ = (model_ == 3 || model_ == 5 || model_ == 6 || model_ == 8) ? 256 : 64;
  flash_.assign(bootBlockSize_ == 256 ? 65536 : 8192, 0xFF);
  if (o_.bootloader) mode_ = Mode::BootLoader;

  for (size_t i = 0; i < 10; ++i)
    eeprom_[i] = i < o_.serial.size() ? static_cast<uint8_t>(o_.serial[i]) : 0xFF;
  for (size_t i = 0; i < 32; ++i)
    eeprom_[10 + i] = i < o_.unitId.size() ? static_cast<uint8_t>(o_.unitId[i]) : 0xFF;
  eeprom_[52] = 0x01;
  eeprom_[246] = static_cast<uint8_t>(o_.rawVoltage);

  if (o_.clock) {
    std::tm t = *o_.clock;
    clockOffset_ = static_cast<int64_t>(std::mktime(&t)) - static_cast<int64_t>(std::time(nullptr));
  }
  LoadMemory();
  SetGeometry();
  liveStart_ = NowMs();
  lastActivity_ = NowMs();
}

void Unit::LoadMemory() {
  studyStart_ = lwb::DEVICE_DATE_DATA{0, 0, 9, 3, 6, 2025};
  if (!o_.memory.empty() && o_.memory == "none") return;
  if (!o_.imagePath.empty()) {
    std::ifstream in(o_.imagePath, std::ios::binary);
    if (!in) Fail("cannot read " + o_.imagePath);
    memory_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!o_.statusPath.empty()) {
      // The status record written with the image gives the study start the memory counts from.
      std::vector<uint8_t> record;
      if (!lwb::platform::ReadWholeFile(o_.statusPath, record) ||
          record.size() != lwb::DEVICE_STATUS_DATA::kSize)
        Fail("cannot read the 70-byte status record " + o_.statusPath);
      lwb::platform::ByteReader reader(record);
      lwb::DEVICE_STATUS_DATA status;
      status.Read(reader);
      studyStart_ = status.StudyStart;
    }
    return;
  }
  try {
    lwb::synth::Scenario scenario;
    if (!o_.scenarioPath.empty()) {
      scenario = lwb::synth::LoadScenario(o_.scenarioPath);
    } else {
      lwb::synth::Format format =
          model_ == 8 ? lwb::synth::Format::FixedRecord : lwb::synth::Format::TickRecord;
      if (o_.format == "fixed")
        format = lwb::synth::Format::FixedRecord;
      else if (o_.format == "packed")
        format = lwb::synth::Format::Packed;
      else if (o_.format == "tick")
        format = lwb::synth::Format::TickRecord;
      else if (!o_.format.empty())
        Fail("format is tick, fixed or packed");
      scenario = channels_ == 4 ? lwb::synth::FourHoseScenario(format, o_.days, o_.volume, o_.seed)
                                : lwb::synth::TwoLaneScenario(format, o_.days, o_.volume, o_.seed);
    }
    // The memory of this model when the format is its own, else the format's usual unit's memory.
    scenario.ModelId = modelId_;
    scenario.Firmware = firmware_;
    lwb::synth::CounterImage image;
    try {
      image = lwb::synth::Synthesize(scenario);
    } catch (const lwb::synth::SynthError&) {
      scenario.ModelId.clear();
      scenario.Firmware.clear();
      image = lwb::synth::Synthesize(scenario);
    }
    memory_ = std::move(image.Memory);
    studyStart_ = image.Status.StudyStart;
  } catch (const std::exception& e) {
    Fail(std::string("cannot synthesize the memory: ") + e.what());
  }
}

void Unit::SetGeometry() {
  std::string kind = o_.memory;
  if (kind.empty()) kind = newProtocol_ ? "nand" : "flash";
  if (kind == "none") {
    memoryType_ = 0;
    memory_.clear();
    return;
  }
  if (kind == "flash") {
    memoryType_ = 1;
    pageSize_ = static_cast<uint16_t>(o_.pageSize);
    pageCount_ = static_cast<uint16_t>(o_.pageCount);
    if (pageSize_ == 0) {
      // The smallest of the older units' memories that holds the data.
      struct Geometry {
        uint16_t size, count;
      } choices[] = {{264, 2048}, {528, 4096}, {528, 8192}, {1056, 8192}};
      if (model_ == 1) choices[1] = choices[2] = choices[3] = choices[0];
      for (auto g : choices) {
        pageSize_ = g.size;
        pageCount_ = g.count;
        if (uint64_t{g.size} * g.count >= memory_.size()) break;
      }
    }
    if (pageCount_ == 0) pageCount_ = 2048;
    if (memory_.size() > uint64_t{pageSize_} * pageCount_) Fail("the memory image does not fit the flash");
    return;
  }
  if (kind != "nand") Fail("memory is flash, nand or none");
  memoryType_ = 2;
  pageSize_ = static_cast<uint16_t>(o_.pageSize ? o_.pageSize : 2048);
  pagesPerBlock_ = static_cast<uint16_t>(o_.pagesPerBlock ? o_.pagesPerBlock : 64);
  blocks_ = static_cast<uint16_t>(o_.blocks ? o_.blocks : 1024);
  if (memory_.size() > uint64_t{pageSize_} * pagesPerBlock_ * blocks_)
    Fail("the memory image does not fit the NAND");
}

Bytes Unit::PageBytes(uint64_t offset, size_t size) const {
  Bytes page(size, 0xFF);
  for (size_t i = 0; i < size && offset + i < memory_.size(); ++i) page[i] = memory_[offset + i];
  return page;
}

std::tm Unit::UnitClock() const {
  std::time_t t = std::time(nullptr) + clockOffset_;
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

std::optional<Fault> Unit::TakeFault(const std::string& command) {
  for (Fault& f : o_.faults) {
    if (f.command != "*" && f.command != command) continue;
    if (f.remaining == 0) continue;
    if (f.skip > 0) {
      --f.skip;
      continue;
    }
    if (f.remaining > 0) --f.remaining;
    return f;
  }
  return std::nullopt;
}

void Unit::Write(const Bytes& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t k = ::write(master_, bytes.data() + sent, bytes.size() - sent);
    if (k > 0) {
      sent += static_cast<size_t>(k);
    } else if (k < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 50);
    } else {
      return;
    }
  }
}

// `checksummed`: the reply ends in a 16-bit sum that a bad-checksum fault spoils. `ackOnly`: the reply
// is a single acknowledgement.
bool Unit::Send(Bytes bytes, const std::string& command, bool checksummed, bool ackOnly) {
  std::optional<Fault> fault = TakeFault(command);
  if (fault) {
    if (o_.verbose) std::fprintf(stderr, "  fault on %s\n", command.c_str());
    switch (fault->kind) {
      case FaultKind::NoReply:
        return false;
      case FaultKind::Nak:
      case FaultKind::Can:
      case FaultKind::Esc: {
        const uint8_t code = fault->kind == FaultKind::Nak   ? kNak
                             : fault->kind == FaultKind::Can ? kCan
                                                             : kEsc;
        // The boot loader's closing reply keeps its three bytes; every other reply becomes the one byte.
        if (command == ">Wend")
          bytes[0] = code;
        else
          bytes = {code};
        break;
      }
      case FaultKind::BadChecksum:
        if (checksummed && bytes.size() >= 2) bytes.back() ^= 0x5A;
        break;
      case FaultKind::Short:
        bytes.resize(ackOnly ? 0 : bytes.size() > 3 ? bytes.size() - 3 : 1);
        break;
      case FaultKind::Delay:
        ::usleep(static_cast<useconds_t>(fault->delayMs) * 1000);
        break;
      case FaultKind::Drop:
        dropped_ = true;
        return false;
    }
  }
  Write(bytes);
  return !fault || fault->kind == FaultKind::Delay;
}

void Unit::ReplyStatus(const std::string& command, uint8_t status) {
  if (status == kAck) {
    ReplyFrame(command, {});
    return;
  }
  Send({status}, command, false, true);
}

void Unit::ReplyFrame(const std::string& command, const Bytes& payload) {
  Bytes frame = {kAck};
  if (payload.size() < 0xFF) {
    frame.push_back(static_cast<uint8_t>(payload.size()));
  } else {
    frame.push_back(0xFF);
    Put16(frame, static_cast<unsigned>(payload.size()));
  }
  frame.insert(frame.end(), payload.begin(), payload.end());
  uint16_t sum = 0;
  for (size_t i = 1; i < frame.size(); ++i) sum = static_cast<uint16_t>(sum + frame[i]);
  Put16(frame, sum);
  Send(std::move(frame), command, true, false);
}

uint16_t Unit::LiveValue(int channel) const {
  if (static_cast<size_t>(channel) < o_.live.size()) return o_.live[static_cast<size_t>(channel)];
  double seconds = static_cast<double>(NowMs() - liveStart_) / 1000.0;
  return static_cast<uint16_t>(seconds * o_.liveRate * (1.0 + 0.25 * channel));
}

// ---- newer protocol ------------------------------------------------------------------------------

bool Unit::ParseFrames() {
  while (!input_.empty()) {
    // Lead-in zeros, a wake-up burst and noise are skipped up to a start byte.
    size_t start = 0;
    while (start < input_.size() && input_[start] != ']' && input_[start] != '@') ++start;
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(start));
    if (input_.size() < 3) return true;
    size_t header = 3;
    size_t length = input_[2];
    if (length == 0xFF) {
      if (input_.size() < 5) return true;
      length = input_[3] | (input_[4] << 8);
      header = 5;
    }
    if (input_.size() < header + length + 2) return true;
    uint16_t sum = 0;
    for (size_t i = 1; i < header + length; ++i) sum = static_cast<uint16_t>(sum + input_[i]);
    uint16_t sent = static_cast<uint16_t>(input_[header + length] | (input_[header + length + 1] << 8));
    const uint8_t startByte = input_[0], letter = input_[1];
    Bytes payload(input_.begin() + static_cast<long>(header),
                  input_.begin() + static_cast<long>(header + length));
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(header + length + 2));
    std::string command = {static_cast<char>(startByte), static_cast<char>(letter)};
    if (o_.verbose)
      std::fprintf(stderr, "request %s, %zu payload bytes%s\n", command.c_str(), length,
                   sum != sent ? " (bad sum)" : "");
    if (rate_ != 0 && o_.rateCheck) {
      termios t{};
      if (::tcgetattr(slave_, &t) == 0 && ::cfgetospeed(&t) != SpeedOf(rate_)) {
        if (o_.verbose) std::fprintf(stderr, "  ignored: the line is not at %u baud\n", rate_);
        continue;
      }
    }
    if (sum != sent) {
      ReplyStatus(command, kNak);
      continue;
    }
    if (mode_ == Mode::BootLoader) continue;  // the boot loader does not speak frames
    HandleFrame(startByte, letter, payload);
    if (dropped_) return false;
    if (mode_ == Mode::BootLoader) {
      input_.clear();
      return true;
    }
  }
  return true;
}

void Unit::HandleFrame(uint8_t start, uint8_t letter, const Bytes& p) {
  const std::string command = {static_cast<char>(start), static_cast<char>(letter)};
  const size_t n = p.size();
  auto le16 = [&](size_t at) { return static_cast<unsigned>(p[at] | (p[at + 1] << 8)); };
  // Requests a locked unit refuses until a password is checked.
  auto guarded = [&]() {
    if (!Locked()) return false;
    ReplyStatus(command, kEsc);
    return true;
  };
  if (start == ']') {
    switch (letter) {
      case 'C':
        ReplyFrame(command, {});
        return;
      case 'V': {
        Bytes id(23, 0);
        std::copy_n(modelId_.begin(), std::min<size_t>(16, modelId_.size()), id.begin());
        std::copy_n(firmware_.begin(), std::min<size_t>(7, firmware_.size()), id.begin() + 16);
        ReplyFrame(command, id);
        return;
      }
      case 'M': {
        Bytes info = {static_cast<uint8_t>(memoryType_)};
        const uint64_t full = pageSize_ ? memory_.size() / pageSize_ : 0;
        const unsigned partial = pageSize_ ? static_cast<unsigned>(memory_.size() % pageSize_) : 0;
        if (memoryType_ == 1) {
          Put16(info, pageSize_);
          Put16(info, pageCount_);
          Put16(info, static_cast<unsigned>(full));
          Put16(info, partial);
        } else if (memoryType_ == 2) {
          Put16(info, pageSize_);
          Put16(info, pagesPerBlock_);
          Put16(info, blocks_);
          Put16(info, static_cast<unsigned>(full % pagesPerBlock_));
          Put16(info, static_cast<unsigned>(full / pagesPerBlock_));
          Put16(info, partial);
        }
        ReplyFrame(command, info);
        return;
      }
      case 'S': {
        Bytes s(eeprom_.begin(), eeprom_.begin() + 10);
        s.insert(s.end(), {0xA1, 0xB2, 0xC3, 0xD4});
        ReplyFrame(command, s);
        return;
      }
      case 'I':
        ReplyFrame(command, Bytes(eeprom_.begin() + 10, eeprom_.begin() + 42));
        return;
      case 'i':
        if (n == 32) {
          if (guarded()) return;
          std::copy(p.begin(), p.end(), eeprom_.begin() + 10);
          ReplyFrame(command, {});
        } else if (n == 1) {
          if (guarded()) return;
          rValue_ = p[0];
          ReplyFrame(command, {});
        } else {
          ReplyStatus(command, kNak);
        }
        return;
      case 'F': {
        Bytes v;
        Put16(v, o_.fValue & 0xFFFF);
        Put16(v, o_.fValue >> 16);
        ReplyFrame(command, v);
        return;
      }
      case 'R':
        ReplyFrame(command, {static_cast<uint8_t>(rValue_)});
        return;
      case 'G': {
        Bytes v;
        Put16(v, static_cast<unsigned>(o_.voltage));
        ReplyFrame(command, v);
        return;
      }
      case 'H': {
        if (n != 2) return ReplyStatus(command, kNak);
        Bytes v;
        Put16(v, o_.firmwareChecksum & 0xFFFF);
        ReplyFrame(command, v);
        return;
      }
      case 'E':
        if (n != 2 || le16(0) >= eeprom_.size()) return ReplyStatus(command, kNak);
        ReplyFrame(command, {eeprom_[le16(0)]});
        return;
      case 'e':
        if (n != 3 || le16(0) >= eeprom_.size()) return ReplyStatus(command, kNak);
        if (guarded()) return;
        eeprom_[le16(0)] = p[2];
        ReplyFrame(command, {});
        return;
      case 'z': {
        if (n != 8) return ReplyStatus(command, kNak);
        if (guarded()) return;
        // Clearing the unit: memory emptied, clock set to the computer's time, a new study starts.
        std::tm t{};
        t.tm_sec = p[1], t.tm_min = p[2], t.tm_hour = p[3], t.tm_mday = p[4], t.tm_mon = p[5] - 1;
        t.tm_year = static_cast<int>(le16(6)) - 1900;
        t.tm_isdst = -1;
        clockOffset_ = static_cast<int64_t>(std::mktime(&t)) - static_cast<int64_t>(std::time(nullptr));
        studyStart_ = {p[1], p[2], p[3], p[4], p[5], static_cast<uint16_t>(le16(6))};
        memory_.clear();
        ReplyFrame(command, {});
        return;
      }
      case 'B':
        if (guarded()) return;
        ReplyFrame(command, {});
        mode_ = Mode::BootLoader;
        return;
      case 'b': {
        if (n != 1 || p[0] > 3) return ReplyStatus(command, kNak);
        static const uint32_t rates[] = {115200, 230400, 460800, 921600};
        ReplyFrame(command, {});
        // The unit changes its rate once the acknowledgement is out.
        ::tcdrain(master_);
        rate_ = rates[p[0]];
        return;
      }
      default:
        ReplyStatus(command, kNak);
        return;
    }
  }
  // '@' requests
  switch (letter) {
    case 'I': {
      std::tm c = UnitClock();
      Bytes s = {0x80,
                 static_cast<uint8_t>(c.tm_sec),
                 static_cast<uint8_t>(c.tm_min),
                 static_cast<uint8_t>(c.tm_hour),
                 static_cast<uint8_t>(c.tm_mday),
                 static_cast<uint8_t>(c.tm_mon + 1)};
      Put16(s, static_cast<unsigned>(c.tm_year + 1900));
      if (model_ == 6 || model_ == 7) {
        s.resize(10);
      } else {
        s.insert(s.end(), {studyStart_.Second, studyStart_.Minute, studyStart_.Hour, studyStart_.Day,
                           studyStart_.Month});
        Put16(s, studyStart_.Year);
        if (model_ == 1)
          s.push_back(18);
        else
          s.insert(s.end(), {0x00, 0x00});
      }
      ReplyFrame(command, s);
      return;
    }
    case 'D': {
      uint8_t b = dwell_ == 0 ? 0 : model_ == 8 ? dwell_ : static_cast<uint8_t>(256 - 2 * dwell_);
      ReplyFrame(command, {b});
      return;
    }
    case 'd': {
      if (n != 1) return ReplyStatus(command, kNak);
      if (guarded()) return;
      dwell_ = p[0] == 0 || p[0] == 255 ? 0 : model_ == 8 ? p[0] : static_cast<uint8_t>((256 - p[0]) / 2);
      ReplyFrame(command, {});
      return;
    }
    case 'L': {
      Bytes v;
      for (int c = 0; c < channels_; ++c) Put16(v, LiveValue(c));
      ReplyFrame(command, v);
      return;
    }
    case 'S': {
      if (n != 1) return ReplyStatus(command, kNak);
      switch (p[0]) {
        case 2:
          ReplyFrame(command, {static_cast<uint8_t>(PasswordsEnabled())});
          return;
        case 3:
          ReplyFrame(command, {static_cast<uint8_t>(o_.rawVoltage)});
          return;
        case 5:
          ReplyFrame(command, {static_cast<uint8_t>(Locked())});
          return;
        default:
          ReplyStatus(command, kNak);
          return;
      }
    }
    case 'R': {
      if (guarded()) return;
      uint64_t offset = 0;
      bool partial = false;
      if (memoryType_ == 1 && n == 1) {
        partial = p[0] == 0xFF;
        offset = uint64_t{p[0]} * pageSize_;
      } else if (memoryType_ == 2 && n == 3) {
        partial = p[0] == 0xFF && le16(1) == 0xFFFF;
        offset = (uint64_t{le16(1)} * pagesPerBlock_ + p[0]) * pageSize_;
      } else {
        return ReplyStatus(command, kNak);
      }
      if (partial) offset = memory_.size() / pageSize_ * pageSize_;
      ReplyFrame(command, PageBytes(offset, pageSize_));
      return;
    }
    case 'P':
      if (n == 1) {
        if (p[0] < 1 || p[0] > 16) return ReplyStatus(command, kNak);
        ReplyFrame(command, Bytes(patterns_[p[0] - 1], patterns_[p[0] - 1] + 32));
      } else if (n == 13) {
        std::string text(reinterpret_cast<const char*>(p.data() + 1), 12);
        text.resize(std::min(text.find('\0'), text.size()));
        const std::string& want = p[0] == 0 ? working_ : admin_;
        // The administrator's password opens the unit as well as the working one.
        bool ok = (!want.empty() && text == want) || (p[0] == 0 && !admin_.empty() && text == admin_);
        if (!ok) return ReplyStatus(command, kNak);
        locked_ = false;
        ReplyFrame(command, {});
      } else {
        ReplyStatus(command, kNak);
      }
      return;
    case 'p':
      if (n == 33) {
        if (guarded()) return;
        if (p[0] < 1 || p[0] > 16) return ReplyStatus(command, kNak);
        std::copy(p.begin() + 1, p.end(), patterns_[p[0] - 1]);
        ReplyFrame(command, {});
      } else if (n == 13) {
        if (guarded()) return;
        std::string text(reinterpret_cast<const char*>(p.data() + 1), 12);
        text.resize(std::min(text.find('\0'), text.size()));
        (p[0] == 0 ? working_ : admin_) = text;
        ReplyFrame(command, {});
      } else {
        ReplyStatus(command, kNak);
      }
      return;
    case 'V':
      if (n != 1 || p[0] < 1 || p[0] > 40) return ReplyStatus(command, kNak);
      ReplyFrame(command, Bytes(vehicles_[p[0] - 1], vehicles_[p[0] - 1] + 11));
      return;
    case 'v':
      if (n != 12 || p[0] < 1 || p[0] > 40) return ReplyStatus(command, kNak);
      if (guarded()) return;
      std::copy(p.begin() + 1, p.end(), vehicles_[p[0] - 1]);
      ReplyFrame(command, {});
      return;
    default:
      ReplyStatus(command, kNak);
      return;
  }
}

// ---- older protocol ------------------------------------------------------------------------------

Bytes Unit::StatusBlock() const {
  Bytes b(23, 0);
  std::copy_n(modelId_.begin(), std::min<size_t>(16, modelId_.size()), b.begin());
  std::copy_n(firmware_.begin(), std::min<size_t>(7, firmware_.size()), b.begin() + 16);
  int n = model_ == 1                                   ? 60
          : (model_ >= 2 && model_ <= 5) || model_ == 8 ? 67
          : model_ == 6 || model_ == 7                  ? 2
                                                        : 0;
  if (n == 0) return b;
  b.resize(23 + n, 0);
  if (n >= 60) {
    if (model_ == 1) b[23] = 18;
    std::tm c = UnitClock();
    const uint8_t clock[7] = {0x80,
                              static_cast<uint8_t>(c.tm_sec),
                              static_cast<uint8_t>(c.tm_min),
                              static_cast<uint8_t>(c.tm_hour),
                              static_cast<uint8_t>(c.tm_mday),
                              static_cast<uint8_t>(c.tm_mon + 1),
                              static_cast<uint8_t>((c.tm_year + 1900) % 100)};
    std::copy_n(clock, 7, b.begin() + 65);
    const uint8_t start[6] = {studyStart_.Second, studyStart_.Minute,
                              studyStart_.Hour,   studyStart_.Day,
                              studyStart_.Month,  static_cast<uint8_t>(studyStart_.Year % 100)};
    std::copy_n(start, 6, b.begin() + 72);
    const unsigned full = pageSize_ ? static_cast<unsigned>(memory_.size() / pageSize_) : 0;
    const unsigned partial = pageSize_ ? static_cast<unsigned>(memory_.size() % pageSize_) : 0;
    b[78] = static_cast<uint8_t>(full), b[79] = static_cast<uint8_t>(full >> 8);
    b[80] = static_cast<uint8_t>(partial), b[81] = static_cast<uint8_t>(partial >> 8);
    if (n == 67) {
      uint8_t code = 1;
      if (pageSize_ == 528 && pageCount_ == 4096) code = 4;
      if (pageSize_ == 528 && pageCount_ == 8192) code = 8;
      if (pageSize_ == 1056) code = 16;
      b[82] = code;
      const uint8_t trailer[7] = {0x54, 0x52, 0x41, 0x49, 0x4C, 0x45, 0x52};
      std::copy_n(trailer, 7, b.begin() + 83);
    }
  }
  uint16_t sum = 0;
  for (uint8_t x : b) sum = static_cast<uint16_t>(sum + x);
  Put16(b, sum);
  return b;
}

Bytes Unit::OldPage(uint16_t page) const {
  uint64_t offset = page == 0xFFFF ? memory_.size() / pageSize_ * pageSize_ : uint64_t{page} * pageSize_;
  Bytes b = PageBytes(offset, pageSize_);
  uint16_t sum = 0;
  for (uint8_t x : b) sum = static_cast<uint16_t>(sum + x);
  Put16(b, sum);
  return b;
}

bool Unit::ParseOld() {
  for (;;) {
    // Wake-up: a run of '>' wakes a sleeping unit; a command is '>' and a letter after it.
    size_t at = 0;
    while (at < input_.size() && input_[at] != '>') ++at;
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(at));
    size_t run = 0;
    while (run < input_.size() && input_[run] == '>') ++run;
    if (run >= 16) awake_ = true;
    if (run == input_.size()) {
      if (run > 1) input_.erase(input_.begin(), input_.begin() + static_cast<long>(run - 1));
      return true;
    }
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(run - 1));  // keep one '>'
    const uint8_t letter = input_[1];
    size_t args = 0;
    switch (letter) {
      case 'E':
        args = 3;
        break;
      case 'G':
      case 'R':
        args = 2;
        break;
      case 'D':
        args = 7;
        break;
      default:
        args = 0;
    }
    if (input_.size() < 2 + args) return true;
    Bytes a(input_.begin() + 2, input_.begin() + 2 + static_cast<long>(args));
    input_.erase(input_.begin(), input_.begin() + 2 + static_cast<long>(args));
    const std::string command = {'>', static_cast<char>(letter)};
    if (!awake_) {
      if (o_.verbose) std::fprintf(stderr, "asleep: %s ignored\n", command.c_str());
      continue;
    }
    if (o_.verbose) std::fprintf(stderr, "request %s\n", command.c_str());
    liveLines_ = false;
    const unsigned address = args >= 2 ? static_cast<unsigned>(a[0] | (a[1] << 8)) : 0;
    switch (letter) {
      case 'C':
        Send({kAck}, command, false, true);
        break;
      case 'S':
        Send(StatusBlock(), command, true, false);
        break;
      case 'G':
        Send({address < eeprom_.size() ? eeprom_[address] : uint8_t{0xFF}}, command, false, false);
        break;
      case 'E':
        if (address < eeprom_.size()) eeprom_[address] = a[2];
        Send({kAck}, command, false, true);
        break;
      case 'D': {
        memory_.clear();
        studyStart_ = {a[1], a[2], a[3], a[4], a[5], static_cast<uint16_t>(2000 + a[6])};
        std::tm t{};
        t.tm_sec = a[1], t.tm_min = a[2], t.tm_hour = a[3], t.tm_mday = a[4], t.tm_mon = a[5] - 1;
        t.tm_year = 100 + a[6];
        t.tm_isdst = -1;
        clockOffset_ = static_cast<int64_t>(std::mktime(&t)) - static_cast<int64_t>(std::time(nullptr));
        Send({kAck}, command, false, true);
        break;
      }
      case 'T':
        Send({kAck}, command, false, true);
        liveLines_ = true;
        nextLiveLine_ = NowMs() + 100;
        break;
      case 'R':
        Send(OldPage(static_cast<uint16_t>(address)), command, true, false);
        break;
      case 'B':
        mode_ = Mode::BootLoader;
        break;
      default:
        break;
    }
    if (dropped_) return false;
    if (mode_ == Mode::BootLoader) return true;
  }
}

// ---- boot loader ---------------------------------------------------------------------------------

bool Unit::ParseBoot() {
  for (;;) {
    size_t at = 0;
    while (at < input_.size() && input_[at] != '>') ++at;
    input_.erase(input_.begin(), input_.begin() + static_cast<long>(at));
    if (input_.size() < 2) return true;
    const uint8_t letter = input_[1];
    const std::string command = {'>', static_cast<char>(letter)};
    if (letter == 'W') {
      if (input_.size() < 4) return true;
      const unsigned address = input_[2] | (input_[3] << 8);
      // The address is acknowledged once, before the block arrives; a refused address ends the request.
      if (!bootAddressAcked_) {
        bool acked = Send({kAck}, command, false, true);
        if (dropped_) return false;
        if (!acked) {
          input_.erase(input_.begin(), input_.begin() + 4);
          continue;
        }
        bootAddressAcked_ = true;
      }
      if (input_.size() < 4 + bootBlockSize_ + 2) return true;
      bootAddressAcked_ = false;
      uint16_t sum = 0;
      for (size_t i = 0; i < bootBlockSize_; ++i) sum = static_cast<uint16_t>(sum + input_[4 + i]);
      const uint16_t sent =
          static_cast<uint16_t>(input_[4 + bootBlockSize_] | (input_[5 + bootBlockSize_] << 8));
      if (sum == sent) {
        for (size_t i = 0; i < bootBlockSize_ && address + i < flash_.size(); ++i)
          flash_[address + i] = input_[4 + i];
      }
      if (o_.verbose)
        std::fprintf(stderr, "boot block at 0x%04X%s\n", address, sum == sent ? "" : " (bad sum)");
      input_.erase(input_.begin(), input_.begin() + 4 + static_cast<long>(bootBlockSize_) + 2);
      Bytes closing = {sum == sent ? kAck : kNak};
      Put16(closing, sum);
      Send(closing, ">Wend", true, false);
      if (dropped_) return false;
      continue;
    }
    input_.erase(input_.begin(), input_.begin() + 2);
    if (o_.verbose) std::fprintf(stderr, "boot request %s\n", command.c_str());
    switch (letter) {
      case 'C':
        Send({kAck}, command, false, true);
        break;
      case 'I':
        Send({0x01, 0x00, 0x1E, bootCode_}, command, false, false);
        break;
      case 'R':
        // The flash image is complete on disk before the acknowledgement goes out.
        if (!o_.flashOut.empty()) {
          std::ofstream out(o_.flashOut, std::ios::binary);
          out.write(reinterpret_cast<const char*>(flash_.data()),
                    static_cast<std::streamsize>(flash_.size()));
        }
        Send({kAck}, command, false, true);
        mode_ = Mode::Application;
        awake_ = true;
        input_.clear();
        return true;
      default:
        break;
    }
    if (dropped_) return false;
  }
}

bool Unit::OnInput(const uint8_t* bytes, size_t count) {
  if (input_.empty()) inputSince_ = NowMs();
  input_.insert(input_.end(), bytes, bytes + count);
  lastActivity_ = NowMs();
  for (int pass = 0; pass < 2; ++pass) {
    const Mode before = mode_;
    bool ok = mode_ == Mode::BootLoader ? ParseBoot() : newProtocol_ ? ParseFrames() : ParseOld();
    if (!ok || dropped_) return false;
    if (mode_ == before) break;
  }
  return true;
}

bool Unit::OnTick() {
  const uint64_t now = NowMs();
  // A request that stays incomplete for half a second is dropped, as a unit's receiver would.
  if (!input_.empty() && now - inputSince_ > 500) {
    bool incompleteBlock = mode_ == Mode::BootLoader && input_.size() >= 2 && input_[1] == 'W';
    if (!incompleteBlock || now - inputSince_ > 3000) input_.clear();
  }
  if (!newProtocol_ && mode_ == Mode::Application) {
    if (o_.sleepAfterMs > 0 && awake_ && now - lastActivity_ > static_cast<uint64_t>(o_.sleepAfterMs)) {
      awake_ = false;
      liveLines_ = false;
    }
    if (liveLines_ && now >= nextLiveLine_) {
      char line[32];
      std::snprintf(line, sizeof line, "%06u  %06u\r\n", static_cast<unsigned>(LiveValue(0)) % 1000000,
                    static_cast<unsigned>(LiveValue(1)) % 1000000);
      Write(Bytes(line, line + 16));
      nextLiveLine_ = now + 250;
      lastActivity_ = now;
    }
  }
  return !dropped_;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);

  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) Fail("cannot make a pseudo-terminal");
  const char* name = ::ptsname(master);
  if (name == nullptr) Fail("cannot name the pseudo-terminal");
  std::string path = name;
  // Holding the far end open keeps the link alive between connections; it is raw from the start so
  // that no byte is changed on the way.
  int slave = ::open(path.c_str(), O_RDWR | O_NOCTTY);
  if (slave < 0) Fail("cannot open " + path);
  termios t{};
  ::tcgetattr(slave, &t);
  ::cfmakeraw(&t);
  ::cfsetispeed(&t, B115200);
  ::cfsetospeed(&t, B115200);
  ::tcsetattr(slave, TCSANOW, &t);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

  Unit unit(options, master, slave);
  unit.Setup();

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  std::printf("%s\n", path.c_str());
  std::fflush(stdout);

  while (!gStop) {
    pollfd p{master, POLLIN, 0};
    int r = ::poll(&p, 1, 20);
    if (r > 0 && (p.revents & POLLIN)) {
      uint8_t buf[8192];
      ssize_t k = ::read(master, buf, sizeof buf);
      if (k > 0 && options.verbose) std::fprintf(stderr, "read %zd bytes\n", k);
      if (k > 0 && !unit.OnInput(buf, static_cast<size_t>(k))) break;
    }
    if (!unit.OnTick()) break;
  }
  // A dropped connection: the line goes dead at once.
  ::close(master);
  ::close(slave);
  return 0;
}
