// Drains the main-thread call queue from the Qt event loop, so that the communication thread's events
// reach the widgets on the main thread while the window simply runs its loop. A small watcher thread
// waits for queued calls and posts one drain at a time to the main thread; the calls themselves always
// run on the main thread.
#pragma once

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lwb {

class CallQueue;

class CallQueuePump : public QObject {
  Q_OBJECT

 public:
  // `queue` must be owned by the main thread and outlive the pump.
  explicit CallQueuePump(CallQueue& queue, QObject* parent = nullptr);
  ~CallQueuePump() override;

  // Main thread: runs every queued call now (also done by the posted drains).
  int Drain();

 private:
  void Watch();

  CallQueue& queue_;
  std::mutex lock_;
  std::condition_variable drained_;
  bool posted_ = false;
  std::atomic<bool> stop_{false};
  std::thread watcher_;
};

}  // namespace lwb
