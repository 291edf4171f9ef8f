/*
 * Runs one unit's communication on its own thread. The main thread first opens a port with
 * OpenGivenPort or ScanPorts, which set portReady_, and Start then launches Execute. Execute loops
 * every 10 ms: it detects a protocol, reads unit information whenever it is due, and serves one
 * raised request of the command block shared with LWBBase per round, or runs live view. Each event
 * reaches the window through Post, which blocks on the base's call queue until the main thread has
 * run it, so unitStudy_ and statusText stay unchanged while handlers read them. The loop ends on
 * Terminate, on operator timeout or on a unit that answers only in its boot loader, and the port
 * is then closed.
 */
#include "device/CommThread.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "device/LWBBase.h"
#include "study/KmxHelperFunctions.h"

namespace lwb {

namespace {

// Each ping, each step of the information read and each live counter read gets up to this many
// tries.
constexpr int kTries = 5;
// Detection rounds in a row with only unreadable replies before the unit is said not to answer properly.
constexpr int kSpoiltRounds = 2;

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// dayFirst picks day/month/year order, otherwise month/day/year; both print 24-hour time.
std::string DateText(const DEVICE_DATE_DATA& d, bool dayFirst) {
  char text[40];
  if (dayFirst)
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", d.Day, d.Month, d.Year, d.Hour, d.Minute);
  else
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d", d.Month, d.Day, d.Year, d.Hour, d.Minute);
  return text;
}

// Formats unsigned 16-bit counters of the summary line as plain decimal text.
std::string Hu(uint16_t v) {
  return std::to_string(v);
}

// Byte counts of the summary line.
std::string Bytes(uint64_t count) {
  return ByteCountText(count);
}

}  // namespace

// protocols_ lists the newer protocol first, which is the order DetectProtocol tries them in.
// block_ and result_ point into the base's command block, which the main thread shares.
TCommThread::TCommThread(LWBBase& base, CommEvents* events)
    : base_(base),
      events_(events),
      clock_(base.Clock()),
      protocols_{&newer_, &older_},
      configStudy_(&base.configStudy),
      block_(&base.commandBlock_),
      result_(&base.commandResult_) {
  InitProtocols();
  // Starts the activity time at construction rather than at zero.
  lastActivity_.store(clock_.Milliseconds(), std::memory_order_release);
}

TCommThread::~TCommThread() {
  Terminate();
  if (thread_.joinable()) {
    // The body may be waiting for the main thread to run one of its events.
    while (!Finished()) {
      // Execute sets finished_ as its last step, even after an exception, so this loop ends once
      // the body returns; WaitForCall keeps it from spinning between drains.
      base_.callQueue_.Drain();
      base_.callQueue_.WaitForCall(5);
    }
    thread_.join();
  }
}

void TCommThread::InitProtocols() {
  // Rebinds both protocols and the boot loader to this thread's study and port; DetectProtocol
  // repeats this before each detection.
  newer_.Init(&unitStudy_, configStudy_, &port_);
  older_.Init(&unitStudy_, configStudy_, &port_);
  bootLoader_.SetPort(&port_);
}

// ---------------------------------------------------------------------------------------------------
// Ports (main thread, before the thread starts; ClosePort also at the end of the body)

int TCommThread::OpenPort(int32_t portNumber) {
  // Port numbers below 1 fail with -1 without touching the port.
  if (portNumber < 1) return -1;
  const int r = port_.Open(portNumber, base_.Ports());
  if (r != 0) return r;
  fastestRate_ = port_.FastestRate();
  return 0;
}

int TCommThread::ClosePort() {
  return port_.Close();
}

int TCommThread::OpenGivenPort(int32_t portNumber) {
  const int r = OpenPort(portNumber);
  if (r != 0) {
    // A portNumber_ of 0 makes Execute skip its loop and only report the thread's start and end.
    portNumber_ = 0;
  } else {
    portNumber_ = portNumber;
    SyncPortOpened();
  }
  // Set whether or not the open succeeded, so Execute stops waiting for a port either way.
  portReady_.store(true, std::memory_order_release);
  return r;
}

int TCommThread::ScanPorts(const std::vector<int32_t>& ports) {
  for (int32_t number : ports) {
    // Pauses 10 ms before each port in the list.
    SleepMs(10);
    if (OpenPort(number) != 0) {
      portNumber_ = 0;
      continue;
    }
    portNumber_ = number;
    SyncPortOpened();
    base_.Pump();
    // Detection here leaves connected_ false, so Execute's first round detects again, starting
    // with the protocol found here, and only then logs the connection.
    if (DetectProtocol() == 0) {
      SyncDeviceConnected();
      break;
    }
    ClosePort();
    SyncPortClosed();
    base_.Pump();
    portNumber_ = 0;
  }
  portReady_.store(true, std::memory_order_release);
  // Returns 0 when a port was kept, and 1 when none answered or the list was empty.
  return portNumber_ == 0 ? 1 : 0;
}

int TCommThread::SetPortRate(uint32_t rate) {
  return port_.SetRate(rate);
}

std::string TCommThread::PortText() const {
  return base_.Ports().DisplayName(portNumber_);
}

// ---------------------------------------------------------------------------------------------------
// Lifetime

void TCommThread::Start() {
  // A second Start while the thread exists does nothing.
  if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void TCommThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TCommThread::Execute() {
  pthread_setname_np(pthread_self(), "Comm Thread");
  try {
    SyncThreadStarted();
    started_.store(true, std::memory_order_release);
    operatorTimedOut_.store(false, std::memory_order_release);
    while (!portReady_.load(std::memory_order_acquire) && !Terminated()) SleepMs(10);
    // Read only after portReady_ was set (or termination was asked for), so it holds the main
    // thread's choice; 0 skips the whole loop.
    if (portNumber_ != 0) {
      while (!Terminated()) {
        SleepMs(10);
        // A failed live view parks the thread here, with no pings or requests, until the flag is
        // cleared.
        if (IsRaised(block_->liveFailed)) continue;
        if (IsRaised(block_->liveActive)) {
          RunLiveView();
          continue;
        }
        if (connected_) {
          // After kTries failed pings the connection is dropped, and the next round goes back to
          // detection.
          if (!PingUnit()) {
            connected_ = false;
            infoDue_ = false;
            SyncDeviceDisconnected();
            continue;
          }
          if (infoDue_) {
            const int info = ReadUnitInfo();
            // A result of 1 means the device information failed on every try; only then is the
            // boot loader asked.
            if (info == 1 && BootLoaderAnswers()) {
              // The boot loader acknowledges pings too, but there is no unit behind it to read or to
              // serve: say so once and end the connection, which detection would only make again.
              statusText = "The unit on " + PortText() +
                           " answers only in its boot loader: it has no firmware it can run (a firmware "
                           "update may not have finished). Switch the unit off and on again and connect "
                           "again; if it still answers only in its boot loader, please contact the "
                           "manufacturer's technical support for help.";
              Log(statusText);
              connected_ = false;
              infoDue_ = false;
              SyncUnitInBootLoader();
              break;
            }
            if (info != 0) {
              Log("Error reading device info!");
              statusText = "Error reading device info!";
              SyncDeviceInfoError();
            } else {
              // The summary lines use the base's date order.
              for (const std::string& line : DeviceSummaryLines(unitStudy_, base_.LogDayFirst())) Log(line);
              SyncDeviceInfoRead();
            }
            infoDue_ = false;
          }
          ServeRequest();
          // Example: if no request has been served for longer than kOperatorTimeoutMs since
          // connecting or since the last request, the unit is reported disconnected with the
          // timed-out flag and the thread ends.
          if (clock_.Milliseconds() - lastRequestTime_ > kOperatorTimeoutMs) {
            operatorTimedOut_.store(true, std::memory_order_release);
            connected_ = false;
            infoDue_ = false;
            SyncDeviceDisconnected();
            break;
          }
        } else if (DetectProtocol() != 0) {
          infoDue_ = false;
          // A unit that answers only with replies that cannot be read is told once; a silent port
          // (no unit yet, or one asleep) is waited for quietly.
          spoiltRounds_ = spoiltReply_ ? spoiltRounds_ + 1 : 0;
          // Example: spoilt, spoilt reaches 2 and reports; spoilt, silent, spoilt stays at 1,
          // because a silent round resets the count. spoiltReported_ keeps the message from being
          // repeated.
          if (spoiltRounds_ >= kSpoiltRounds && !spoiltReported_) {
            spoiltReported_ = true;
            statusText = "The unit on " + PortText() + " did not answer properly (its replies could not be read).";
            Log(statusText);
            SyncUnitAnswersSpoilt();
          }
        } else {
          spoiltRounds_ = 0;
          Log("Connection established on " + PortText() + " using " +
              ProtocolName(currentProtocol_->ProtocolIdValue()) + " protocol.");
          connected_ = true;
          infoDue_ = true;
          SyncDeviceConnected();
          // lastRequestTime_ starts the operator timeout from the moment of connection.
          operatorTimedOut_.store(false, std::memory_order_release);
          lastRequestTime_ = clock_.Milliseconds();
        }
      }
      // Reports the port closed only when closing succeeded.
      if (ClosePort() == 0) SyncPortClosed();
    }
    SyncThreadEnded();
  } catch (...) {
    // The events not reached are not raised; the port closes with the thread object.
  }
  finished_.store(true, std::memory_order_release);
}

// ---------------------------------------------------------------------------------------------------
// Detection and device information

bool TCommThread::PingUnit() {
  if (currentProtocol_ == nullptr) return false;
  // lastPingStatus_ keeps the last try's status for DetectProtocol's spoilt check.
  for (int i = 0; i < kTries; ++i)
    if ((lastPingStatus_ = currentProtocol_->Ping()) == 0) return true;
  return false;
}

namespace {

// A reply came, but not one the protocol could read.
bool SpoiltReply(int status) {
  // kStatusNoReply is absent, so a silent line never counts as a spoilt reply.
  return status == kStatusNak || status == kStatusUnexpected || status == kStatusShortReply ||
         status == kStatusWrongLength || status == kStatusChecksum;
}

}  // namespace

int TCommThread::DetectProtocol() {
  InitProtocols();
  // The protocol that last answered is tried first, so a reconnect usually needs only one round of
  // pings.
  CommProtocol* const atStart = currentProtocol_;
  spoiltReply_ = false;
  if (atStart != nullptr) {
    atStart->WakeUp();
    if (PingUnit()) return 0;
    spoiltReply_ = spoiltReply_ || SpoiltReply(lastPingStatus_);
  }
  for (CommProtocol* p : protocols_) {
    if (p == atStart) continue;
    SleepMs(10);
    currentProtocol_ = p;
    p->WakeUp();
    if (PingUnit()) return 0;
    spoiltReply_ = spoiltReply_ || SpoiltReply(lastPingStatus_);
  }
  // On failure the starting protocol is restored, so the next detection again begins with it.
  currentProtocol_ = atStart;
  return 1;
}

int TCommThread::ReadUnitInfo() {
  // Cleared first so that a failed read leaves no values from an earlier unit.
  unitStudy_.Clear();
  // Returns the step that failed: 1 for device information, 2 for status, 3 for the firmware
  // checksum or for no protocol.
  if (currentProtocol_ == nullptr) return 3;
  auto tries = [&](auto op) {
    for (int i = 0; i < kTries; ++i)
      if (op() == 0) return true;
    return false;
  };
  if (!tries([&] { return currentProtocol_->ReadDeviceInfo(); })) return 1;
  if (!tries([&] { return currentProtocol_->ReadStatus(); })) return 2;
  // The checksum is read only when the firmware list knows this model and version, and then over
  // that file's length.
  const FirmwareData* file =
      base_.firmwareList.FindVersion(unitStudy_.ModelName(), unitStudy_.Header.FirmwareVersion);
  if (file != nullptr) {
    const uint16_t length = file->length;
    if (!tries([&] { return currentProtocol_->ReadFirmwareChecksum(length); })) return 3;
  }
  return 0;
}

bool TCommThread::BootLoaderAnswers() {
  uint8_t info[4] = {};
  // At most two tries; the first complete reply decides, by byte 2, whether the boot loader
  // answered.
  for (int i = 0; i < 2; ++i)
    if (bootLoader_.ReadInfo(info) == 0) return info[2] == kBootLoaderMark;
  return false;
}

std::vector<std::string> TCommThread::DeviceSummaryLines(const DeviceData& unit, bool dayFirst) {
  std::vector<std::string> lines;
  const DEVICE_HEADER_DATA& h = unit.Header;
  const DEVICE_STATUS_DATA& s = unit.Status;
  lines.push_back("Model: [" + unit.ModelName() + "] Version: [" + unit.FirmwareText() + "] S/N: [" +
                  BytesToText(h.SerialNumber, 10) + "] ID: [" +
                  TrimText(std::string(h.UnitId, strnlen(h.UnitId, sizeof h.UnitId))) + "]");
  auto when = [&](bool valid, const DEVICE_DATE_DATA& d) {
    return valid ? "[Yes - " + DateText(d, dayFirst) + "]" : std::string("[No]");
  };
  lines.push_back("RTC? " + when(s.ClockValid != 0, s.Clock) + " Start time? " +
                  when(s.StudyStartValid != 0, s.StudyStart));
  std::string memory;
  if (s.MemoryType == DEVICE_STATUS_DATA::kMemoryFlash) {
    // 64-bit products keep large memories from overflowing. Example: 256-byte pages times 4096
    // pages give 1048576 bytes; 10 pages used plus 100 buffered bytes give 2660 bytes used.
    const uint64_t size = uint64_t{s.FlashPageSize} * s.FlashPageCount;
    const uint64_t used = uint64_t{s.FlashPagesUsed} * s.FlashPageSize + s.FlashPartialBytes;
    memory = "[" + Bytes(size) + " Flash (" + Bytes(used) + " used) Page: " + Hu(s.FlashPagesUsed) +
             " Buffer: " + Hu(s.FlashPartialBytes) + "]";
  } else if (s.MemoryType == DEVICE_STATUS_DATA::kMemoryNand) {
    const uint64_t size = uint64_t{s.NandPagesPerBlock} * s.NandPageSize * s.NandBlocks;
    // Example: 2048-byte pages, 64 per block, 2 blocks used, 5 pages in the last block and 100
    // buffered bytes give 2048 * (5 + 128) + 100 = 272484 bytes used.
    const uint64_t used = uint64_t{s.NandPageSize} * (s.NandPagesUsedInLastBlock +
                                                      uint64_t{s.NandBlocksUsed} * s.NandPagesPerBlock) +
                          s.NandPartialBytes;
    memory = "[" + Bytes(size) + " NAND (" + Bytes(used) + " used) Block: " + Hu(s.NandBlocksUsed) +
             " Page: " + Hu(s.NandPagesUsedInLastBlock) + " Buffer: " + Hu(s.NandPartialBytes) + "]";
  } else {
    memory = " [None]";
  }
  std::string voltage = "[No]";
  if (unit.Extra.VoltageValid) {
    char v[32];
    // The voltage is kept in hundredths: 372 prints as 3.72V.
    std::snprintf(v, sizeof v, "%d.%02dV", static_cast<int>(unit.Extra.BatteryVoltage / 100),
                  static_cast<int>(unit.Extra.BatteryVoltage % 100));
    voltage = std::string("[Yes - ") + v + "]";
  }
  lines.push_back("Memory: " + memory + " Voltage? " + voltage);
  return lines;
}

// ---------------------------------------------------------------------------------------------------
// Requests

void TCommThread::Log(const std::string& text) {
  base_.WriteLog(base_.threadLogPath, text);
}

void TCommThread::LogResult(const std::string& text, int status) {
  Log(text + (status == 0 ? "successful." : "failed."));
}

void TCommThread::Finish(RequestByte& byte, int status) {
  // Counts the finish as activity before the status goes back to the main thread through result_.
  Touch();
  FinishRequest(byte, *result_, status);
}

bool TCommThread::TryAutoAuthentication(int status) {
  // Applies only to a locked status, on a unit with passwords enabled and with a saved working
  // password marked valid. It returns true only when the unit accepted that password, so the
  // caller repeats its operation once.
  if (status != kStatusLocked || !unitStudy_.PasswordsEnabled || !IsRaised(block_->savedPasswordValid))
    return false;
  const std::string saved = block_->SavedPassword();
  if (saved.empty() || currentProtocol_ == nullptr) return false;
  const int check = currentProtocol_->CheckPassword(0, saved);
  LogResult("Attempting auto-authentication... ", check);
  return check == 0;
}

template <typename Op>
int TCommThread::Retried(Op op) {
  // Authentication is tried once per request: a unit that stays locked after a password it accepted
  // ends the request with its status instead of being asked again and again.
  int status = op();
  if (TryAutoAuthentication(status)) status = op();
  return status;
}

int TCommThread::LockCheck() {
  if (!unitStudy_.PasswordsEnabled) return 0;
  bool locked = false;
  currentProtocol_->ReadLockState(&locked);
  if (!locked) return 0;
  const std::string saved = block_->SavedPassword();
  // A locked unit is unlocked with the saved working password when there is one; otherwise the
  // request ends as locked without any exchange.
  if (IsRaised(block_->savedPasswordValid) && !saved.empty())
    return currentProtocol_->CheckPassword(0, saved) == 0 ? 0 : kStatusLocked;
  return kStatusLocked;
}

void TCommThread::ServeRequest() {
  if (block_ == nullptr || currentProtocol_ == nullptr) return;
  COMMAND_BLOCK& b = *block_;
  CommProtocol& p = *currentProtocol_;
  bool found = true;
  // At most one request is served per call: the first raised flag in this fixed order, so for
  // example a pending reset is served before a queued download.
  if (IsRaised(b.refreshDeviceInfo)) {
    Finish(b.refreshDeviceInfo, 0);
    // No exchange here; the next round rereads the information before serving anything else.
    infoDue_ = true;
  } else if (IsRaised(b.resetUnit)) {
    const int s = Retried([&] { return p.ResetUnit(); });
    LogResult("Command: Reset unit ", s);
    Finish(b.resetUnit, s);
    infoDue_ = true;
  } else if (IsRaised(b.writeUnitId)) {
    // The ID write is skipped, finishing with 0, when the configured ID already equals the unit's,
    // compared over the whole field.
    if (configStudy_ != nullptr && std::strncmp(configStudy_->Header.UnitId, unitStudy_.Header.UnitId,
                                                sizeof unitStudy_.Header.UnitId) == 0) {
      Finish(b.writeUnitId, 0);
    } else {
      const int s = Retried([&] { return p.WriteUnitId(); });
      LogResult("Command: Write ID ", s);
      Finish(b.writeUnitId, s);
      // After a change the information is read again, so the study shows the unit's new values.
      infoDue_ = true;
    }
  } else if (IsRaised(b.writeDwells)) {
    // Dwells take the same shortcut: equal values finish with 0 without an exchange.
    if (configStudy_ != nullptr && configStudy_->Status.UnitDwell == unitStudy_.Status.UnitDwell) {
      Finish(b.writeDwells, 0);
    } else {
      const int s = Retried([&] { return p.WriteDwell(); });
      LogResult("Command: Write dwells ", s);
      Finish(b.writeDwells, s);
      infoDue_ = true;
    }
  } else if (IsRaised(b.updateFirmware)) {
    const int lock = LockCheck();
    if (lock != 0) {
      Finish(b.updateFirmware, lock);
    } else {
      const int s = UpdateFirmware();
      LogResult("Command: Update firmware ", s);
      Finish(b.updateFirmware, s);
      infoDue_ = true;
    }
  } else if (IsRaised(b.downloadData)) {
    const int lock = LockCheck();
    int s = lock;
    if (lock == 0) {
      s = DownloadMemory();
      LogResult("Command: Download data ", s);
      // A successful download keeps the study it filled; only a failure schedules a fresh
      // information read.
      if (s != 0) infoDue_ = true;
    }
    // The result and the cleared abort flag are in place before Finish signals the main thread.
    result_->store(s, std::memory_order_release);
    b.abortDownload.store(0, std::memory_order_release);
    Finish(b.downloadData, s);
  } else if (IsRaised(b.readTables)) {
    int s = ReadUnitTables();
    // A locked read is repeated once after auto-authentication, unless the user aborted in the
    // meantime.
    if (!IsRaised(b.abortDownload) && TryAutoAuthentication(s)) s = ReadUnitTables();
    LogResult("Command: Read tables ", s);
    result_->store(s, std::memory_order_release);
    b.abortDownload.store(0, std::memory_order_release);
    Finish(b.readTables, s);
  } else if (IsRaised(b.writeTables)) {
    const int s = WriteUnitTables();
    LogResult("Command: Write tables ", s);
    result_->store(s, std::memory_order_release);
    b.abortDownload.store(0, std::memory_order_release);
    Finish(b.writeTables, s);
  } else if (IsRaised(b.showLive)) {
    const int s = Retried([&] { return p.StartLiveView(); });
    LogResult("Command: Show live ", s);
    // The flag is raised whatever the start returned, so the next round enters RunLiveView.
    b.liveActive.store(1, std::memory_order_release);
    Finish(b.showLive, s);
  } else if (IsRaised(b.checkWorkingPassword)) {
    const int s = p.CheckPassword(0, b.Password());
    LogResult("Command: Check working password ", s);
    Finish(b.checkWorkingPassword, s);
  } else if (IsRaised(b.checkAdminPassword)) {
    const int s = p.CheckPassword(1, b.Password());
    LogResult("Command: Check admin password ", s);
    Finish(b.checkAdminPassword, s);
  } else if (IsRaised(b.setWorkingPassword)) {
    const int s = p.SetPassword(0, b.Password());
    LogResult("Command: Set working password ", s);
    Finish(b.setWorkingPassword, s);
  } else if (IsRaised(b.setAdminPassword)) {
    const int s = p.SetPassword(1, b.Password());
    LogResult("Command: Set admin password ", s);
    Finish(b.setAdminPassword, s);
  } else if (IsRaised(b.readDeviceInfo)) {
    const int s = ReadUnitInfo();
    LogResult("Command: Read device info ", s);
    Finish(b.readDeviceInfo, s);
  } else {
    found = false;
  }
  // Only a served request restarts the operator timeout; idle rounds do not.
  if (found) lastRequestTime_ = clock_.Milliseconds();
}

int TCommThread::ReadUnitTables() {
  // Without a protocol the status is kStatusNotSupported, and the error message is still posted.
  const int s = currentProtocol_ ? currentProtocol_->ReadTables() : kStatusNotSupported;
  if (s != 0) {
    statusText = "Error reading tables.";
    SyncStatusMessage();
  } else {
    SyncTablesRead();
  }
  return s;
}

int TCommThread::WriteUnitTables() {
  const int s = currentProtocol_ ? currentProtocol_->WriteTables() : kStatusNotSupported;
  statusText = s != 0 ? "Error writing tables." : "New tables written.";
  SyncStatusMessage();
  return s;
}

void TCommThread::RunLiveView() {
  uint16_t seen[DeviceData::kLiveCounters];
  // All bits are set so the first read counts as a change, unless every counter reads 0xFFFF.
  std::memset(seen, 0xFF, sizeof seen);
  SyncLiveViewStarted();
  bool failed = false;
  while (!Terminated() && IsRaised(block_->liveActive) && currentProtocol_ != nullptr) {
    bool read = false;
    // Up to kTries reads, 10 ms apart; a termination ends the tries early.
    for (int i = 0; i < kTries && !Terminated(); ++i) {
      SleepMs(10);
      if (currentProtocol_->ReadLiveCounters() == 0) {
        read = true;
        break;
      }
    }
    if (!read) {
      // Raising liveFailed makes Execute idle until the main thread clears it.
      block_->liveFailed.store(1, std::memory_order_release);
      failed = true;
      break;
    }
    // The sink hears only of counters that differ from the last ones it was sent.
    if (std::memcmp(seen, unitStudy_.LiveCounters, sizeof seen) != 0) {
      std::memcpy(seen, unitStudy_.LiveCounters, sizeof seen);
      SyncLiveDataChanged();
    }
  }
  SyncLiveViewEnded();
  // A failure or a termination drops the connection; a live view stopped by the main thread keeps
  // it and schedules an information read.
  if (failed || Terminated()) {
    block_->liveActive.store(0, std::memory_order_release);
    connected_ = false;
    SyncDeviceDisconnected();
  } else {
    infoDue_ = true;
  }
}

// ---------------------------------------------------------------------------------------------------
// Events

void TCommThread::Touch() {
  lastActivity_.store(clock_.Milliseconds(), std::memory_order_release);
}

template <typename Fn>
void TCommThread::Post(Fn fn) {
  Touch();
  // Without a sink the event is dropped, but it still counts as activity.
  if (events_ == nullptr) return;
  CommEvents& e = *events_;
  // Call returns only after the function has run, so the by-reference captures of the Sync
  // methods' locals and members are still alive while it runs.
  base_.callQueue_.Call([&] { fn(e); });
}

void TCommThread::SyncThreadStarted() {
  Post([](CommEvents& e) { e.OnThreadStarted(); });
}
void TCommThread::SyncThreadEnded() {
  Post([](CommEvents& e) { e.OnThreadEnded(); });
}
void TCommThread::SyncPortOpened() {
  const std::string port = PortText();
  Post([&](CommEvents& e) { e.OnPortOpened(port); });
}
void TCommThread::SyncPortClosed() {
  const std::string port = PortText();
  Post([&](CommEvents& e) { e.OnPortClosed(port); });
}
void TCommThread::SyncDeviceConnected() {
  Post([](CommEvents& e) { e.OnDeviceConnected(); });
}
void TCommThread::SyncDeviceDisconnected() {
  // The flag is read once here, so the handler sees its value from the moment of posting.
  const bool timedOut = OperatorTimedOut();
  Post([&](CommEvents& e) { e.OnDeviceDisconnected(timedOut); });
}
void TCommThread::SyncDeviceInfoRead() {
  Post([&](CommEvents& e) { e.OnDeviceInfoRead(unitStudy_); });
}
void TCommThread::SyncDeviceInfoError() {
  Post([&](CommEvents& e) { e.OnDeviceInfoError(statusText); });
}
void TCommThread::SyncStatusMessage() {
  Post([&](CommEvents& e) { e.OnStatusMessage(statusText); });
}
void TCommThread::SyncUnitAnswersSpoilt() {
  Post([&](CommEvents& e) { e.OnUnitAnswersSpoilt(statusText); });
}
void TCommThread::SyncUnitInBootLoader() {
  Post([&](CommEvents& e) { e.OnUnitInBootLoader(statusText); });
}
void TCommThread::SyncDownloadStarted() {
  Post([](CommEvents& e) { e.OnDownloadStarted(); });
}
void TCommThread::SyncDownloadProgress() {
  Post([&](CommEvents& e) { e.OnDownloadProgress(unitStudy_, block, page, retry); });
}
void TCommThread::SyncDownloadError() {
  Post([&](CommEvents& e) { e.OnDownloadError(unitStudy_, statusText); });
}
void TCommThread::SyncDownloadComplete() {
  Post([&](CommEvents& e) { e.OnDownloadComplete(unitStudy_); });
}
void TCommThread::SyncFirmwareUpdateStarted() {
  Post([](CommEvents& e) { e.OnFirmwareUpdateStarted(); });
}
void TCommThread::SyncFirmwareUpdateProgress() {
  Post([&](CommEvents& e) { e.OnFirmwareUpdateProgress(uploadProgress); });
}
void TCommThread::SyncFirmwareUpdateMessage() {
  Post([&](CommEvents& e) { e.OnFirmwareUpdateMessage(statusText); });
}
void TCommThread::SyncFirmwareUpdateComplete() {
  Post([](CommEvents& e) { e.OnFirmwareUpdateComplete(); });
}
void TCommThread::SyncLiveDataChanged() {
  Post([&](CommEvents& e) { e.OnLiveDataChanged(unitStudy_); });
}
void TCommThread::SyncLiveViewStarted() {
  Post([&](CommEvents& e) { e.OnLiveViewStarted(unitStudy_); });
}
void TCommThread::SyncLiveViewEnded() {
  Post([&](CommEvents& e) { e.OnLiveViewEnded(unitStudy_); });
}
void TCommThread::SyncTablesRead() {
  Post([&](CommEvents& e) { e.OnTablesRead(unitStudy_); });
}

}  // namespace lwb
