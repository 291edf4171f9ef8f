// The two setup records of a study besides its road layout: the descriptive setup (location, comments,
// unit system) and the numbers processing uses (posted speed, dwells, axle factors). Both are stored in
// the study data file byte for byte, so their images below are part of the file format.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/BinaryIO.h"

namespace lwb {

// The study's descriptive setup; a 517-byte image in the data file.
//   0 char[128] location, 128 char[128] comments (NUL-terminated inside the arrays),
//   256 uint32 further-studies word (set only when converting an older single-study file),
//   260 uint8 metric flag (1 km/h and centimetres, 0 mph and inches), 261 256 reserved bytes.
struct GenericDeviceSettings {
  static constexpr size_t kSize = 517;
  // Bytes up to and including the metric flag (all that the first file version kept).
  static constexpr size_t kMetricEnd = 261;

  char Location[128];
  char Comments[128];
  uint32_t FurtherStudies;
  uint8_t Metric;
  uint8_t Reserved[256];

  GenericDeviceSettings() { Clear(); }
  GenericDeviceSettings(const GenericDeviceSettings& other) = default;

  // All 517 bytes zero.
  void Clear();
  GenericDeviceSettings& operator=(const GenericDeviceSettings& other);
  // Byte comparison of the whole image, reserved bytes included.
  bool operator==(const GenericDeviceSettings& other) const;
  bool operator!=(const GenericDeviceSettings& other) const { return !(*this == other); }

  std::array<uint8_t, kSize> ToBytes() const;
  void FromBytes(std::span<const uint8_t, kSize> bytes);
  void Write(platform::ByteWriter& out) const;
  // Reads the 517-byte image; false (record unchanged) when the reader runs short. The last byte of
  // each text array is always 0 afterwards, so both texts stay NUL-terminated whatever the file held.
  bool Read(platform::ByteReader& in);
};

// Processing parameters; a 293-byte image in the data file, written in eight pieces:
//   0 uint8 posted speed km/h (0 none), 1 float64 dwell A s, 9 float32[7] axle factors Sunday first,
//   37 float64 dwell B s, 45 uint8 directional volume flag, 46 and 47 uint8 reserved flags,
//   48 245 reserved bytes.
struct ProcessingSettings {
  static constexpr size_t kSize = 293;
  static constexpr size_t kOldBlockSize = 419;
  static constexpr int kPieceCount = 8;

  uint8_t PostedSpeed;
  double DwellA;
  float AxleFactors[7];
  double DwellB;
  uint8_t DirectionalVolume;
  uint8_t ReservedFlag46;
  uint8_t ReservedFlag47;
  uint8_t Reserved[245];

  // Starts with the reset values.
  ProcessingSettings();
  ProcessingSettings(const ProcessingSettings& other) = default;

  // Posted speed 0, both dwells 0.055 s, every axle factor 2.0, flags and reserved bytes 0.
  void Reset();
  ProcessingSettings& operator=(const ProcessingSettings& other);
  // Compares the fields by value (a NaN never equals); the 245 reserved bytes are not compared.
  bool operator==(const ProcessingSettings& other) const;
  bool operator!=(const ProcessingSettings& other) const { return !(*this == other); }

  static constexpr float kDefaultAxleFactor = 2.0f;

  // An axle factor this program counts with: a positive number that is a normal float (neither 0,
  // negative, NaN, infinite nor so small that hits / factor runs out of range). Every reader of a data
  // file and the preferences loader give anything else the default 2.0.
  static bool UsableAxleFactor(double factor);

  // What every data-file reader applies after reading the record, whatever the file's version: an
  // axle factor that is not usable takes the default, and a dwell B of 0.0 (never set) takes dwell A,
  // so a study processes the same before and after it is saved and opened again.
  void ApplyFileReadRules();

  // Fills posted speed, dwells and axle factors from the 419-byte setup block of older data files.
  // A speed stored in mph (metric flag not 1) is converted to km/h, clamped to 0..255; an axle factor
  // that is not usable becomes 2.0.
  void ConvertFromOld(std::span<const uint8_t, kOldBlockSize> oldBlock, uint8_t metric);

  // Dwell in seconds that a hose needs for an axle at that speed; 0.0 for speed 0.
  static double DwellForSpeed(uint8_t speedKmh, uint32_t spacingCm);
  // Highest whole speed in km/h for that dwell and spacing; 0 for dwell 0. Results beyond the 32-bit
  // range are clamped, and a result that is not a number gives 0.
  static int32_t MaxSpeedForDwell(double dwell, uint32_t spacingCm);

  std::array<uint8_t, kSize> ToBytes() const;
  void FromBytes(std::span<const uint8_t, kSize> bytes);

  // Data-file transfer in the eight pieces. Results: 0 all complete; 1..8 the number of the first
  // piece that fell short (the pieces before it stay transferred); -1 for the invalid handle -1.
  int WriteToFile(int fd) const;
  int ReadFromFile(int fd);
  int Write(platform::ByteWriter& out) const;
  int Read(platform::ByteReader& in);
};

}  // namespace lwb
