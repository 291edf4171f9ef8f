// Studies for the dialog tests, made by the traffic synthesizer and processed, and the Qt application
// the widget tests run in (offscreen platform).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fixtures/SynthStudies.h"
#include "study/DeviceData.h"
#include "synth/Synth.h"

namespace lwb::testing {

// One QApplication for the whole test program, on the offscreen platform unless one is chosen.
inline QApplication& App() {
  static int argc = 1;
  static char name[] = "test_dialogs";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The offscreen platform warns on every resized window; nothing to see there.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
      if (msg.contains("propagateSizeHints") || msg.contains("XDG_RUNTIME_DIR")) return;
      std::fprintf(stderr, "%s\n", qPrintable(msg));
      if (type == QtFatalMsg) std::abort();
    });
    return new QApplication(argc, argv);
  }();
  return *app;
}

// A processed study of synthesized traffic. Two lanes named `lane1`/`lane2`, or one hose per lane when
// `volumeOnly`; the study starts 3 June 2025 09:00 and holds `days` of traffic.
inline std::unique_ptr<DeviceData> ProcessedStudy(bool volumeOnly = false, double days = 1.5,
                                                  const char* lane1 = "Northbound",
                                                  const char* lane2 = "Southbound", int lanes = 2) {
  synth::Scenario s = synth::TwoLaneScenario(synth::Format::TickRecord, days, 400, 7);
  if (volumeOnly) s.Lanes = {synth::Lane{{0}}, synth::Lane{{1}}};
  if (lanes == 3) s.Lanes.push_back(synth::Lane{{2, 3}});
  auto study = std::make_unique<DeviceData>();
  FillFromScenario(s, *study);
  study->Layout.Lanes[0].SetName(lane1);
  study->Layout.Lanes[1].SetName(lane2);
  ProcessOneClass(*study);
  return study;
}

}  // namespace lwb::testing
