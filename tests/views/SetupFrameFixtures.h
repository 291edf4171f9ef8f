// Studies for the setup frame tests, made by the traffic synthesizer, and the shipped scheme list.
#pragma once

#include <QTemporaryDir>
#include <memory>
#include <string>

#include "dialogs/DialogFixtures.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "synth/Synth.h"

namespace lwb::testing {

enum class Traffic { TwoLane, FourHose };

// A downloaded study of synthesized traffic (not processed): its layout from the scenario, spacing
// 100 cm, lanes "Lane 1", "Lane 2".
inline std::unique_ptr<DeviceData> SetupStudy(Traffic traffic, double days = 0.3) {
  const synth::Scenario s = traffic == Traffic::TwoLane
                                ? synth::TwoLaneScenario(synth::Format::TickRecord, days, 400, 5)
                                : synth::FourHoseScenario(synth::Format::TickRecord, days, 400, 5);
  auto study = std::make_unique<DeviceData>();
  FillFromScenario(s, *study);
  study->SpeedBinSettings.SetDefaults();
  study->GapBinSettings.SetDefaults();
  return study;
}

// The shipped schemes, with a temporary folder for the user's.
struct ShippedSchemes {
  QTemporaryDir folder;
  ClassificationSchemeList list;
  ShippedSchemes() { list.SetFolders(folder.path().toStdString(), std::string(LWB_TEST_SOURCE_DIR) + "/data/default"); }
};

}  // namespace lwb::testing
