// The change log as the help panel shows it: headings, entry colours, continuation lines, the "since"
// view and the closing line.
#include <gtest/gtest.h>

#include <fstream>

#include "ui/ChangeLog.h"
#include "ui/UiTestFixtures.h"

namespace lwb {
namespace {

using changelog::BuildView;
using changelog::Paragraph;

// Only lines from the first "Version" heading on are used, so the "+" line above it never becomes
// an entry. An entry starts at a marker character: "+", "!", "$" or "*". A line with no marker
// continues the entry before it, and the two are joined by one space with the outer blanks
// trimmed. The empty line ends nothing: "! Mind this" opens its own entry anyway.
const std::vector<std::string> kLog = {
    "Our change log", "+ not an entry: before the first version",
    "Version 2.0 (12 May 2025)", "+ New report", "    and a second line  ", "", "! Mind this",
    "Version 1.5", "$ Fixed a crash", "continues here", "Version 1.0", "* First"};

// Flattens a view to its paragraph texts, so a whole layout can be compared in one expectation.
std::vector<std::string> Texts(const changelog::View& v) {
  std::vector<std::string> out;
  for (const Paragraph& p : v.Text) out.push_back(p.Text);
  return out;
}

TEST(ChangeLog, CompleteLogHasVersionHeadingsAndColouredEntries) {
  const changelog::View v = BuildView(kLog, "", "https://site.example");
  EXPECT_EQ(v.Caption, "Larkspur Workbook - Change Log");
  EXPECT_EQ(v.Title, "Complete Change Log");
  // The newest version is not offered, because "since 2.0" would hold no entries. The list is "All
  // versions" followed by each older heading, newest first.
  EXPECT_EQ(v.Versions, (std::vector<std::string>{"All versions", "1.5", "1.0"}));
  EXPECT_EQ(v.SelectedVersion, 0);
  // Each heading and each entry is followed by one empty paragraph, and a further empty paragraph
  // separates versions. With the complete log there is no closing line, so the last paragraph is
  // the empty one after "First".
  const std::vector<std::string> expected = {
      "Changes in version 2.0", "", "New report and a second line", "", "Mind this", "",
      "",                       "Changes in version 1.5", "", "Fixed a crash continues here", "",
      "",                       "Changes in version 1.0", "", "First", ""};
  EXPECT_EQ(Texts(v), expected);
  // Indices follow the layout above: 0 is the 2.0 heading, 2 the "+" entry, 4 the "!" entry, 9 the
  // "$" entry and 14 the "*" entry. Only the heading is bold.
  EXPECT_TRUE(v.Text[0].Bold);
  EXPECT_EQ(v.Text[2].Rgb, 0x800080u);
  EXPECT_FALSE(v.Text[2].Bold);
  EXPECT_EQ(v.Text[4].Rgb, 0xFF0000u);
  EXPECT_EQ(v.Text[9].Rgb, 0xFF00FFu);
  EXPECT_EQ(v.Text[14].Rgb, 0x000000u);
}

TEST(ChangeLog, SinceViews) {
  // The second version selected shows only the newest version's entries.
  changelog::View v = BuildView(kLog, "1.5", "https://site.example");
  EXPECT_EQ(v.Caption, "Larkspur Workbook - What's New");
  EXPECT_EQ(v.Title, "Changes since version 1.5");
  EXPECT_EQ(v.SelectedVersion, 1);
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"Changes since version 1.5", "", "New report and a second line",
                                                "", "Mind this", ""}));
  // "All versions" is the complete log.
  EXPECT_EQ(Texts(BuildView(kLog, "All versions", "x")), Texts(BuildView(kLog, "", "x")));
  // A version the log does not name: every entry, then the closing line.
  v = BuildView(kLog, "0.9", "https://site.example");
  EXPECT_EQ(v.SelectedVersion, 0);
  // A version the log does not name yields one "since" heading and all four entries, not the
  // per-version headings. That is 2 + 8 + 2 = 12 paragraphs, and the closing line carries the
  // address passed in.
  EXPECT_EQ(v.Text.size(), 2u + 4u * 2u + 2u);  // heading, four entries, closing line
  EXPECT_NE(v.Text.back().Text.find("https://site.example"), std::string::npos);
}

TEST(ChangeLog, MissingOrEmptyLog) {
  changelog::View v = BuildView(std::nullopt, "", "https://site.example");
  EXPECT_EQ(v.Title, "Change Log Error");
  EXPECT_FALSE(v.ShowVersions);
  ASSERT_EQ(v.Text.size(), 3u);
  EXPECT_EQ(v.Text[0].Text, "Error - No change log available.");
  EXPECT_NE(v.Text[2].Text.find("https://site.example"), std::string::npos);

  // A log with headings but no entries still ends in the closing line that points to the web site.
  v = BuildView(std::vector<std::string>{"Version 1.0", "", "Version 0.9"}, "", "w");
  EXPECT_NE(v.Text.back().Text.find("web site"), std::string::npos);
}

TEST(ChangeLog, VersionHeaders) {
  // The heading word is matched case-sensitively. A bare "Version" gives an empty but present
  // result, while a lower-case "version" gives none.
  EXPECT_EQ(changelog::VersionOfLine("Version 2.0 (12 May)"), "2.0");
  EXPECT_EQ(changelog::VersionOfLine("Version"), "");
  EXPECT_EQ(changelog::VersionOfLine("Versions 3"), "3");
  EXPECT_FALSE(changelog::VersionOfLine("version 2.0"));
}

TEST(ChangeLog, ShippedLogUsesTheMarkers) {
  const auto lines = changelog::ReadLines(std::string(LWB_TEST_SOURCE_DIR) + "/data/change_log.txt");
  ASSERT_TRUE(lines);
  const changelog::View v = BuildView(*lines, "", "w");
  ASSERT_GE(v.Text.size(), 4u);
  // rfind(..., 0) is a starts-with test: the shipped log must open with a per-version heading.
  EXPECT_EQ(v.Text[0].Text.rfind("Changes in version ", 0), 0u);
  EXPECT_EQ(v.Text.back().Text, "");  // entries, and no closing line
}

TEST(ChangeLog, ReadsWindows1252AndCrLf) {
  testing::TempFolder dir;
  // The file is written in binary mode, so the CR and the single non-ASCII byte reach ReadLines
  // unchanged. The reader must drop the CR and turn that byte into a two-byte UTF-8 sequence. A
  // missing file gives an empty optional.
  std::ofstream(dir.File("log.txt"), std::ios::binary) << "Version 1.0\r\n+ Caf\xE9\r\n";
  const auto lines = changelog::ReadLines(dir.File("log.txt"));
  ASSERT_TRUE(lines);
  EXPECT_EQ((*lines)[1], "+ Caf\xC3\xA9");
  EXPECT_FALSE(changelog::ReadLines(dir.File("missing.txt")));
}

}  // namespace
}  // namespace lwb
