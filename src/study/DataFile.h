// The study data file: ".lwb" (written as version 4; versions 1 to 4 and files without the magic are
// read), the older single-study ".lwk" files, and the other maker's ".ec0" to ".ec9" files, which are
// recognised by their extension and not read. DeviceData::SaveToFile and DeviceData::LoadFromFile
// implement it; this header holds their result codes and the file's fixed numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lwb::datafile {

inline constexpr char kMagic[] = "LarkspurWorkbook.Data";
inline constexpr size_t kMagicSize = sizeof(kMagic) - 1;
static_assert(kMagicSize == 21);
inline constexpr uint32_t kVersion = 4;
inline constexpr char kProgramName[] = "Larkspur Workbook";
inline constexpr size_t kProgramNameSize = 50;
// Head: magic, version, reserved word, program name, program version (4 x int32), save time, flags,
// then the 60-byte device header.
inline constexpr size_t kHeadSize = kMagicSize + 4 + 4 + kProgramNameSize + 16 + 8 + 4 + 60;
static_assert(kHeadSize == 167);

// Section flags.
inline constexpr uint32_t kFlagMemory = 0x01;
inline constexpr uint32_t kFlagSettings = 0x02;
inline constexpr uint32_t kFlagScheme = 0x10;

// The older single-study file: a 94-byte header and a 412-byte setup record before the memory.
inline constexpr size_t kLwkHeaderSize = 94;
inline constexpr size_t kLwkSetupSize = 412;

// Results of SaveToFile and LoadFromFile.
inline constexpr int kOk = 0;
inline constexpr int kLoadedFirstOfSeveral = 1;  // an older single-study file holding more studies
inline constexpr int kOtherMakersFile = 2;       // recognised, nothing read
inline constexpr int kCannotOpen = -1;           // load: cannot be opened
inline constexpr int kWriteFailed = -2;          // save: not written; an existing file is kept unchanged
inline constexpr int kWrongExtension = 4;
inline constexpr int kNewerVersion = 10;
inline constexpr int kNoTimestamps = 50;  // older single-study file of a unit that stored no timestamps
inline constexpr int kProcessingSettingsFailed = 101;
inline constexpr int kLayoutFailed = 102;
inline constexpr int kFileDamaged = 103;       // load: the file ends inside a section, or its sections do not
                                               // fill it exactly
inline constexpr int kMemoryDoesNotFit = 104;  // load: the memory length exceeds the file or 2^31 - 1, or
                                               // the memory for it cannot be had
inline constexpr int kNotADataFile = 105;      // load: neither the magic nor a version this program knows
inline constexpr int kFileTooLarge = 106;      // load: larger than the largest study the format holds
inline constexpr int kNotAFile = 107;          // load: a folder, pipe or device, refused without reading

// The largest files the formats can hold: a ".lwb" holds at most 2^31 - 1 bytes of memory after a
// scheme of at most kMaxSchemeSection bytes; a ".lwk" at most 65535 pages of 1056 bytes and a partial
// page. Anything larger is refused before it is read.
inline constexpr uint64_t kMaxSchemeSection = 16ull << 20;
inline constexpr uint64_t kMaxLwbFileSize = 0x7FFFFFFFull + kMaxSchemeSection + (64u << 10);
inline constexpr uint64_t kMaxLwkFileSize = kLwkHeaderSize + kLwkSetupSize + 65535ull * 1056 + 65535;

// A short explanation of a load result for the user; empty for the results that need none.
std::string LoadFailureDetail(int result);

// The extension of a path's file name from its last "." on, lower-cased; empty without one.
std::string FileExtension(const std::string& path);
// The file name of a path, without its folder.
std::string FileNameOf(const std::string& path);
// Whether the path names another maker's data file (".ec0" to ".ec9", any letter case), which is
// recognised and loads as an empty study.
bool IsOtherMakersFile(const std::string& path);

}  // namespace lwb::datafile
