// The communication thread of one connection to a counter.
//
// LWBBase::Connect creates it, opens a port (or scans every port) on the main thread and then starts
// it. The thread owns the open port and one object of each protocol. Every 10 ms it runs one cycle: it
// holds while live polling has failed, runs the live view while it is active, detects the unit's
// protocol while not connected, otherwise pings, reads the device information when it is due, serves
// at most one request of the request block and checks the operator time-out. It ends when asked to
// (LWBBase::Disconnect) or after the operator time-out, closing its port.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "device/BootstrapProtocol.h"
#include "device/CommEvents.h"
#include "device/CommandBlock.h"
#include "device/NewKMXProtocol.h"
#include "device/OldKMXProtocol.h"
#include "device/SerialPort.h"
#include "study/DeviceData.h"

namespace lwb {

class LWBBase;

class TCommThread {
 public:
  // No request for this long while connected ends the connection.
  static constexpr uint64_t kOperatorTimeoutMs = 180000;

  // Built suspended: nothing runs until Start(). `events` null: no events are delivered. The thread
  // reads `base`'s configuration study, request block, firmware list and log path, and stores results
  // in its command result.
  TCommThread(LWBBase& base, CommEvents* events);
  ~TCommThread();  // asks the thread to end and waits for it
  TCommThread(const TCommThread&) = delete;
  TCommThread& operator=(const TCommThread&) = delete;

  // ---- port steps, on the main thread before Start() ----
  // 0 opened; 1 the port cannot be opened; -1 the number is below 1.
  int OpenPort(int32_t portNumber);
  // 0 closed; 1 no port was open.
  int ClosePort();
  // Opens the given port; on success it becomes the thread's port and the port-opened event is raised.
  int OpenGivenPort(int32_t portNumber);
  // Opens each port in turn and keeps the first on which a unit answers: 0 found (that port stays
  // open), 1 none did.
  int ScanPorts(const std::vector<int32_t>& ports);
  // One of SetRateResult.
  int SetPortRate(uint32_t rate);

  // ---- lifetime ----
  void Start();
  void Terminate() { terminate_.store(true, std::memory_order_release); }
  bool Terminated() const { return terminate_.load(std::memory_order_acquire); }
  bool Started() const { return started_.load(std::memory_order_acquire); }
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // Waits for the thread's body to end (after Terminate(), or after the operator time-out).
  void WaitFor();
  // Steady-clock milliseconds of the last event the thread raised or request it finished: a long
  // step that still reports progress is alive.
  uint64_t LastActivity() const { return lastActivity_.load(std::memory_order_acquire); }

  int32_t PortNumber() const { return portNumber_; }
  // A protocol is detected and the unit answers.
  bool Connected() const { return connected_.load(std::memory_order_acquire); }
  uint32_t FastestRate() const { return fastestRate_; }
  // Holds downloads below a rate (tests: a port whose fastest rate is lower). Main thread, between
  // requests.
  void LimitFastestRate(uint32_t rate) {
    if (rate < fastestRate_) fastestRate_ = rate;
  }
  bool OperatorTimedOut() const { return operatorTimedOut_.load(std::memory_order_acquire); }
  // The study of the connected unit; the main thread reads it only inside events.
  DeviceData& UnitStudy() { return unitStudy_; }

  // ---- thread steps (on the communication thread) ----
  int DetectProtocol();  // 0 found, 1 none
  bool PingUnit();        // keeps the status of its last try in lastPingStatus_
  int ReadUnitInfo();  // 0, or the step that failed (1 identity, 2 status, 3 firmware checksum)
  // Whether the boot loader answers on the port (asked after the unit's own identity could not be read).
  bool BootLoaderAnswers();
  void ServeRequest();
  void RunLiveView();
  int ReadUnitTables();
  int WriteUnitTables();
  bool TryAutoAuthentication(int status);
  // Memory download into the unit study; 0 done, else the step's code.
  int DownloadMemory();
  // Firmware upload through the boot loader; 0 when the upload ran, else the step's code.
  int UpdateFirmware();

  // ---- events (each posted to the main thread; skipped without a sink) ----
  void SyncThreadStarted();
  void SyncThreadEnded();
  void SyncPortOpened();
  void SyncPortClosed();
  void SyncDeviceConnected();
  void SyncDeviceDisconnected();
  void SyncDeviceInfoRead();
  void SyncDeviceInfoError();
  void SyncStatusMessage();
  void SyncUnitAnswersSpoilt();
  void SyncUnitInBootLoader();
  void SyncDownloadStarted();
  void SyncDownloadProgress();
  void SyncDownloadError();
  void SyncDownloadComplete();
  void SyncFirmwareUpdateStarted();
  void SyncFirmwareUpdateProgress();
  void SyncFirmwareUpdateMessage();
  void SyncFirmwareUpdateComplete();
  void SyncLiveDataChanged();
  void SyncLiveViewStarted();
  void SyncLiveViewEnded();
  void SyncTablesRead();

  // The three log lines that summarise a unit after its device information was read.
  static std::vector<std::string> DeviceSummaryLines(const DeviceData& unit, bool dayFirst);

  // Text of the events that carry one, and the progress of a running download or upload.
  std::string statusText;
  int32_t block = 0;
  int32_t page = 0;
  int32_t retry = 0;
  UPLOAD_PROGRESS uploadProgress;

 private:
  void Execute();
  void Raise(void (CommEvents::*handler)());
  template <typename Fn>
  void Post(Fn fn);
  void Touch();
  void Log(const std::string& text);
  void LogResult(const std::string& text, int status);
  std::string PortText() const;
  void InitProtocols();
  // Whether a download or firmware update may go on: 0, or 121 when the unit is locked.
  int LockCheck();
  // Runs `op`, and once more when automatic authentication unlocks the unit.
  template <typename Op>
  int Retried(Op op);
  void Finish(RequestByte& byte, int status);

  LWBBase& base_;
  CommEvents* events_;
  platform::Clock& clock_;
  NewKMXProtocol newer_;
  OldKMXProtocol older_;
  CommProtocol* currentProtocol_ = nullptr;
  CommProtocol* protocols_[2];
  BootstrapProtocol bootLoader_;
  SerialPort port_;
  int32_t portNumber_ = 0;
  std::atomic<bool> portReady_{false};
  std::atomic<bool> connected_{false};
  int lastPingStatus_ = 0;
  bool spoiltReply_ = false;   // the last detection round met a reply that could not be read
  int spoiltRounds_ = 0;       // detection rounds in a row that met only such replies
  bool spoiltReported_ = false;
  bool infoDue_ = false;
  uint32_t fastestRate_ = 0;
  std::atomic<bool> operatorTimedOut_{false};
  DeviceData unitStudy_;
  DeviceData* configStudy_;
  COMMAND_BLOCK* block_;
  std::atomic<int32_t>* result_;
  uint64_t lastRequestTime_ = 0;
  std::atomic<uint64_t> lastActivity_{0};
  std::atomic<bool> terminate_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace lwb
