// "Clear Log": the archive name and a rename that never replaces an archive; the log's text for the
// panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ui/LogFile.h"
#include "ui/UiTestFixtures.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;

std::tm At(int y, int mo, int d, int h, int mi, int s) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return t;
}

TEST(LogFile, ArchiveNamesAndRenames) {
  testing::TempFolder dir;
  const std::string log = dir.File("lwb.log");
  const std::tm when = At(2017, 8, 22, 14, 30, 5);
  EXPECT_EQ(logfile::ArchiveName(log, when), dir.File("lwb_20170822_143005.log"));
  EXPECT_EQ(logfile::ArchiveName("/x/lwb", At(2024, 1, 2, 3, 4, 5)), "/x/lwb_20240102_030405.log");

  EXPECT_EQ(logfile::ArchiveLog(log, when), logfile::kNoLog);
  std::ofstream(log) << "first";
  EXPECT_EQ(logfile::ArchiveLog(log, when), logfile::kArchived);
  EXPECT_FALSE(fs::exists(log));
  EXPECT_EQ(testing::FileBytes(dir.File("lwb_20170822_143005.log")), "first");

  // A second clear within the same second: the archive is kept, the log too.
  std::ofstream(log) << "second";
  EXPECT_EQ(logfile::ArchiveLog(log, when), logfile::kArchiveFailed);
  EXPECT_EQ(testing::FileBytes(dir.File("lwb_20170822_143005.log")), "first");
  EXPECT_EQ(testing::FileBytes(log), "second");
}

TEST(LogFile, TextForThePanel) {
  EXPECT_EQ(logfile::LogBytesToText("[01/02/2024] Caf\xE9\r\nnext\r\n"), "[01/02/2024] Caf\xC3\xA9\nnext\n");
  testing::TempFolder dir;
  EXPECT_EQ(logfile::ReadLogText(dir.File("none.log")), "");
}

}  // namespace
}  // namespace lwb
