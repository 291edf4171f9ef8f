// The communication thread's calls reach the main thread through the Qt event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <thread>

#include "device/CommEvents.h"
#include "ui/CallQueuePump.h"
#include "ui/QtUiServices.h"
#include "ui/UiTestApp.h"

namespace lwb {
namespace {

using lwb::testing::UiApp;

// Runs the event loop until `done` or the time is up.
bool RunUntil(const std::function<bool()>& done, int ms = 10000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  return done();
}

TEST(CallQueuePump, CallsOfAnotherThreadRunOnTheMainThreadWhileTheLoopRuns) {
  UiApp();
  CallQueue queue;
  CallQueuePump pump(queue);
  const std::thread::id mainThread = std::this_thread::get_id();
  std::atomic<int> ran{0};
  std::atomic<int> onMain{0};
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    for (int i = 0; i < 200; ++i)
      queue.Call([&] {
        ++ran;
        if (std::this_thread::get_id() == mainThread) ++onMain;
      });
    finished = true;  // every Call returned only after its function ran
  });
  EXPECT_TRUE(RunUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(ran, 200);
  EXPECT_EQ(onMain, 200);
}

TEST(CallQueuePump, PumpingDuringLongWorkRunsQueuedCalls) {
  UiApp();
  CallQueue queue;
  QtUiServices ui;
  ui.SetExtraPump([&] { queue.Drain(); });
  std::atomic<bool> called{false};
  std::thread worker([&] { queue.Call([&] { called = true; }); });
  // Long work on the main thread that only pumps through the services, without a pump object.
  QElapsedTimer t;
  t.start();
  while (!called && t.elapsed() < 10000) {
    queue.WaitForCall(20);
    ui.ProcessMessages();
  }
  worker.join();
  EXPECT_TRUE(called);
}

}  // namespace
}  // namespace lwb
