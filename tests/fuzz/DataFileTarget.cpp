/*
 * Fuzz target for data files. The input bytes are written to a temporary file with the given
 * extension and opened with the shipped schemes. A failed load or a scheme of a newer version ends
 * the run quietly. A study that loads must hold only usable axle factors and a nonzero dwell B
 * wherever dwell A is nonzero. When its memory is small enough to process, it must also save,
 * reopen and process to the same counters and the same number of minute bins; any difference is
 * reported through Fail.
 */
#include "DataFileTarget.h"

#include <cstring>

#include "FuzzSupport.h"
#include "study/DataFile.h"

namespace lwb::fuzz {

int FuzzDataFile(const uint8_t* data, size_t size, const std::string& extension) {
  const std::string path = TempPath("input" + extension);
  WriteFile(path, data, size);
  DeviceData study;
  int result;
  try {
    // Only SchemeVersionError is caught here; any other exception reaches the fuzz harness as a
    // finding.
    result = study.LoadFromFile(path, &ShippedSchemes());
  } catch (const SchemeVersionError&) {
    return 0;  // a scheme of a newer version ends the load, as it should
  }
  // kLoadedFirstOfSeveral counts as a load, so files holding several studies are checked through
  // their first study.
  if (result != datafile::kOk && result != datafile::kLoadedFirstOfSeveral) return 0;
  for (float f : study.Processing.AxleFactors)
    if (!ProcessingSettings::UsableAxleFactor(f)) Fail("an unusable axle factor survived the load");
  if (study.Processing.DwellB == 0.0 && study.Processing.DwellA != 0.0) Fail("dwell B 0 after loading");
  if (!ProcessIfSmall(study)) return 0;

  // Saved and opened again, the study gives the same results.
  const COUNTER_DATA first = study.Counters;
  const size_t firstBins = study.MinuteBins.Size();
  const std::string saved = TempPath("saved.lwb");
  if (study.SaveToFile(saved) != datafile::kOk) Fail("a loaded study cannot be saved");
  DeviceData again;
  if (again.LoadFromFile(saved, &ShippedSchemes()) != datafile::kOk) Fail("a saved study does not open");
  // The first study passed ProcessIfSmall, so refusing its saved copy is reported as a fault
  // instead of skipped.
  if (!ProcessIfSmall(again)) Fail("a saved study lost its memory");
  if (std::memcmp(&first, &again.Counters, sizeof first) != 0 || firstBins != again.MinuteBins.Size())
    Fail("the study processes differently after save and reopen (vehicles " +
         std::to_string(first.TotalVehicles) + " before, " + std::to_string(again.Counters.TotalVehicles) +
         " after)");
  return 0;
}

}  // namespace lwb::fuzz
