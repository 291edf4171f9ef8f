// The parts that every ".lwb" version writes alike: the head up to the device header, and everything
// from the status block on (scheme name and scheme body, memory length and memory). The current file
// writer and the writer of the older version-3 layout share them.
#pragma once

#include <array>
#include <cstdint>

#include "platform/BinaryIO.h"
#include "study/DeviceRecords.h"

namespace lwb {

class DeviceData;

namespace datafile {

// Magic, file version, reserved word, program name, program version, save time (now), section flags
// and the 60-byte device header.
void WriteFileHead(platform::ByteWriter& w, uint32_t fileVersion, const std::array<int32_t, 4>& programVersion,
                   uint32_t flags, const DEVICE_HEADER_DATA& header);
// Status block, study start, then (with a loaded scheme) the scheme name and body, then the memory
// length and the memory. Stores the scheme's checksum in it (as every scheme write does).
void WriteFileTail(platform::ByteWriter& w, DeviceData& study);
// Memory and settings always; the scheme section when the study has a loaded scheme.
uint32_t SectionFlags(const DeviceData& study);

}  // namespace datafile
}  // namespace lwb
