/*
 * Hands functions from other threads to the owner thread. Call queues an entry and sleeps on ran_
 * until Drain, run by the owner, has executed it and set done. Entries are shared pointers, so
 * both sides hold them while the caller waits.
 */
#include <chrono>

#include "device/CommEvents.h"

namespace lwb {

CallQueue::CallQueue() : owner_(std::this_thread::get_id()) {}

void CallQueue::Call(std::function<void()> fn) {
  // The owner waiting on itself would never wake, so it runs the function directly.
  if (OnOwnerThread()) {
    fn();
    return;
  }
  auto entry = std::make_shared<Entry>();
  entry->fn = std::move(fn);
  std::unique_lock<std::mutex> lock(lock_);
  pending_.push_back(entry);
  queued_.notify_all();
  ran_.wait(lock, [&] { return entry->done; });
}

int CallQueue::Drain() {
  int ran = 0;
  for (;;) {
    std::shared_ptr<Entry> entry;
    {
      // The lock is held only to pop the entry; the function then runs unlocked, so it may queue
      // or drain further calls.
      std::lock_guard<std::mutex> lock(lock_);
      if (pending_.empty()) return ran;
      entry = pending_.front();
      pending_.pop_front();
    }
    // Marks the entry done and wakes its caller even when fn throws, so the exception leaves Drain
    // without stranding the waiting thread.
    struct Done {
      CallQueue* q;
      Entry* e;
      ~Done() {
        --q->running_;
        std::lock_guard<std::mutex> lock(q->lock_);
        e->done = true;
        q->ran_.notify_all();
      }
    } done{this, entry.get()};
    ++ran;
    ++running_;
    entry->fn();
  }
}

void CallQueue::WaitForCall(uint32_t ms) {
  std::unique_lock<std::mutex> lock(lock_);
  queued_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !pending_.empty(); });
}

bool CallQueue::HasPending() const {
  std::lock_guard<std::mutex> lock(lock_);
  return !pending_.empty();
}

}  // namespace lwb
