/*
 * Archives the unit-command log with a rename that never overwrites an existing file. It also
 * converts the log's raw Windows-1252 bytes into the UTF-8, LF-only text the log panel shows.
 */
#include "ui/LogFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/Text.h"

namespace lwb::logfile {

namespace fs = std::filesystem;

std::string ArchiveName(const std::string& logPath, const std::tm& when) {
  char stamp[64];
  // tm counts years from 1900 and months from 0, hence the +1900 and +1. The stamp has the form
  // _YYYYMMDD_HHMMSS.log.
  std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d_%02d%02d%02d.log", when.tm_year + 1900, when.tm_mon + 1,
                when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  fs::path p(logPath);
  // The log's extension is dropped, and the stamp takes its place in the same folder.
  p.replace_extension();
  return p.string() + stamp;
}

ArchiveResult ArchiveLog(const std::string& logPath, const std::tm& when) {
  struct stat st {};
  // Any stat failure, not only a missing file, counts as no log.
  if (::stat(logPath.c_str(), &st) != 0) return kNoLog;
  const std::string archive = ArchiveName(logPath, when);
  if (::renameat2(AT_FDCWD, logPath.c_str(), AT_FDCWD, archive.c_str(), RENAME_NOREPLACE) == 0) return kArchived;
  // EINVAL or ENOSYS means the file system or kernel lacks the no-replace rename. Any other error,
  // EEXIST included, gives up.
  if (errno != EINVAL && errno != ENOSYS) return kArchiveFailed;
  // A file system without an exclusive rename: a hard link fails on an existing name just the same.
  if (::link(logPath.c_str(), archive.c_str()) != 0) return kArchiveFailed;
  if (::unlink(logPath.c_str()) != 0) {
    ::unlink(archive.c_str());
    return kArchiveFailed;
  }
  return kArchived;
}

std::string LogBytesToText(const std::string& bytes) {
  // Every byte's UTF-8 form, made once.
  static const std::array<std::string, 256> kUtf8 = [] {
    std::array<std::string, 256> table;
    for (int b = 0; b < 256; ++b) table[b] = platform::Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
    return table;
  }();
  std::string text;
  text.reserve(bytes.size() + bytes.size() / 16);
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (p < end) {
    // A run of plain ASCII goes over whole.
    const char* run = p;
    while (run < end && static_cast<unsigned char>(*run) < 0x80 && *run != '\r') ++run;
    text.append(p, static_cast<size_t>(run - p));
    if (run == end) break;
    const auto b = static_cast<unsigned char>(*run);
    if (b >= 0x80) text += kUtf8[b];
    p = run + 1;
  }
  return text;
}

std::string ReadLogText(const std::string& logPath) {
  std::ifstream in(logPath, std::ios::binary | std::ios::ate);
  if (!in) return {};
  const std::streamoff size = in.tellg();
  if (size <= 0) return {};
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  in.read(bytes.data(), size);
  // gcount shrinks the buffer when the file got shorter between tellg and read.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return LogBytesToText(bytes);
}

}  // namespace lwb::logfile
