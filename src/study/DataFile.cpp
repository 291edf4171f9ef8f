// Saving and loading a study: the ".lwb" data file, the older ".lwk" single-study file and the other
// maker's ".ec0" to ".ec9" files. The file kind is chosen by the lower-cased extension, never by the
// contents. A file is read whole and parsed from memory, so every section is bounds-checked and a file
// that ends early fails cleanly; a save goes to a temporary file that replaces the old one only when it
// was written completely.
#include "study/DataFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "platform/BinaryIO.h"
#include "platform/Version.h"
#include "study/ClassificationSchemeList.h"
#include "study/DataFileSections.h"
#include "study/DeviceData.h"
#include "study/KmxHelperFunctions.h"

namespace lwb {

namespace datafile {

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FileExtension(const std::string& path) {
  const std::string name = FileNameOf(path);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : LowerCaseText(name.substr(dot));
}

bool IsOtherMakersFile(const std::string& path) {
  const std::string ext = FileExtension(path);
  return ext.size() == 4 && ext.compare(0, 3, ".ec") == 0 && ext[3] >= '0' && ext[3] <= '9';
}

std::string LoadFailureDetail(int result) {
  switch (result) {
    case kNotADataFile:
      return "The file is not a Larkspur Workbook data file.";
    case kFileTooLarge:
      return "The file is larger than any study can be.";
    case kNotAFile:
      return "It is not a file that can be read (a folder, a pipe or a device).";
    case kMemoryDoesNotFit:
      return "The study in it is damaged, or there is not enough memory to hold it.";
    case kFileDamaged:
      return "The file is damaged: it ends early or its parts do not fit together.";
    default:
      return {};
  }
}

}  // namespace datafile

namespace {

using namespace datafile;
using platform::ByteReader;
using platform::ByteWriter;

// Offsets in the old setup block (419 bytes) of versions 1 to 3 and of converted single-study files.
constexpr size_t kOldByte0 = 0;
constexpr size_t kOldPostedSpeed = 1;
constexpr size_t kOldSchemeCode = 2;
constexpr size_t kOldDwellA = 3;
constexpr size_t kOldDwellB = 11;
constexpr size_t kOldTexts = 19;  // three 32-byte texts
constexpr size_t kOldHoseSwap = 115;
constexpr size_t kOldInt119 = 119;
constexpr size_t kOldInt123 = 123;
constexpr size_t kOldSetupFlags = 127;
constexpr size_t kOldHoseSpacing = 131;
constexpr size_t kOldAxleFactors = 135;
constexpr size_t kOldFirstUnread = 163;
// Version 1 kept the setup only up to the metric flag and the old block only up to the hose spacing.
constexpr size_t kV1SettingsSize = GenericDeviceSettings::kMetricEnd;
constexpr size_t kV1OldSetupSize = kOldAxleFactors;

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}
uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

void SetDefaultAxleFactors(uint8_t* oldSetup) {
  uint32_t two;
  const float f = 2.0f;
  std::memcpy(&two, &f, 4);
  for (int d = 0; d < 7; ++d) PutU32(oldSetup + kOldAxleFactors + 4 * d, two);
}

// Copies at most `max` characters of a NUL-terminated text inside a field of `width` bytes.
void CopyText(char* dst, size_t dstSize, const uint8_t* src, size_t width, size_t max) {
  std::memset(dst, 0, dstSize);
  const size_t limit = std::min({width, max, dstSize - 1});
  for (size_t i = 0; i < limit && src[i] != 0; ++i) dst[i] = static_cast<char>(src[i]);
}

// A fixed text field as stored: the text up to its first NUL, then NULs; the last byte always NUL.
void WriteTextField(ByteWriter& w, const char* text, size_t textSize, size_t width) {
  std::vector<uint8_t> field(width, 0);
  const size_t limit = std::min(textSize, width - 1);
  for (size_t i = 0; i < limit && text[i] != 0; ++i) field[i] = static_cast<uint8_t>(text[i]);
  w.bytes(field.data(), field.size());
}

// A data file opened for reading: regular files only, opened without waiting (a named pipe with no
// writer is refused at once), with its size known before anything is read.
class OpenedFile {
 public:
  explicit OpenedFile(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
      result_ = kCannotOpen;
      return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
      result_ = kCannotOpen;
    } else if (!S_ISREG(st.st_mode)) {
      result_ = kNotAFile;
    } else {
      size_ = static_cast<uint64_t>(st.st_size);
      result_ = kOk;
    }
  }
  ~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  int Result() const { return result_; }
  uint64_t Size() const { return size_; }
  // Reads exactly n bytes at the current position; false when the file ends first or fails.
  bool Read(uint8_t* dst, size_t n) {
    while (n > 0) {
      const ssize_t got = ::read(fd_, dst, n);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      dst += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  int fd_ = -1;
  int result_ = kCannotOpen;
  uint64_t size_ = 0;
};

// Flash geometry of an older single-study file by its memory size code.
void FlashGeometry(uint8_t sizeCode, uint16_t& pageSize, uint16_t& pageCount) {
  switch (sizeCode) {
    case 4:
      pageSize = 528;
      pageCount = 4096;
      break;
    case 8:
      pageSize = 528;
      pageCount = 8192;
      break;
    case 16:
      pageSize = 1056;
      pageCount = 8192;
      break;
    default:
      pageSize = 264;
      pageCount = 2048;
      break;  // 1 and anything unknown
  }
}

DEVICE_DATE_DATA UnitDate(const uint8_t* fiveBytes, uint8_t twoDigitYear) {
  DEVICE_DATE_DATA d;
  d.Second = fiveBytes[0];
  d.Minute = fiveBytes[1];
  d.Hour = fiveBytes[2];
  d.Day = fiveBytes[3];
  d.Month = fiveBytes[4];
  d.Year = static_cast<uint16_t>(twoDigitYear + 2000);
  return d;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Saving

namespace datafile {

void WriteFileHead(ByteWriter& w, uint32_t fileVersion, const std::array<int32_t, 4>& programVersion,
                   uint32_t flags, const DEVICE_HEADER_DATA& header) {
  w.bytes(kMagic, kMagicSize);
  w.u32(fileVersion);
  w.u32(1);  // reserved word
  WriteTextField(w, kProgramName, sizeof kProgramName, kProgramNameSize);
  for (const int32_t part : programVersion) w.i32(part);
  w.u64(KMDateTime::Now().GetValue());
  w.u32(flags);
  header.Write(w);
}

void WriteFileTail(ByteWriter& w, DeviceData& study) {
  study.Status.Write(w);
  study.Status.StudyStart.Write(w);
  if (study.LoadedScheme) {
    WriteTextField(w, study.UsedSchemeName, sizeof study.UsedSchemeName, sizeof study.UsedSchemeName);
    ClassificationScheme::WriteToHandle(*study.LoadedScheme, w);
  }
  const uint32_t length =
      study.RawMemory && study.RawMemoryLength > 0 ? static_cast<uint32_t>(study.RawMemoryLength) : 0;
  w.u32(length);
  if (length > 0) w.bytes(study.RawMemory.get(), length);
}

uint32_t SectionFlags(const DeviceData& study) {
  uint32_t flags = kFlagMemory | kFlagSettings;
  if (study.LoadedScheme) flags |= kFlagScheme;
  return flags;
}

}  // namespace datafile

int DeviceData::SaveToFile(const std::string& path) {
  if (FileExtension(path) != ".lwb") return kWrongExtension;

  ByteWriter w;
  WriteFileHead(w, kVersion,
                {static_cast<int32_t>(version::kMajor), static_cast<int32_t>(version::kMinor),
                 static_cast<int32_t>(version::kRelease), static_cast<int32_t>(version::kBuild)},
                SectionFlags(*this), Header);
  Settings.Write(w);
  if (Processing.Write(w) != 0) return kProcessingSettingsFailed;
  if (Layout.WriteToHandle(w) != 0) return kLayoutFailed;
  WriteFileTail(w, *this);

  // The old file stays in place unless the new one was written completely.
  if (!platform::WriteFileAtomically(path, w.data())) return kWriteFailed;

  Modified = 0;
  Title = FileNameOf(path);
  Path = path;
  return kOk;
}

// ---------------------------------------------------------------------------------------------------
// Loading

namespace {

// What one parse of a file gives; the study is filled as the parse goes.
// The parse works on the file's first part (`bytes`: all of it, or at least everything before the
// memory section that a file of the format can hold); the memory section, which may be most of the
// file, is read from the file straight into the study once its length word, checked against the
// file's size, justifies the memory.
class StudyFileReader {
 public:
  StudyFileReader(DeviceData& study, std::span<const uint8_t> bytes, OpenedFile& file,
                  const ClassificationSchemeList* schemes)
      : s_(study), bytes_(bytes), file_(file), schemes_(schemes) {}

  int ReadLwb();
  int ReadLwk();

 private:
  int ReadMemory(ByteReader& r, uint32_t length);
  // Whether the sections read so far fill the file exactly.
  bool AtEndOfFile(const ByteReader& r) const { return r.ok() && r.position() + readPastBytes_ == file_.Size(); }

  DeviceData& s_;
  std::span<const uint8_t> bytes_;
  OpenedFile& file_;
  const ClassificationSchemeList* schemes_;
  uint64_t readPastBytes_ = 0;  // memory read from the file beyond `bytes_`
};

int StudyFileReader::ReadMemory(ByteReader& r, uint32_t length) {
  if (!r.ok()) return kFileDamaged;
  if (length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ||
      length > file_.Size() - r.position())
    return kMemoryDoesNotFit;
  s_.FreeRawMemory();
  if (length == 0) return kOk;
  uint8_t* memory = s_.AllocateRawMemory(static_cast<int32_t>(length));
  if (!memory) return kMemoryDoesNotFit;
  const size_t inBytes = std::min<size_t>(length, r.remaining());
  r.bytes(memory, inBytes);
  if (inBytes < length) {
    // The rest lies in the file after the part read first (which ends exactly here).
    if (!file_.Read(memory + inBytes, length - inBytes)) return kFileDamaged;
    readPastBytes_ = length - inBytes;
  }
  return r.ok() ? kOk : kFileDamaged;
}

int StudyFileReader::ReadLwb() {
  ByteReader r(bytes_);
  if (bytes_.size() < kMagicSize || std::memcmp(bytes_.data(), kMagic, kMagicSize) != 0)
    r.seek(0);
  else
    r.skip(kMagicSize);

  const bool magic = r.position() == kMagicSize;
  const uint32_t version = r.u32();
  r.skip(4 + kProgramNameSize + 16 + 8);  // reserved word, program name and version, save time
  // Without the magic only the first four bytes tell a file of the oldest versions: anything else
  // there is no data file, not one of a later program.
  if (!magic && (version == 0 || version > kVersion)) return kNotADataFile;
  if (!r.ok()) return kFileDamaged;
  if (version > kVersion) return kNewerVersion;

  const uint32_t flags = r.u32();
  s_.Header.Read(r);
  if (!r.ok()) return kFileDamaged;
  if (s_.Header.ModelNumber == 3) s_.Header.DeviceFamily = 5;

  if (flags & kFlagSettings) {
    if (version == 1) {
      std::array<uint8_t, GenericDeviceSettings::kSize> settings{};
      r.bytes(settings.data(), kV1SettingsSize);
      std::memset(s_.OldSetup, 0, sizeof s_.OldSetup);
      r.bytes(s_.OldSetup, kV1OldSetupSize);
      if (!r.ok()) return kFileDamaged;
      s_.Settings.FromBytes(settings);
      SetDefaultAxleFactors(s_.OldSetup);
    } else {
      if (!s_.Settings.Read(r)) return kFileDamaged;
      if (version < kVersion) {
        r.bytes(s_.OldSetup, sizeof s_.OldSetup);
        if (!r.ok()) return kFileDamaged;
      }
    }
    if (version < kVersion) {
      const std::span<const uint8_t, ProcessingSettings::kOldBlockSize> old(s_.OldSetup, sizeof s_.OldSetup);
      s_.Layout.SetFromOldSetup(old, s_.Settings.Metric);
      s_.Processing.ConvertFromOld(old, s_.Settings.Metric);
    } else {
      if (s_.Processing.Read(r) != 0) return kProcessingSettingsFailed;
      if (s_.Layout.ReadFromHandle(r) != 0) return kLayoutFailed;
    }
    s_.Processing.ApplyFileReadRules();
  }

  s_.Status.Read(r);
  if (version < kVersion) s_.Status.ChannelCount = 2;
  s_.Status.StudyStart.Read(r);
  if (!r.ok()) return kFileDamaged;

  if (flags & kFlagScheme) {
    r.bytes(s_.FileSchemeName, sizeof s_.FileSchemeName);
    s_.FileSchemeName[sizeof s_.FileSchemeName - 1] = 0;
    const int schemeResult = s_.FileScheme.ReadFromHandle(r);
    if (!r.ok()) return kFileDamaged;
    if (schemeResult == 0) {
      s_.SetScheme(&s_.FileScheme, s_.FileSchemeName);
    } else {
      // A scheme that cannot be read is not installed half-read: the study has no scheme.
      s_.FileScheme.FreeParts();
      std::memset(s_.FileSchemeName, 0, sizeof s_.FileSchemeName);
    }
  }

  if (flags & kFlagMemory) {
    const uint32_t length = r.u32();
    if (!r.ok()) return kFileDamaged;
    const int memoryResult = ReadMemory(r, length);
    if (memoryResult != kOk) return memoryResult;
  }
  // Nothing follows the last section. Bytes left over mean the sections did not line up (a scheme
  // body cut inside its rule tree, for one), so the file is damaged.
  return AtEndOfFile(r) ? kOk : kFileDamaged;
}

int StudyFileReader::ReadLwk() {
  if (bytes_.size() < kLwkHeaderSize + kLwkSetupSize) return kFileDamaged;
  const uint8_t* h = bytes_.data();
  const uint8_t* rec = h + kLwkHeaderSize;

  char text[34];
  CopyText(text, sizeof text, h + 0, 17, 17);
  s_.SetModelFromId(text);
  CopyText(text, sizeof text, h + 17, 8, 8);
  s_.SetFirmwareVersion(text);
  s_.Header.FirmwareLetter = 2;
  uint8_t sizeCode = h[86];
  if (s_.Header.FirmwareVersion == 200000) sizeCode = 8;

  CopyText(s_.Header.SerialNumber, sizeof s_.Header.SerialNumber, h + 25, 11, 10);
  CopyText(s_.Header.UnitId, sizeof s_.Header.UnitId, h + 36, 33, 32);

  // A timestamp-less recording of that model holds nothing this program can show.
  if (s_.Header.ModelNumber == 4 && h[90] != 4 && h[90] != 10) return kNoTimestamps;

  GenericDeviceSettings& settings = s_.Settings;
  settings.Clear();
  CopyText(settings.Location, sizeof settings.Location, rec + 0, 128, 127);
  CopyText(settings.Comments, sizeof settings.Comments, rec + 224, 128, 127);
  settings.FurtherStudies = GetU32(rec + 352);
  settings.Metric = rec[375];

  uint8_t* old = s_.OldSetup;
  std::memset(old, 0, sizeof s_.OldSetup);
  SetDefaultAxleFactors(old);
  for (int t = 0; t < 3; ++t) {
    char name[32];
    CopyText(name, sizeof name, rec + 128 + 32 * t, 32, 31);
    std::memcpy(old + kOldTexts + 32 * t, name, sizeof name);
  }
  std::memcpy(old + kOldHoseSwap, rec + 392, 4);
  std::memcpy(old + kOldInt119, rec + 396, 4);
  std::memcpy(old + kOldInt123, rec + 400, 4);
  old[kOldByte0] = rec[371];
  old[kOldPostedSpeed] = rec[373];
  old[kOldSchemeCode] = rec[374];
  std::memcpy(old + kOldDwellA, rec + 376, 8);
  std::memcpy(old + kOldDwellB, rec + 384, 8);
  std::memcpy(old + kOldSetupFlags, rec + 404, 4);
  std::memcpy(old + kOldHoseSpacing, rec + 408, 4);
  static_assert(kOldFirstUnread == kOldAxleFactors + 28);

  const std::span<const uint8_t, ProcessingSettings::kOldBlockSize> oldBlock(old, sizeof s_.OldSetup);
  s_.Processing.ConvertFromOld(oldBlock, settings.Metric);
  s_.Processing.ApplyFileReadRules();
  s_.Layout.SetFromOldSetup(oldBlock, settings.Metric);

  DEVICE_STATUS_DATA& st = s_.Status;
  st = DEVICE_STATUS_DATA{};
  st.MemoryType = DEVICE_STATUS_DATA::kMemoryFlash;
  FlashGeometry(sizeCode, st.FlashPageSize, st.FlashPageCount);
  st.FlashPagesUsed = GetU16(h + 82);
  st.FlashPartialBytes = GetU16(h + 84);
  st.ClockValid = 1;
  st.ClockFirstByte = h[69];
  st.Clock = UnitDate(h + 70, h[75]);
  st.StudyStartValid = 1;
  st.StudyStart = UnitDate(h + 76, h[81]);
  std::memcpy(st.Trailer, h + 87, sizeof st.Trailer);

  const uint64_t length = static_cast<uint64_t>(st.FlashPagesUsed) * st.FlashPageSize +
                          static_cast<uint64_t>(st.FlashPartialBytes);
  ByteReader r(bytes_);
  r.seek(kLwkHeaderSize + kLwkSetupSize);
  if (length > std::numeric_limits<uint32_t>::max()) return kMemoryDoesNotFit;
  const int memoryResult = ReadMemory(r, static_cast<uint32_t>(length));
  if (memoryResult != kOk) return memoryResult;

  static const char* const kOldSchemeNames[] = {"FHWA", "AustRoads", "Swedish"};
  const uint8_t code = old[kOldSchemeCode];
  std::memset(s_.FileSchemeName, 0, sizeof s_.FileSchemeName);
  if (code <= 2) {
    std::strcpy(s_.FileSchemeName, kOldSchemeNames[code]);
    const int index = schemes_ ? schemes_->FindByName(s_.FileSchemeName) : -1;
    const ClassificationSchemeExtended* entry = index >= 0 ? schemes_->GetItem(index) : nullptr;
    if (entry) {
      s_.FileScheme.Assign(entry->Scheme);
      s_.SetScheme(&s_.FileScheme, s_.FileSchemeName);
    }
  }
  return settings.FurtherStudies != 0 ? kLoadedFirstOfSeveral : kOk;
}

}  // namespace

int DeviceData::LoadFromFile(const std::string& path, const ClassificationSchemeList* schemes) {
  const std::string ext = FileExtension(path);
  const bool isLwb = ext == ".lwb";
  const bool isLwk = ext == ".lwk";

  OpenedFile file(path);
  if (file.Result() != kOk) return file.Result();
  if (!isLwb && !isLwk && !IsOtherMakersFile(path)) return kWrongExtension;
  if ((isLwb && file.Size() > kMaxLwbFileSize) || (isLwk && file.Size() > kMaxLwkFileSize)) return kFileTooLarge;

  // Nothing of a study loaded before may survive into this one, not even the parts Clear keeps.
  ++DataGeneration;
  Layout.Reset();
  std::memset(OldSetup, 0, sizeof OldSetup);
  auto forgetAll = [this] {
    Clear();
    Layout.Reset();
    std::memset(OldSetup, 0, sizeof OldSetup);
  };

  int result = kOtherMakersFile;
  if (isLwb || isLwk) {
    try {
      // First everything that can lie before the memory section; the memory follows as its length
      // word justifies.
      const uint64_t firstPart =
          std::min<uint64_t>(file.Size(), isLwb ? kHeadSize + (64u << 10) + kMaxSchemeSection
                                                : kLwkHeaderSize + kLwkSetupSize);
      std::vector<uint8_t> bytes(static_cast<size_t>(firstPart));
      if (!file.Read(bytes.data(), bytes.size())) {
        result = kFileDamaged;
      } else {
        StudyFileReader reader(*this, bytes, file, schemes);
        result = isLwb ? reader.ReadLwb() : reader.ReadLwk();
      }
    } catch (const SchemeVersionError&) {
      // The study's scheme was written by a later program: so was the file.
      result = kNewerVersion;
    } catch (const std::bad_alloc&) {
      result = kMemoryDoesNotFit;
    }
  }
  if (result != kOk && result != kLoadedFirstOfSeveral && result != kOtherMakersFile) {
    // A failed load never leaves a partial study behind (the unit's identity of a timestamp-less
    // single-study file excepted, which the caller may show).
    if (result != kNoTimestamps) forgetAll();
    return result;
  }
  Modified = 0;
  Title = FileNameOf(path);
  Path = path;
  return result;
}

}  // namespace lwb
