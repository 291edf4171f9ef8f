// What the communication thread tells the main window, and how it gets there.
//
// The thread never calls the window directly: every event is posted to the main-thread call queue and
// the thread waits until the main thread has run it. The main thread runs queued calls whenever it
// pumps (the waits of LWBBase::Connect, Disconnect and RunCommand, and the window's event loop). In a
// batch run, or in tests without a sink, no events are delivered.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace lwb {

class DeviceData;

// Progress of a firmware upload.
struct UPLOAD_PROGRESS {
  uint32_t blocks = 0;      // blocks of the image
  uint32_t bytes = 0;       // data bytes of the image
  uint32_t blocksDone = 0;  // blocks sent so far
  uint32_t bytesDone = 0;   // data bytes sent so far
  uint32_t retries = 0;     // failed tries of the current block
};

// One method per event of the communication thread, each run on the main thread. The unit study
// passed to some of them belongs to the thread and may be read only during the call.
//
// When the unit is reported disconnected or the thread ended, LWBBase releases every waiting request
// with a failure result itself (after the window's handler has run); handlers need not clear the
// request block.
class CommEvents {
 public:
  virtual ~CommEvents() = default;
  virtual void OnThreadStarted() {}
  virtual void OnThreadEnded() {}
  // The port's device path, e.g. "/dev/ttyUSB0".
  virtual void OnPortOpened(const std::string& port) { (void)port; }
  virtual void OnPortClosed(const std::string& port) { (void)port; }
  virtual void OnDeviceConnected() {}
  virtual void OnDeviceDisconnected(bool operatorTimedOut) { (void)operatorTimedOut; }
  virtual void OnDeviceInfoRead(DeviceData& unit) { (void)unit; }
  virtual void OnDeviceInfoError(const std::string& text) { (void)text; }
  virtual void OnStatusMessage(const std::string& text) { (void)text; }
  // Something answers on the port, but never a reply that could be read (bad sums, wrong lengths):
  // reported once per connection, while the thread goes on trying.
  virtual void OnUnitAnswersSpoilt(const std::string& text) { (void)text; }
  // The unit answers only in its boot loader: it has no firmware it could run (an update that did not
  // finish, for one). The thread reports it once and ends; `text` says so for the user.
  virtual void OnUnitInBootLoader(const std::string& text) { (void)text; }
  virtual void OnDownloadStarted() {}
  virtual void OnDownloadProgress(DeviceData& unit, int32_t block, int32_t page, int32_t retry) {
    (void)unit, (void)block, (void)page, (void)retry;
  }
  virtual void OnDownloadError(DeviceData& unit, const std::string& text) { (void)unit, (void)text; }
  virtual void OnDownloadComplete(DeviceData& unit) { (void)unit; }
  virtual void OnFirmwareUpdateStarted() {}
  virtual void OnFirmwareUpdateProgress(const UPLOAD_PROGRESS& progress) { (void)progress; }
  virtual void OnFirmwareUpdateMessage(const std::string& text) { (void)text; }
  virtual void OnFirmwareUpdateComplete() {}
  virtual void OnLiveDataChanged(DeviceData& unit) { (void)unit; }
  virtual void OnLiveViewStarted(DeviceData& unit) { (void)unit; }
  virtual void OnLiveViewEnded(DeviceData& unit) { (void)unit; }
  virtual void OnTablesRead(DeviceData& unit) { (void)unit; }
};

// Calls that another thread hands to the main thread. Call() blocks its caller until the main thread
// has run the function in Drain(); Drain() runs everything queued so far. The queue is bound to the
// thread that created it: Call() from that thread runs the function at once.
class CallQueue {
 public:
  CallQueue();
  CallQueue(const CallQueue&) = delete;
  CallQueue& operator=(const CallQueue&) = delete;

  // Runs `fn` on the main thread and returns when it has run. An exception it throws reaches the main
  // thread's Drain(); the caller here just goes on.
  void Call(std::function<void()> fn);
  // Main thread: runs every queued call; returns how many ran.
  int Drain();
  // Main thread: waits at most `ms` milliseconds for a call to be queued (returns at once when one is).
  void WaitForCall(uint32_t ms);
  bool HasPending() const;
  bool OnOwnerThread() const { return std::this_thread::get_id() == owner_; }
  // Main thread: whether it is inside Drain() running a call, that is, whether the thread that queued
  // it is waiting for it to end.
  bool Running() const { return running_ > 0; }

 private:
  struct Entry {
    std::function<void()> fn;
    bool done = false;
  };
  std::thread::id owner_;
  int running_ = 0;  // calls being run by Drain(), nested ones included (owner thread only)
  mutable std::mutex lock_;
  std::condition_variable queued_;
  std::condition_variable ran_;
  std::deque<std::shared_ptr<Entry>> pending_;
};

}  // namespace lwb
