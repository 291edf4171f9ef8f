#include "ui/LogFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Text.h"

namespace lwb::logfile {

namespace fs = std::filesystem;

std::string ArchiveName(const std::string& logPath, const std::tm& when) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d_%02d%02d%02d.log", when.tm_year + 1900, when.tm_mon + 1,
                when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
  fs::path p(logPath);
  p.replace_extension();
  return p.string() + stamp;
}

ArchiveResult ArchiveLog(const std::string& logPath, const std::tm& when) {
  struct stat st {};
  if (::stat(logPath.c_str(), &st) != 0) return kNoLog;
  const std::string archive = ArchiveName(logPath, when);
  if (::renameat2(AT_FDCWD, logPath.c_str(), AT_FDCWD, archive.c_str(), RENAME_NOREPLACE) == 0) return kArchived;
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
  std::string text;
  text.reserve(bytes.size());
  for (char c : bytes)
    if (c != '\r') text.push_back(c);
  return platform::Cp1252ToUtf8(text);
}

std::string ReadLogText(const std::string& logPath) {
  std::ifstream in(logPath, std::ios::binary);
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LogBytesToText(bytes);
}

}  // namespace lwb::logfile
