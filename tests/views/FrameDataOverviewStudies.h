// Processed studies of synthesized traffic for the overview and statistics frame tests, on any lane
// set-up the synthesizer can lay out.
#pragma once

#include <memory>
#include <vector>

#include "dialogs/DialogFixtures.h"
#include "study/DeviceData.h"
#include "synth/Synth.h"

namespace lwb::testing {

// Lanes by their channels (0 = A): {{0, 1}} is one lane over hoses A and B. A hose spacing of 0 makes
// every lane count volume only.
inline std::unique_ptr<DeviceData> StudyOnLanes(const std::vector<synth::Lane>& lanes, double spacingCm = 100,
                                                uint8_t directionalVolume = 0) {
  synth::Scenario s = synth::TwoLaneScenario(synth::Format::TickRecord, 0.5, 300, 11);
  s.Lanes = lanes;
  auto study = std::make_unique<DeviceData>();
  FillFromScenario(s, *study);
  if (spacingCm == 0) study->Layout.SetHoseSpacing(true, 0);
  static const char* const kNames[4] = {"Northbound", "Southbound", "Eastbound", "Westbound"};
  for (size_t i = 0; i < lanes.size(); ++i) study->Layout.Lanes[i].SetName(kNames[i]);
  study->Processing.DirectionalVolume = directionalVolume;
  ProcessOneClass(*study);
  return study;
}

}  // namespace lwb::testing
