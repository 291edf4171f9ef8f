/*
 * Holds the plumbing both protocols share. PcTime converts local time to a day count. The port
 * helpers return a failure value when no port is set. Page reads are guarded against stale
 * replies: AfterPageRequest arms staleChecks_ on a failed status, and BeforePageRequest then
 * drains the line before the following requests.
 */
#include "device/CommProtocol.h"

#include <chrono>

namespace lwb {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the previous year, so the leap day falls at year end.
  // Check: 1970-01-01 gives era 4, yoe 369, doy 306 and doe 135080, and 4*146097 + 135080 - 719468
  // = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

double PcTime::DateTime() const {
  int64_t days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                               static_cast<unsigned>(local.tm_mday));
  double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + milliseconds / 1000.0;
  // 25569 days separate 1899-12-30 from 1970-01-01, so 12:00 on 1970-01-01 gives 25569.5.
  return static_cast<double>(days) + 25569.0 + seconds / 86400.0;
}

PcTime PcTimeNow(platform::Clock& clock) {
  PcTime t;
  // A fake clock supplies its own local time and leaves milliseconds at 0, so runs against it get
  // fixed values.
  if (dynamic_cast<platform::FakeClock*>(&clock) != nullptr) {
    t.local = clock.LocalNow();
    return t;
  }
  auto now = std::chrono::system_clock::now();
  std::time_t secs = std::chrono::system_clock::to_time_t(now);
  localtime_r(&secs, &t.local);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  // The remainder is negative for times before 1970, so 1000 is added to keep the value within 0
  // to 999.
  t.milliseconds = static_cast<int>(ms < 0 ? ms + 1000 : ms);
  return t;
}

CommProtocol::CommProtocol(uint32_t protocolId, platform::Clock& clock)
    : clock_(clock), protocolId_(protocolId) {}

void CommProtocol::Init(DeviceData* unitStudy, DeviceData* configStudy, Transport* port) {
  unit_ = unitStudy;
  config_ = configStudy;
  port_ = port;
}

int CommProtocol::Purge() {
  return port_ != nullptr && port_->Purge() ? 0 : 1;
}

bool CommProtocol::Send(const uint8_t* bytes, size_t count) {
  return port_ != nullptr && port_->Write(bytes, count) == count;
}

size_t CommProtocol::Receive(uint8_t* buffer, size_t count) {
  return port_ != nullptr ? port_->Read(buffer, count) : 0;
}

size_t CommProtocol::Collect(uint8_t* buffer, size_t have, size_t count, uint64_t startMs, uint64_t limitMs) {
  if (port_ == nullptr) return have;
  while (have < count) {
    have += port_->Read(buffer + have, count - have);
    // Example: with 3 of 10 bytes in when a read returns after the limit has passed, the loop ends
    // and returns 3.
    if (have < count && clock_.Milliseconds() - startMs >= limitMs) break;
  }
  return have;
}

void CommProtocol::BeforePageRequest() {
  if (staleChecks_ == 0) return;
  --staleChecks_;
  // Finding stale input means the late reply is gone, so the second check is dropped; a quiet line
  // leaves one more check for the next request.
  if (DrainUntilQuiet(kQuietMs, kDrainLimitMs)) staleChecks_ = 0;
}

int CommProtocol::AfterPageRequest(int status) {
  switch (status) {
    case kStatusUnexpected:
    case kStatusNoReply:
    case kStatusShortReply:
    case kStatusChecksum:
      // Arms the two checks the header describes; any other status leaves the count as it is.
      staleChecks_ = 2;
      break;
    default:
      break;
  }
  return status;
}

bool CommProtocol::DrainUntilQuiet(uint64_t quietMs, uint64_t limitMs) {
  if (port_ == nullptr) return false;
  const uint64_t start = clock_.Milliseconds();
  uint64_t lastByte = start;
  bool dropped = false;
  uint8_t buffer[256];
  for (;;) {
    const size_t n = port_->Read(buffer, sizeof buffer);
    const uint64_t now = clock_.Milliseconds();
    if (n > 0) {
      dropped = true;
      lastByte = now;
    }
    // Example with quiet 300: if bytes keep arriving until 500 ms, the loop ends near 800 ms;
    // input that never pauses stops at the 3000 ms limit.
    if (now - lastByte >= quietMs || now - start >= limitMs) break;
  }
  return dropped;
}

}  // namespace lwb
