// The unit-command log as the log panel shows it, and "Clear Log": the log file is renamed to an
// archive named after the moment ("lwb.log" -> "lwb_20170822_143005.log" in the same folder), and the
// communication thread starts a new one with its next line. An existing archive is never replaced.
#pragma once

#include <ctime>
#include <string>

namespace lwb::logfile {

// The archive name for the log at `logPath` at that moment.
std::string ArchiveName(const std::string& logPath, const std::tm& when);

enum ArchiveResult : int {
  kArchived = 0,
  kNoLog = 1,          // there is no log file
  kArchiveFailed = -1  // not renamed: the archive name is taken, or the rename failed
};
// Renames the log to its archive name, never over an existing file.
ArchiveResult ArchiveLog(const std::string& logPath, const std::tm& when);

// The log's bytes (Windows-1252, CR LF) as the text the panel shows (UTF-8, LF). An empty text for a
// missing file.
std::string ReadLogText(const std::string& logPath);
std::string LogBytesToText(const std::string& bytes);

}  // namespace lwb::logfile
