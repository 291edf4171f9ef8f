// Scheme files (".lwq"): a scheme that loads is compared with itself and the shipped schemes, written
// and read back to the same scheme, and classifies a little synthesized traffic.
#include <cstring>

#include "FuzzSupport.h"
#include "platform/BinaryIO.h"
#include "synth/Synth.h"

namespace {

const lwb::synth::CounterImage& Traffic() {
  static const lwb::synth::CounterImage image = [] {
    lwb::synth::Scenario s = lwb::synth::TwoLaneScenario(lwb::synth::Format::TickRecord, 0.02, 3000, 7);
    return lwb::synth::Synthesize(s);
  }();
  return image;
}

void Compare(const lwb::ClassificationScheme& a, const lwb::ClassificationScheme& b) {
  a.CompareRules(&b);
  a.CompareHeader(&b);
  a.CompareUnclassified(&b);
  a.CompareClasses(&b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lwb;
  const std::string path = fuzz::TempPath("input.lwq");
  fuzz::WriteFile(path, data, size);
  ClassificationScheme scheme;
  int result;
  try {
    result = scheme.LoadFromFile(path);
  } catch (const SchemeVersionError&) {
    return 0;
  }
  // A scheme whose read failed is still compared (the scheme prompt does so).
  Compare(scheme, scheme);
  Compare(scheme, fuzz::ShippedScheme("FHWA"));
  Compare(fuzz::ShippedScheme("AustRoads"), scheme);
  if (result != 0) return 0;

  ClassificationScheme copy;
  copy.Assign(scheme);
  if (copy.CompareRules(&scheme) != 0 || copy.CompareUnclassified(&scheme) != 0 ||
      copy.CompareClasses(&scheme) != 0 || copy.CompareHeader(&scheme) != 0)
    fuzz::Fail("a copied scheme differs from its source");
  platform::ByteWriter w;
  ClassificationScheme::WriteToHandle(copy, w);
  platform::ByteReader r(w.data());
  ClassificationScheme again;
  if (again.ReadFromHandle(r) != 0) fuzz::Fail("a written scheme does not read back");
  if (again.CompareRules(&copy) != 0 || again.CompareClasses(&copy) != 0) fuzz::Fail("scheme round trip");

  DeviceData study;
  synth::FillStudy(Traffic(), study);
  fuzz::MemoryLayout(1, study.Layout);
  study.Settings.Metric = 1;
  study.SpeedBinSettings.SetDefaults();
  study.GapBinSettings.SetDefaults();
  study.SetScheme(&scheme, "Input");
  study.ProcessData(false);
  fuzz::CheckProcessed(study);
  return 0;
}
