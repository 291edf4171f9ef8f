// The sample name of the file-name format dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dialogs/FilenameFormatModel.h"

namespace lwb::filenamedialog {
namespace {

KMDateTime Aug22() {
  KMDateTime t;
  t.EncodeDateTime(2017, 8, 22, 10, 0, 0);
  return t;
}

CustomFilenameFormat Template(const char* format, bool noZeros = false) {
  CustomFilenameFormat f;
  f.FormatString = format;
  f.RemoveLeadingZeros = noZeros;
  return f;
}

TEST(FilenameSample, DirectionCodesAndLeadingZeros) {
  const char* kFormat = "%STATION%_%DIRCODE%_%YY%%MM%%DD%_%AUTOINC%.prn";
  struct Case {
    int32_t type;
    const char* direction;
    int32_t choice;
    bool noZeros;
    const char* expected;
  } cases[] = {
      {2, "Westbound", 0, false, "00123456_3_170822_001.prn"},
      {2, "Westbound", 0, true, "123456_3_170822_001.prn"},
      {3, "Westbound", 0, false, "00123456_4_170822_001.prn"},  // ConnDOT counts from 1
      {5, "Westbound", 1, false, "00123456_F_170822_001.prn"},  // HDOT, second direction
      {6, "Westbound", 0, false, "00123456_1_170822_001.prn"},  // INDOT, first choice
      {2, "west", 0, false, "00123456_X_170822_001.prn"},       // lower case is no direction
      {3, "Lane 1", 0, false, "00123456_X_170822_001.prn"},     // X stays X for ConnDOT
  };
  for (const Case& c : cases) {
    SampleSource s{c.type, c.direction, c.choice};
    EXPECT_EQ(SampleFilename(Template(kFormat, c.noZeros), s, Aug22()), c.expected) << c.direction;
  }
}

TEST(FilenameSample, DefaultsBeforeAnyRangeDialogAndTheOtherTags) {
  SampleSource s{9, "", 1};
  FillSampleDefaults(s);
  EXPECT_EQ(s.DirectionName, "Eastbound");
  EXPECT_EQ(s.DirectionChoice, 0);
  EXPECT_EQ(s.ExportType, 2);
  CustomFilenameFormat f =
      Template("%DIRNAME%%DIRCODE%-%IDNUM%-%LOCATION%-%DIRTEXT%-%TYPETEXT%-%YYYY%-%M%-%D%");
  f.DirText[0] = "up";
  f.TypeText[0] = "vol";
  EXPECT_EQ(SampleFilename(f, s, Aug22()), "E1-022229-100 Sample Place-up-vol-2017-8-22");
  EXPECT_EQ(SampleFilename(Template(""), s, Aug22()), "");
}

TEST(FilenameSample, ThePreviewLooksAtNoFile) {
  // A file of the sample's name in the working folder would make a search for a free number skip 001.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lwb-sample-name";
  std::filesystem::create_directories(dir);
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::ofstream(dir / "S_001.prn") << "x";
  SampleSource s;
  FillSampleDefaults(s);
  EXPECT_EQ(SampleFilename(Template("S_%AUTOINC%.prn"), s, Aug22()), "S_001.prn");
  // The tag typed into a value the template takes in.
  CustomFilenameFormat viaText = Template("%DIRTEXT%.prn");
  viaText.DirText[0] = "S_%AUTOINC%";
  EXPECT_EQ(SampleFilename(viaText, s, Aug22()), "S_001.prn");
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace lwb::filenamedialog
