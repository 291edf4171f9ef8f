/*
 * Builds the version-3 file of a study and saves it. OldFormatBytes writes the current file head
 * under version 3, then the settings, then the 419-byte block from OldSetupBlockFor, then the
 * usual file tail. OldSetupBlockFor starts from the old block the study holds and overwrites
 * posted speed, both dwells and the seven axle factors at fixed offsets with the current
 * processing settings. SaveOldFormatFile checks the name before building anything.
 */
#include "study/OldFormatFile.h"

#include <cmath>
#include <cstring>

#include "platform/BinaryIO.h"
#include "study/DataFile.h"
#include "study/DataFileSections.h"
#include "study/DeviceData.h"

namespace lwb::datafile {

namespace {

// Where the readers take the processing values from the old block.
constexpr size_t kPostedSpeed = 1;
constexpr size_t kDwellA = 3;
constexpr size_t kDwellB = 11;
constexpr size_t kAxleFactors = 135;
constexpr double kKmhPerMph = 1.609344;

// Serializes the value with a ByteWriter and copies every byte it produced to `at`; the fixed
// offsets assume each axle factor takes 4 bytes (the stride in the loop below).
template <typename T>
void Put(uint8_t* at, T value) {
  platform::ByteWriter w;
  w.write(value);
  std::memcpy(at, w.data().data(), w.size());
}

}  // namespace

std::array<uint8_t, 419> OldSetupBlockFor(const DeviceData& study) {
  static_assert(DeviceData::kOldSetupSize == 419);
  std::array<uint8_t, 419> block{};
  std::memcpy(block.data(), study.OldSetup, block.size());
  const ProcessingSettings& p = study.Processing;
  uint8_t speed = p.PostedSpeed;
  // Non-metric studies store mph rounded to whole units and clamped to 127: 100 km/h gives 62.14,
  // so 62; 255 km/h gives 158.45, so 158, which is stored as 127.
  if (study.Settings.Metric != 1) {
    // Older versions keep mph in a signed byte and multiply it back by 1.609344.
    const double mph = std::round(p.PostedSpeed / kKmhPerMph);
    speed = static_cast<uint8_t>(mph > 127 ? 127 : mph);
  }
  block[kPostedSpeed] = speed;
  Put(block.data() + kDwellA, p.DwellA);
  Put(block.data() + kDwellB, p.DwellB);
  for (int d = 0; d < 7; ++d) Put(block.data() + kAxleFactors + 4 * d, p.AxleFactors[d]);
  return block;
}

std::vector<uint8_t> OldFormatBytes(DeviceData& study, const std::array<int32_t, 4>& programVersion) {
  platform::ByteWriter w;
  WriteFileHead(w, kOldFormatVersion, programVersion, SectionFlags(study), study.Header);
  study.Settings.Write(w);
  const std::array<uint8_t, 419> old = OldSetupBlockFor(study);
  w.bytes(old.data(), old.size());
  WriteFileTail(w, study);
  return std::move(w.data());
}

int SaveOldFormatFile(DeviceData& study, const std::string& path, const std::array<int32_t, 4>& programVersion) {
  // Checked first, so a wrong name returns before the study is serialized or any file is touched.
  if (FileExtension(path) != ".lwb") return kWrongExtension;
  if (!platform::WriteFileAtomically(path, OldFormatBytes(study, programVersion))) return kWriteFailed;
  return kOk;
}

}  // namespace lwb::datafile
