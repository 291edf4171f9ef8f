// What the fuzz targets share: the shipped schemes, a few odd user schemes, a private temporary folder,
// the layout of a counter-memory input, and the checks every processed study must pass. The same code
// runs under libFuzzer and in the regression runner that replays the corpora and the found cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "study/ClassificationScheme.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"

namespace lwb::fuzz {

// A broken promise of the code under test: prints the reason and aborts, so the fuzzer keeps the input
// and the regression runner fails.
[[noreturn]] void Fail(const std::string& why);

// The shipped schemes (data/default of the source tree), loaded once.
const ClassificationSchemeList& ShippedSchemes();
const ClassificationScheme& ShippedScheme(const std::string& name);

// Odd user schemes that reach the unclassified-cluster methods: 0 one class and the single rule "axle
// count 0..0", re-cluster without use-all-axles; 1 the shipped FHWA without use-all-axles, divide after
// re-clustering; 2 divide by a tiny axle count; 3 the class table; 4 always classify 255 vehicles;
// 5 a scheme without classes or rules.
constexpr int kOddSchemeCount = 6;
const ClassificationScheme& OddScheme(int which);

// A file in the process's own temporary folder (made on first use, removed at exit).
std::string TempPath(const std::string& name);
void WriteFile(const std::string& path, const uint8_t* data, size_t size);

// Counter-memory inputs: a 9-byte head, then the memory as the unit holds it.
//   0 memory format (mod 3: tick records, fixed records, packed)
//   1 scheme (mod 2 + kOddSchemeCount: FHWA, AustRoads, then the odd schemes)
//   2 layout (mod kLayoutCount, see MemoryLayout)
//   3..8 study start: second, minute, hour, day, month, year - 2020 (each taken modulo its range)
constexpr size_t kMemoryHeadSize = 9;
constexpr int kLayoutCount = 6;
constexpr size_t kMaxMemoryBytes = 64 * 1024;
struct MemoryHead {
  uint8_t Format = 0, Scheme = 0, Layout = 0;
  uint8_t Second = 0, Minute = 0, Hour = 9, Day = 1, Month = 1, Year = 5;
  std::vector<uint8_t> Bytes() const;
};
// Sets a study up from such an input as a download would; false when the input is too short or long.
bool StudyFromMemoryInput(const uint8_t* data, size_t size, DeviceData& study);
// The layouts: 0 one lane A->B; 1 two lanes of opposite traffic over A and B; 2 two lanes A->B and
// D->C; 3 a median volume layout (A near, B far); 4 one hose; 5 two lanes A->B and C->D, four lanes'
// worth of hoses laid across.
void MemoryLayout(int which, LAYOUT_DATA& layout);

// Checks a processed study: interval records in time order, every record after the first on a whole
// minute, no negative totals, per-lane totals adding up to the whole.
void CheckProcessed(const DeviceData& study);

// Processes a loaded study with its own scheme (or none) when its memory is small enough to be quick.
bool ProcessIfSmall(DeviceData& study);

}  // namespace lwb::fuzz
