/*
 * Builds a simulated counter from its options and runs its line handling. Setup works out the
 * model, protocol, passwords, boot-loader sizes, EEPROM contents and clock offset, then LoadMemory
 * fills the memory from an image file or a synthesized scenario, and SetGeometry sizes a flash or
 * NAND memory around it. Bytes read from the line go through OnRead; on a paced line they are
 * queued with arrival times, and OnTick later releases them into OnInput, which hands the buffered
 * input to the parser of the current mode. Replies leave through Send, which applies any
 * configured fault, and through Write, which spaces them at the line rate when pacing is on; a
 * Drop fault sets dropped_, after which OnInput and OnTick return false.
 */
#include "Unit.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/BinaryIO.h"
#include "synth/Synth.h"

namespace countersim {

// Uses the device data's model table: a throwaway record takes its model from the ID, and the
// number it stored is read back.
int ModelNumber(const std::string& id) {
  lwb::DeviceData probe;
  probe.SetModelFromId(id.c_str());
  return probe.Header.ModelNumber;
}

// Any rate other than the three listed falls back to B115200, so an unexpected rate still gives a
// valid termios speed.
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

// ---- set-up and memory ---------------------------------------------------------------------------

void Unit::Setup() {
  modelId_ = o_.modelId;
  // With no model given, the old protocol defaults to QV1 and every other choice to DL6300.
  if (modelId_.empty()) modelId_ = o_.protocol == "old" ? "QV1" : "DL6300";
  model_ = ModelNumber(modelId_);
  // Only model numbers 1 to 8 are accepted, so an unknown ID, which gives 0, fails here.
  if (model_ < 1 || model_ > 8) Fail("model \"" + modelId_ + "\" is not a counter model with a protocol");
  reportedModelId_ = o_.reportedModelId.empty() ? modelId_ : o_.reportedModelId;
  // Without an explicit protocol, models 1, 2 and 4 speak the old protocol and the rest speak the
  // new one.
  if (o_.protocol.empty())
    newProtocol_ = !(model_ == 1 || model_ == 2 || model_ == 4);
  else if (o_.protocol == "new")
    newProtocol_ = true;
  else if (o_.protocol == "old")
    newProtocol_ = false;
  else
    Fail("protocol is new or old");
  // Model 5 is the only four-channel model; this count also picks the four-hose scenario in
  // LoadMemory.
  channels_ = model_ == 5 ? 4 : 2;
  firmware_ = o_.firmware.empty() ? (newProtocol_ ? "V2.25" : "V1.10") : o_.firmware;
  {
    // A throwaway record turns the firmware text into the numeric version that SetGeometry
    // compares.
    lwb::DeviceData probe;
    probe.SetModelFromId(modelId_.c_str());
    probe.SetFirmwareVersion(firmware_.c_str());
    firmwareVersion_ = probe.Header.FirmwareVersion;
  }
  dwell_ = static_cast<uint8_t>(o_.dwell);
  working_ = o_.workingPassword;
  admin_ = o_.adminPassword;
  // A unit cannot be locked without a password: --locked alone gives it the working password "0000".
  if (o_.locked.value_or(false) && !PasswordsEnabled()) working_ = "0000";
  // An explicit --locked value wins; otherwise the unit starts locked exactly when it has a
  // password.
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
  // Models 3, 5, 6 and 8 get 256-byte boot blocks and a 64 KiB flash, the others 64-byte blocks
  // and 8 KiB, all erased to 0xFF.
  bootBlockSize_ = (model_ == 3 || model_ == 5 || model_ == 6 || model_ == 8) ? 256 : 64;
  flash_.assign(bootBlockSize_ == 256 ? 65536 : 8192, 0xFF);
  if (o_.bootloader) mode_ = Mode::BootLoader;

  // EEPROM bytes 0 to 9 hold the serial and bytes 10 to 41 the unit ID; each is padded with 0xFF,
  // and a longer text is cut.
  for (size_t i = 0; i < 10; ++i)
    eeprom_[i] = i < o_.serial.size() ? static_cast<uint8_t>(o_.serial[i]) : 0xFF;
  for (size_t i = 0; i < 32; ++i)
    eeprom_[10 + i] = i < o_.unitId.size() ? static_cast<uint8_t>(o_.unitId[i]) : 0xFF;
  eeprom_[52] = 0x01;
  eeprom_[246] = static_cast<uint8_t>(o_.rawVoltage);

  // The requested clock is kept as an offset from the computer's clock, so the unit's time keeps
  // running; mktime reads the tm as local time.
  if (o_.clock) {
    std::tm t = *o_.clock;
    clockOffset_ = static_cast<int64_t>(std::mktime(&t)) - static_cast<int64_t>(std::time(nullptr));
  }
  // LoadMemory has to come before SetGeometry, which sizes the pages from memory_.size().
  LoadMemory();
  SetGeometry();
  liveStart_ = NowMs();
  lastActivity_ = NowMs();
}

void Unit::LoadMemory() {
  // This default study start stays when the memory is none, or when an image comes without a
  // status record.
  studyStart_ = lwb::DEVICE_DATE_DATA{0, 0, 9, 3, 6, 2025};
  if (!o_.memory.empty() && o_.memory == "none") return;
  if (!o_.imagePath.empty()) {
    std::ifstream in(o_.imagePath, std::ios::binary);
    if (!in) Fail("cannot read " + o_.imagePath);
    // The image is taken byte for byte with no size check here; SetGeometry fails if it does not
    // fit.
    memory_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!o_.statusPath.empty()) {
      // The status record written with the image gives the study start the memory counts from.
      std::vector<uint8_t> record;
      // The status record must be exactly DEVICE_STATUS_DATA::kSize bytes.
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
      // Model 8 defaults to fixed records and every other model to tick records; --format
      // overrides either.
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
      scenario = channels_ == 4 ? lwb::synth::MedianFourHoseScenario(format, o_.days, o_.volume, o_.seed)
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
    // Any failure while loading a scenario or synthesizing, including one from the retry, ends up
    // here with its message.
    Fail(std::string("cannot synthesize the memory: ") + e.what());
  }
}

void Unit::SetGeometry() {
  std::string kind = o_.memory;
  // The default kind is NAND for the new protocol and flash for the old one.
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
    if (pageSize_ == 0 && newProtocol_) {
      // A newer unit's flash page travels in one byte (0xFF being the partial buffer), so its default
      // memory has 255 pages, of the smallest size that holds the data.
      if (pageCount_ == 0) pageCount_ = 255;
      // Example: a 300000-byte image over 255 pages: 528 × 255 = 134640 and 1056 × 255 = 269280
      // fall short, 2112 × 255 = 538560 holds it, so pages are 2112 bytes. If even 33792 falls
      // short, the loop stops there and the fit check below fails.
      for (uint16_t size : {528, 1056, 2112, 4224, 8448, 16896, 33792}) {
        pageSize_ = size;
        if (uint64_t{size} * pageCount_ >= memory_.size()) break;
      }
    } else if (pageSize_ == 0 && model_ == 4 && firmwareVersion_ == 200000) {
      // Model 4 with firmware 2.00 holds 8192 pages of 528 bytes whatever memory code it reports.
      pageSize_ = 528;
      if (pageCount_ == 0) pageCount_ = 8192;
    } else if (pageSize_ == 0) {
      // The smallest of the older units' memories that holds the data.
      struct Geometry {
        uint16_t size, count;
      } choices[] = {{264, 2048}, {528, 4096}, {528, 8192}, {1056, 8192}};
      // Model 1 only ever gets the first geometry, 264 × 2048, so a larger image fails the fit
      // check.
      if (model_ == 1) choices[1] = choices[2] = choices[3] = choices[0];
      // When no choice holds the image, the last one tried stays, and the check below rejects it.
      for (auto g : choices) {
        pageSize_ = g.size;
        pageCount_ = g.count;
        if (uint64_t{g.size} * g.count >= memory_.size()) break;
      }
    }
    // This is reached only when a page size was given without a count, since each default branch
    // above sets a count.
    if (pageCount_ == 0) pageCount_ = 2048;
    // The product is taken in 64 bits so that two 16-bit fields cannot overflow.
    if (memory_.size() > uint64_t{pageSize_} * pageCount_) Fail("the memory image does not fit the flash");
    return;
  }
  if (kind != "nand") Fail("memory is flash, nand or none");
  memoryType_ = 2;
  // The defaults give 2048 × 64 × 1024 bytes, that is 128 MiB.
  pageSize_ = static_cast<uint16_t>(o_.pageSize ? o_.pageSize : 2048);
  pagesPerBlock_ = static_cast<uint16_t>(o_.pagesPerBlock ? o_.pagesPerBlock : 64);
  blocks_ = static_cast<uint16_t>(o_.blocks ? o_.blocks : 1024);
  if (memory_.size() > uint64_t{pageSize_} * pagesPerBlock_ * blocks_)
    Fail("the memory image does not fit the NAND");
}

// Bytes past the end of memory read as 0xFF, like erased flash, so a page that straddles or lies
// beyond the image comes back padded.
Bytes Unit::PageBytes(uint64_t offset, size_t size) const {
  Bytes page(size, 0xFF);
  for (size_t i = 0; i < size && offset + i < memory_.size(); ++i) page[i] = memory_[offset + i];
  return page;
}

// Adds the offset from Setup to the computer's time and breaks it down as local time.
std::tm Unit::UnitClock() const {
  std::time_t t = std::time(nullptr) + clockOffset_;
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// ---- replies and faults --------------------------------------------------------------------------

std::optional<Fault> Unit::TakeFault(const std::string& command) {
  // Faults are tried in list order, and a fault matches when it names this command or '*' and has
  // uses left. A pending skip is used up and the search goes on to later faults. Otherwise the
  // fault fires. A negative remaining never reaches 0, so it fires without limit. Example: skip 2
  // with remaining 1 passes two matching commands, fires on the third, then never again.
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

// Writes until every byte has gone. On EAGAIN or EINTR it waits up to 50 ms for the non-blocking
// master to accept more; on any other error, or a zero-byte write, it stops and the rest is not
// sent.
void Unit::WriteNow(const uint8_t* bytes, size_t count) {
  size_t sent = 0;
  while (sent < count) {
    ssize_t k = ::write(master_, bytes + sent, count - sent);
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

void Unit::Write(const Bytes& bytes) {
  if (!o_.pace) {
    WriteNow(bytes.data(), bytes.size());
    return;
  }
  // A serial line hands the bytes over one after the other: each piece goes out when its last byte
  // would have arrived, in pieces of about a millisecond.
  const uint64_t byteNs = ByteNs();
  // A piece holds about a millisecond of bytes: at 115200 baud that is 11 bytes of 86805 ns each,
  // so a piece goes out every 0.95 ms or so.
  const size_t piece = std::max<size_t>(1, LineRate() / 10000);
  // Starting from outFreeNs_ keeps back-to-back replies from overlapping on the simulated line.
  uint64_t at = std::max(NowNs(), outFreeNs_);
  for (size_t sent = 0; sent < bytes.size();) {
    const size_t n = std::min(piece, bytes.size() - sent);
    at += n * byteNs;
    SleepUntilNs(at);
    WriteNow(bytes.data() + sent, n);
    sent += n;
  }
  outFreeNs_ = at;
}

// `checksummed`: the reply ends in a 16-bit sum that a bad-checksum fault spoils. `ackOnly`: the reply
// is a single acknowledgement.
bool Unit::Send(Bytes bytes, const std::string& command, bool checksummed, bool ackOnly) {
  std::optional<Fault> fault = TakeFault(command);
  if (fault) {
    Log("  fault on %s\n", command.c_str());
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
        // Flipping bits of the last byte spoils the sum; a reply shorter than two bytes is sent
        // unchanged.
        if (checksummed && bytes.size() >= 2) bytes.back() ^= 0x5A;
        break;
      case FaultKind::Short:
        // A Short fault removes a lone acknowledgement completely. A longer reply loses its last
        // three bytes, and one of three bytes or fewer keeps a single byte: 10 bytes become 7, and
        // 3 become 1.
        bytes.resize(ackOnly ? 0 : bytes.size() > 3 ? bytes.size() - 3 : 1);
        break;
      // The sleep holds up the whole single-threaded loop, so no input or tick is handled
      // meanwhile.
      case FaultKind::Delay:
        ::usleep(static_cast<useconds_t>(fault->delayMs) * 1000);
        break;
      case FaultKind::Drop:
        // Setting dropped_ makes OnInput and OnTick report the connection as dropped.
        dropped_ = true;
        return false;
    }
  }
  Write(bytes);
  // A delayed reply still counts as unchanged; every other fault reports false.
  return !fault || fault->kind == FaultKind::Delay;
}

// A fixed value from the options wins for its channel. Otherwise counts grow with the time since
// Setup, each channel 25% faster than the one before: after 10 s at rate 2, channel 0 reads 20 and
// channel 1 reads 25.
uint16_t Unit::LiveValue(int channel) const {
  if (static_cast<size_t>(channel) < o_.live.size()) return o_.live[static_cast<size_t>(channel)];
  double seconds = static_cast<double>(NowMs() - liveStart_) / 1000.0;
  return static_cast<uint16_t>(seconds * o_.liveRate * (1.0 + 0.25 * channel));
}

// ---- input ---------------------------------------------------------------------------------------

bool Unit::OnInput(const uint8_t* bytes, size_t count) {
  // inputSince_ marks when the first byte of a pending request came, for the timeout in OnTick.
  if (input_.empty()) inputSince_ = NowMs();
  input_.insert(input_.end(), bytes, bytes + count);
  lastActivity_ = NowMs();
  // A parser may change mode_ and leave bytes unread, so a second pass lets the new mode's parser
  // read them; at most two passes run.
  for (int pass = 0; pass < 2; ++pass) {
    const Mode before = mode_;
    bool ok = mode_ == Mode::BootLoader ? ParseBoot() : newProtocol_ ? ParseFrames() : ParseOld();
    if (!ok || dropped_) return false;
    if (mode_ == before) break;
  }
  return true;
}

bool Unit::OnRead(const uint8_t* bytes, size_t count) {
  Log("read %zu bytes\n", count);
  if (!o_.pace) return OnInput(bytes, count);
  // Each byte arrives one byte time after the one before it, and not before it was read.
  const uint64_t byteNs = ByteNs();
  // Arrival starts no earlier than the last byte of the previous batch: 3 bytes read at once at
  // 115200 baud arrive at now + 86805, + 173610 and + 260415 ns.
  uint64_t at = std::max(NowNs(), inFreeNs_);
  for (size_t i = 0; i < count; ++i) {
    at += byteNs;
    arriving_.emplace_back(at, bytes[i]);
  }
  inFreeNs_ = at;
  // Nothing has been handled yet, so a drop can only be reported later, by OnTick.
  return true;
}

uint64_t Unit::WaitNs(uint64_t limit) const {
  if (arriving_.empty()) return limit;
  const uint64_t now = NowNs();
  const uint64_t due = arriving_.front().first;
  // A byte that is already due gives 0, so the main loop polls without waiting.
  return due <= now ? 0 : std::min(limit, due - now);
}

void Unit::Log(const char* format, ...) {
  if (!o_.verbose && o_.logPath.empty()) return;
  // The log file is opened on first use, in append mode and line buffered so that each line
  // reaches it at once; if it cannot be opened, only the verbose output on stderr remains.
  if (!o_.logPath.empty() && log_ == nullptr) {
    log_ = std::fopen(o_.logPath.c_str(), "a");
    if (log_ != nullptr) std::setvbuf(log_, nullptr, _IOLBF, 0);
  }
  std::va_list args;
  va_start(args, format);
  if (log_ != nullptr) {
    // The arguments are read twice, once for the file and once for stderr, so the file gets its
    // own copy of the va_list.
    std::va_list copy;
    va_copy(copy, args);
    std::vfprintf(log_, format, copy);
    va_end(copy);
  }
  if (o_.verbose) std::vfprintf(stderr, format, args);
  va_end(args);
}

bool Unit::OnTick() {
  if (!arriving_.empty()) {
    const uint64_t nowNs = NowNs();
    Bytes due;
    // Releases, in order, every queued byte whose arrival time has passed.
    while (!arriving_.empty() && arriving_.front().first <= nowNs) {
      due.push_back(arriving_.front().second);
      arriving_.pop_front();
    }
    if (!due.empty() && !OnInput(due.data(), due.size())) return false;
  }
  const uint64_t now = NowMs();
  // A request that stays incomplete for half a second is dropped, as a unit's receiver would.
  if (!input_.empty() && now - inputSince_ > 500) {
    // A boot-loader block, with 'W' as its second byte, is kept for up to 3 s instead of half a
    // second before it is discarded.
    bool incompleteBlock = mode_ == Mode::BootLoader && input_.size() >= 2 && input_[1] == 'W';
    if (!incompleteBlock || now - inputSince_ > 3000) input_.clear();
  }
  // Only the old protocol in application mode sleeps and prints live lines.
  if (!newProtocol_ && mode_ == Mode::Application) {
    // After sleepAfterMs without activity the unit goes to sleep and stops its live lines.
    if (o_.sleepAfterMs > 0 && awake_ && now - lastActivity_ > static_cast<uint64_t>(o_.sleepAfterMs)) {
      awake_ = false;
      liveLines_ = false;
    }
    if (liveLines_ && now >= nextLiveLine_) {
      char line[32];
      // Two counts wrapped below a million and printed as six digits each, two spaces apart and
      // ended by CR LF, make exactly 16 characters, for example 000020, two spaces, 000025, CR,
      // LF.
      std::snprintf(line, sizeof line, "%06u  %06u\r\n", static_cast<unsigned>(LiveValue(0)) % 1000000,
                    static_cast<unsigned>(LiveValue(1)) % 1000000);
      Write(Bytes(line, line + 16));
      // Lines repeat every 250 ms, and each counts as activity, so live output keeps the unit
      // awake.
      nextLiveLine_ = now + 250;
      lastActivity_ = now;
    }
  }
  // Returns false once a Drop fault has fired, even on a tick with no input.
  return !dropped_;
}

}  // namespace countersim
