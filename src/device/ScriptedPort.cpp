/*
 * Fakes a serial link in memory for tests. Write appends bytes to written_ and pending_. When a
 * Read finds incoming_ empty, the pending bytes become one recorded request, answered by the
 * responder or by the next queued reply. The reply bytes then go into incoming_ for this and later
 * reads.
 */
#include "device/ScriptedPort.h"

#include <algorithm>

namespace lwb {

void ScriptedPort::AnswerPendingRequest() {
  // With nothing written since the last answer there is no request, so such a read uses up no
  // queued reply.
  if (pending_.empty()) return;
  requests_.push_back(pending_);
  Bytes reply;
  // While a responder is set, the reply queue is never touched. With neither a responder nor a
  // queued reply, the request is still recorded and the reply is empty.
  if (responder_) {
    reply = responder_(pending_);
  } else if (!replies_.empty()) {
    reply = std::move(replies_.front());
    replies_.pop_front();
  }
  pending_.clear();
  incoming_.insert(incoming_.end(), reply.begin(), reply.end());
}

size_t ScriptedPort::Read(uint8_t* buffer, size_t count) {
  if (!open_ || count == 0) return 0;
  // Answering happens only on empty input, so fed or leftover bytes are read before the pending
  // request is answered.
  if (incoming_.empty()) AnswerPendingRequest();
  size_t n = std::min(count, incoming_.size());
  std::copy_n(incoming_.begin(), n, buffer);
  incoming_.erase(incoming_.begin(), incoming_.begin() + static_cast<long>(n));
  // Example: with count 10, getting 3 bytes advances the clock by readInterval, and getting 0
  // advances it by readTotalConstant + 10 × readTotalMultiplier.
  if (n < count && clock_ != nullptr) {
    // A real port would have waited for the rest until a time-out ended the read.
    uint64_t wait =
        n > 0 ? timeouts_.readInterval
              : uint64_t{timeouts_.readTotalConstant} + uint64_t{timeouts_.readTotalMultiplier} * count;
    clock_->Advance(wait);
  }
  return n;
}

size_t ScriptedPort::Write(const uint8_t* buffer, size_t count) {
  if (!open_) return 0;
  size_t n = count;
  if (writeLimit_ >= 0) {
    n = std::min(count, static_cast<size_t>(writeLimit_));
    // The limit is shared across writes: once it reaches 0, every write returns 0.
    writeLimit_ -= static_cast<long>(n);
  }
  written_.insert(written_.end(), buffer, buffer + n);
  pending_.insert(pending_.end(), buffer, buffer + n);
  return n;
}

bool ScriptedPort::Purge() {
  ++purges_;
  // Only unread input is dropped. pending_ stays, so a request already written is still answered
  // later.
  incoming_.clear();
  return open_;
}

}  // namespace lwb
