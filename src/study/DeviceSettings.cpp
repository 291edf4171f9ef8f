/*
 * Converts the two setup records of a study between their fields and fixed byte images, and moves
 * the processing record to and from a data file or byte stream. GenericDeviceSettings goes through
 * Write and Read in field order. ProcessingSettings always builds a whole image with ToBytes and
 * fills itself from one with FromBytes, so the piecewise transfers only decide which bytes of that
 * image change. The processing record also converts the numbers of older files and derives dwell
 * and speed from each other.
 */
#include "study/DeviceSettings.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace lwb {

using platform::ByteReader;
using platform::ByteWriter;

// ---- GenericDeviceSettings ----

void GenericDeviceSettings::Clear() {
  std::memset(Location, 0, sizeof Location);
  std::memset(Comments, 0, sizeof Comments);
  FurtherStudies = 0;
  Metric = 0;
  std::memset(Reserved, 0, sizeof Reserved);
}

GenericDeviceSettings& GenericDeviceSettings::operator=(const GenericDeviceSettings& other) {
  if (this != &other) {
    std::memcpy(Location, other.Location, sizeof Location);
    std::memcpy(Comments, other.Comments, sizeof Comments);
    FurtherStudies = other.FurtherStudies;
    Metric = other.Metric;
    std::memcpy(Reserved, other.Reserved, sizeof Reserved);
  }
  return *this;
}

bool GenericDeviceSettings::operator==(const GenericDeviceSettings& other) const {
  return std::memcmp(Location, other.Location, sizeof Location) == 0 &&
         std::memcmp(Comments, other.Comments, sizeof Comments) == 0 &&
         FurtherStudies == other.FurtherStudies && Metric == other.Metric &&
         std::memcmp(Reserved, other.Reserved, sizeof Reserved) == 0;
}

void GenericDeviceSettings::Write(ByteWriter& out) const {
  out.bytes(Location, sizeof Location);
  out.bytes(Comments, sizeof Comments);
  out.u32(FurtherStudies);
  out.u8(Metric);
  out.bytes(Reserved, sizeof Reserved);
}

bool GenericDeviceSettings::Read(ByteReader& in) {
  // The size is checked before any byte is taken, so a reader that runs short leaves every field
  // unchanged rather than half filled.
  if (in.remaining() < kSize) {
    in.skip(kSize);  // marks the reader as run short
    return false;
  }
  in.bytes(Location, sizeof Location);
  in.bytes(Comments, sizeof Comments);
  FurtherStudies = in.u32();
  Metric = in.u8();
  in.bytes(Reserved, sizeof Reserved);
  // Both texts end inside their arrays; a damaged file must not leave one running into the next field.
  Location[sizeof Location - 1] = '\0';
  Comments[sizeof Comments - 1] = '\0';
  return true;
}

std::array<uint8_t, GenericDeviceSettings::kSize> GenericDeviceSettings::ToBytes() const {
  ByteWriter w;
  Write(w);
  std::array<uint8_t, kSize> out{};
  // Write emits exactly 128 + 128 + 4 + 1 + 256 = 517 bytes, as the static_assert below checks, so
  // the first kSize bytes of the writer are the whole image.
  std::memcpy(out.data(), w.data().data(), kSize);
  return out;
}

void GenericDeviceSettings::FromBytes(std::span<const uint8_t, kSize> bytes) {
  ByteReader r(bytes);
  // The span's type fixes its length at kSize, the amount Read asks for.
  Read(r);
}

static_assert(GenericDeviceSettings::kSize == 128 + 128 + 4 + 1 + 256);

// ---- ProcessingSettings ----

namespace {

// Offsets of the eight pieces in the 293-byte image, and the end.
constexpr size_t kPieceOffsets[ProcessingSettings::kPieceCount + 1] = {0, 1, 9, 37, 45, 46, 47, 48, 293};
// The pieces are 1, 8, 28, 8, 1, 1, 1 and 245 bytes long, one per field, with the seven axle
// factors sent as a single piece.
static_assert(kPieceOffsets[ProcessingSettings::kPieceCount] == ProcessingSettings::kSize);
static_assert(ProcessingSettings::kSize == 1 + 8 + 7 * 4 + 8 + 1 + 1 + 1 + 245);

constexpr double kDefaultDwell = 0.055;

// Moves all n bytes or reports that it fell short (end of file, an error, a full device).
bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    // A call interrupted by a signal is retried; a return of 0 counts as falling short, so the
    // loop cannot spin on a device that accepts nothing.
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

bool ReadAll(int fd, uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::read(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    // A return of 0 is end of file. Bytes read before a failure stay consumed from the file even
    // though the caller then treats the piece as short.
    if (k <= 0) return false;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return true;
}

}  // namespace

ProcessingSettings::ProcessingSettings() {
  Reset();
}

void ProcessingSettings::Reset() {
  PostedSpeed = 0;
  DwellA = kDefaultDwell;
  for (float& f : AxleFactors) f = kDefaultAxleFactor;
  DwellB = kDefaultDwell;
  DirectionalVolume = 0;
  ReservedFlag46 = 0;
  ReservedFlag47 = 0;
  std::memset(Reserved, 0, sizeof Reserved);
}

ProcessingSettings& ProcessingSettings::operator=(const ProcessingSettings& other) {
  if (this != &other) {
    PostedSpeed = other.PostedSpeed;
    DwellA = other.DwellA;
    std::memcpy(AxleFactors, other.AxleFactors, sizeof AxleFactors);
    DwellB = other.DwellB;
    DirectionalVolume = other.DirectionalVolume;
    ReservedFlag46 = other.ReservedFlag46;
    ReservedFlag47 = other.ReservedFlag47;
    std::memcpy(Reserved, other.Reserved, sizeof Reserved);
  }
  return *this;
}

bool ProcessingSettings::operator==(const ProcessingSettings& other) const {
  if (PostedSpeed != other.PostedSpeed || DwellA != other.DwellA || DwellB != other.DwellB) return false;
  // Floats are compared directly, so a NaN factor makes a record unequal even to itself.
  for (int i = 0; i < 7; ++i)
    if (AxleFactors[i] != other.AxleFactors[i]) return false;
  return DirectionalVolume == other.DirectionalVolume && ReservedFlag46 == other.ReservedFlag46 &&
         ReservedFlag47 == other.ReservedFlag47;
}

void ProcessingSettings::ConvertFromOld(std::span<const uint8_t, kOldBlockSize> oldBlock, uint8_t metric) {
  ByteReader r(oldBlock);
  // Old-block offsets are absolute: speed at 1, the two dwells at 3 and 11, the seven factors from
  // 135. Bytes in between are not taken.
  r.seek(1);
  const uint8_t speed = r.u8();
  if (metric == 1) {
    PostedSpeed = speed;
  } else {
    // Older files kept mph in a signed byte; a negative one must not wrap into a high km/h value.
    const double kmh = std::trunc(static_cast<int8_t>(speed) * 1.609344);
    // For example, a stored 60 gives trunc(96.56) = 96 km/h, and a stored 200 reads as -56 and
    // becomes 0.
    PostedSpeed = static_cast<uint8_t>(kmh < 0 ? 0 : (kmh > 255 ? 255 : kmh));
  }
  r.seek(3);
  DwellA = r.f64();
  DwellB = r.f64();
  r.seek(135);
  for (float& f : AxleFactors) {
    f = r.f32();
    if (!UsableAxleFactor(f)) f = kDefaultAxleFactor;
  }
}

bool ProcessingSettings::UsableAxleFactor(double factor) {
  // !(factor > 0.0) also rejects NaN, for which every comparison is false.
  if (!(factor > 0.0) || !std::isfinite(factor)) return false;
  // The value as the record stores it.
  if (factor > static_cast<double>(std::numeric_limits<float>::max())) return false;
  // Doubles beyond float range are refused before the cast, because converting them to float is
  // undefined. A value like 1e-40 passes the checks above but becomes a subnormal float, and is
  // refused here.
  return std::isnormal(static_cast<float>(factor));
}

void ProcessingSettings::ApplyFileReadRules() {
  for (float& f : AxleFactors)
    if (!UsableAxleFactor(f)) f = kDefaultAxleFactor;
  if (DwellB == 0.0) DwellB = DwellA;
}

double ProcessingSettings::DwellForSpeed(uint8_t speedKmh, uint32_t spacingCm) {
  if (speedKmh == 0) return 0.0;
  // 100000 cm per km over 3600 s per hour. For example, 60 km/h is 1666.67 cm/s, so a spacing of
  // 100 cm gives a dwell of 0.06 s.
  const double cmPerSecond = speedKmh * 100000.0 * (1.0 / 3600.0);
  return static_cast<double>(spacingCm) / cmPerSecond;
}

int32_t ProcessingSettings::MaxSpeedForDwell(double dwell, uint32_t spacingCm) {
  if (dwell == 0.0) return 0;
  const double cmPerSecond = static_cast<double>(spacingCm) / dwell;
  // Subtracting 0.5 before truncating keeps the result below the exact speed: dwell 0.06 s at 100
  // cm gives 60.0, then 59.5, then 59. A spacing of 0 gives trunc(-0.5), which is 0.
  const double kmh = std::trunc(cmPerSecond * 3600.0 * 0.00001 - 0.5);
  if (std::isnan(kmh)) return 0;
  // The clamps come before the cast because converting a double outside the int32 range is
  // undefined.
  if (kmh <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    return std::numeric_limits<int32_t>::min();
  if (kmh >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(kmh);
}

std::array<uint8_t, ProcessingSettings::kSize> ProcessingSettings::ToBytes() const {
  ByteWriter w;
  // Field order here is the file layout, and it must match FromBytes and kPieceOffsets.
  w.u8(PostedSpeed);
  w.f64(DwellA);
  for (float f : AxleFactors) w.f32(f);
  w.f64(DwellB);
  w.u8(DirectionalVolume);
  w.u8(ReservedFlag46);
  w.u8(ReservedFlag47);
  w.bytes(Reserved, sizeof Reserved);
  std::array<uint8_t, kSize> out{};
  std::memcpy(out.data(), w.data().data(), kSize);
  return out;
}

void ProcessingSettings::FromBytes(std::span<const uint8_t, kSize> bytes) {
  ByteReader r(bytes);
  PostedSpeed = r.u8();
  DwellA = r.f64();
  for (float& f : AxleFactors) f = r.f32();
  DwellB = r.f64();
  DirectionalVolume = r.u8();
  ReservedFlag46 = r.u8();
  ReservedFlag47 = r.u8();
  r.bytes(Reserved, sizeof Reserved);
}

int ProcessingSettings::WriteToFile(int fd) const {
  if (fd == -1) return -1;
  const auto image = ToBytes();
  for (int i = 0; i < kPieceCount; ++i) {
    const size_t n = kPieceOffsets[i + 1] - kPieceOffsets[i];
    // Each piece gets its own WriteAll call, so pieces written before a failing one stay in the
    // file.
    if (!WriteAll(fd, image.data() + kPieceOffsets[i], n)) return i + 1;
  }
  return 0;
}

int ProcessingSettings::ReadFromFile(int fd) {
  if (fd == -1) return -1;
  // Starts from the current values so that pieces never read keep them; FromBytes below still
  // takes every piece read before the failure.
  auto image = ToBytes();
  int result = 0;
  // Example: a file ending 40 bytes in fills pieces 1 to 3 (37 bytes). Piece 4 gets 3 of its 8
  // bytes, so the result is 4, and dwell B and every later field keep their values.
  for (int i = 0; i < kPieceCount && result == 0; ++i) {
    const size_t n = kPieceOffsets[i + 1] - kPieceOffsets[i];
    // 245 bytes is the largest piece, the reserved block.
    uint8_t piece[245];
    if (ReadAll(fd, piece, n))
      std::memcpy(image.data() + kPieceOffsets[i], piece, n);
    else
      result = i + 1;  // the short piece is not taken
  }
  FromBytes(image);
  return result;
}

int ProcessingSettings::Write(ByteWriter& out) const {
  const auto image = ToBytes();
  out.bytes(image.data(), image.size());
  // Writing into the memory writer has no failing case here, so the result is 0.
  return 0;
}

int ProcessingSettings::Read(ByteReader& in) {
  // As in ReadFromFile, pieces not read keep the current values, and a piece is taken only when
  // all its bytes remain.
  auto image = ToBytes();
  int result = 0;
  for (int i = 0; i < kPieceCount && result == 0; ++i) {
    const size_t n = kPieceOffsets[i + 1] - kPieceOffsets[i];
    if (in.remaining() >= n)
      in.bytes(image.data() + kPieceOffsets[i], n);
    else
      result = i + 1;
  }
  if (result != 0) in.skip(in.remaining() + 1);  // leaves the reader marked as run short
  FromBytes(image);
  return result;
}

}  // namespace lwb
