// Data files of the current and older versions (".lwb").
#include "DataFileTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return lwb::fuzz::FuzzDataFile(data, size, ".lwb");
}
