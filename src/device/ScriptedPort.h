// An in-memory link for tests: it records every byte written and answers each request with the next
// scripted reply (or with what a responder function computes). A read that finds too few bytes
// returns what there is and moves the fake clock on by the time-out it would have waited.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "device/Transport.h"
#include "platform/Clock.h"

namespace lwb {

class ScriptedPort : public Transport {
 public:
  using Bytes = std::vector<uint8_t>;
  // Gets the bytes written since the last request was answered; returns the bytes to send back.
  using Responder = std::function<Bytes(const Bytes& request)>;

  explicit ScriptedPort(platform::FakeClock* clock = nullptr) : clock_(clock) {}

  // Replies handed out one per request, in order. A request is every byte written between two reads
  // that found the incoming side empty.
  void QueueReply(Bytes reply) { replies_.push_back(std::move(reply)); }
  void SetResponder(Responder responder) { responder_ = std::move(responder); }
  // Bytes that are readable at once (not tied to a request; a purge drops them).
  void Feed(const Bytes& bytes) { incoming_.insert(incoming_.end(), bytes.begin(), bytes.end()); }
  // Accept only this many more bytes in writes (to test short writes); -1 for no limit.
  void LimitWrites(long bytes) { writeLimit_ = bytes; }
  void SetOpen(bool open) { open_ = open; }

  const Bytes& Written() const { return written_; }
  const std::vector<Bytes>& Requests() const { return requests_; }
  int PurgeCount() const { return purges_; }
  size_t PendingReplies() const { return replies_.size(); }
  void ClearRecord() {
    written_.clear();
    requests_.clear();
    purges_ = 0;
  }

  bool IsOpen() const override { return open_; }
  int SetRate(uint32_t baud) override {
    rate_ = baud;
    return kRateSet;
  }
  uint32_t Rate() const override { return rate_; }
  bool SetTimeouts(const PortTimeouts& t) override {
    timeouts_ = t;
    return true;
  }
  PortTimeouts Timeouts() const override { return timeouts_; }
  size_t Read(uint8_t* buffer, size_t count) override;
  size_t Write(const uint8_t* buffer, size_t count) override;
  bool Purge() override;

 private:
  void AnswerPendingRequest();

  platform::FakeClock* clock_;
  std::deque<Bytes> replies_;
  Responder responder_;
  std::deque<uint8_t> incoming_;
  Bytes written_;
  Bytes pending_;  // written since the last request was answered
  std::vector<Bytes> requests_;
  long writeLimit_ = -1;
  int purges_ = 0;
  bool open_ = true;
  uint32_t rate_ = 115200;
  PortTimeouts timeouts_;
};

}  // namespace lwb
