#include "ui/CallQueuePump.h"

#include <QMetaObject>
#include <chrono>

#include "device/CommEvents.h"

namespace lwb {

CallQueuePump::CallQueuePump(CallQueue& queue, QObject* parent) : QObject(parent), queue_(queue) {
  watcher_ = std::thread([this] { Watch(); });
}

CallQueuePump::~CallQueuePump() {
  stop_ = true;
  drained_.notify_all();
  watcher_.join();
}

int CallQueuePump::Drain() {
  {
    std::lock_guard<std::mutex> lock(lock_);
    posted_ = false;
  }
  drained_.notify_all();
  return queue_.Drain();
}

void CallQueuePump::Watch() {
  while (!stop_) {
    queue_.WaitForCall(100);
    if (stop_) break;
    if (!queue_.HasPending()) continue;
    std::unique_lock<std::mutex> lock(lock_);
    if (!posted_) {
      posted_ = true;
      QMetaObject::invokeMethod(
          this, [this] { Drain(); }, Qt::QueuedConnection);
    }
    // One drain at a time: wait until the main thread has taken it up before looking again.
    drained_.wait_for(lock, std::chrono::milliseconds(100), [this] { return !posted_ || stop_; });
  }
}

}  // namespace lwb
