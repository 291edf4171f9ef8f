// Counter memory through decoding and processing, with the shipped schemes and odd user schemes over
// every kind of layout (input layout in FuzzSupport.h).
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lwb::DeviceData study;
  if (!lwb::fuzz::StudyFromMemoryInput(data, size, study)) return 0;
  study.ProcessData(false);
  lwb::fuzz::CheckProcessed(study);
  return 0;
}
