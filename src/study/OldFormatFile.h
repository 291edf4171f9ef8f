// The older version-3 ".lwb" layout, written for earlier program versions. It is the current file with
// the old 419-byte setup block where the current one keeps the processing settings and the road
// layout; the study's layout is not saved in it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lwb {

class DeviceData;

namespace datafile {

inline constexpr uint32_t kOldFormatVersion = 3;

// The old setup block to store for the study: the block the study holds, with posted speed, both
// dwells and the seven axle factors taken from its current processing settings (so a study that never
// held such a block, or changed its settings since, saves what it is processed with). A posted speed
// is stored in mph unless the study is metric.
std::array<uint8_t, 419> OldSetupBlockFor(const DeviceData& study);

// The whole version-3 file of the study; `programVersion` are the four numbers of the running
// program's version text.
std::vector<uint8_t> OldFormatBytes(DeviceData& study, const std::array<int32_t, 4>& programVersion);

// Writes the study as a version-3 file: kOk; kWrongExtension (4) when the name does not end in ".lwb"
// (nothing is created or changed); kWriteFailed (-2) when it cannot be written (an existing file is
// kept unchanged). The study itself is not changed: not its modified flag, title or path.
int SaveOldFormatFile(DeviceData& study, const std::string& path, const std::array<int32_t, 4>& programVersion);

}  // namespace datafile
}  // namespace lwb
