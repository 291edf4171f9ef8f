// Studies for the timestamp view tests, made by the traffic synthesizer and processed, with what the
// synthesizer says the memory holds.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/DialogFixtures.h"
#include "study/DeviceData.h"
#include "synth/Synth.h"

namespace lwb::testing {

struct SynthStudy {
  synth::Scenario Scenario;
  synth::CounterImage Image;
  std::unique_ptr<DeviceData> Study;

  // The synthesizer's hits of day chunk `day` in [start, end), channels below 4, by time (lower
  // channel first on equal times).
  std::vector<synth::PlacedHit> HitsIn(std::size_t day, double start, double end) const {
    std::vector<synth::PlacedHit> hits;
    const synth::ExpectedChunk& c = Image.Chunks.at(day);
    for (std::size_t i = c.FirstHit; i < c.FirstHit + c.HitCount; ++i)
      if (Image.Hits[i].Seconds >= start && Image.Hits[i].Seconds < end) hits.push_back(Image.Hits[i]);
    std::stable_sort(hits.begin(), hits.end(), [](const synth::PlacedHit& a, const synth::PlacedHit& b) {
      return a.Seconds < b.Seconds || (a.Seconds == b.Seconds && a.Channel < b.Channel);
    });
    return hits;
  }
};

// The counter bytes of a hit as the lists show them: six hex pairs, lowest first, joined by "-".
inline QString CounterBytes(uint64_t ticks) {
  QStringList parts;
  for (int i = 0; i < 6; ++i) parts << QString("%1").arg((ticks >> (8 * i)) & 0xFF, 2, 16, QChar('0')).toUpper();
  return parts.join('-');
}

// Synthesizes the scenario and processes it with every vehicle in class 1 (unprocessed when asked).
inline SynthStudy MakeStudy(const synth::Scenario& s, bool process = true) {
  SynthStudy out;
  out.Scenario = s;
  out.Study = std::make_unique<DeviceData>();
  out.Image = FillFromScenario(s, *out.Study);
  if (process)
    ProcessOneClass(*out.Study);
  else
    MakeReadyOneClass(*out.Study);
  return out;
}

inline synth::Scenario Handmade() {
  return synth::LoadScenario(std::string(LWB_TEST_SOURCE_DIR) + "/tools/synth/examples/handmade.txt");
}

// Four hoses, a pair per lane, with double hits that dwell filtering removes.
inline synth::Scenario FourHoseDoubles(double days = 1.3, double volume = 3000, synth::Format format = synth::Format::TickRecord) {
  synth::Scenario s = synth::FourHoseScenario(format, days, volume, 5);
  s.Noise.DoubleHitRate = 0.05;
  return s;
}

}  // namespace lwb::testing
