/*
 * Tests the filename templates and how they are filled in. A preset index and a custom text build
 * a template. Expand replaces percent tags with values, strips leading zeros as numbers when
 * asked, cleans each value as a file name, refuses names that still hold a separator, and picks
 * the first free auto-increment number in a folder. Copying keeps the tags. Saving to and loading
 * from the registry keeps only the fields it stores. ExpandTest makes a fresh folder for each test
 * and deletes it afterwards, so the counter sees only the files that test creates.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "filenameformat/CustomFilenameFormat.h"
#include "fixtures/ScopedConfigHome.h"
#include "platform/Registry.h"

namespace lwb {
namespace {

using Values = CustomFilenameFormat::Values;

// Each index gives a fixed template. Where a preset takes custom text, that text is put in; case 3
// with empty text still keeps its underscore. Index 16 returns "CUSTOM", and 17 or -1 fall outside
// the table and give INVALIDFORMAT.prn.
TEST(CustomFilenameFormat, PresetTable) {
  struct Case {
    int index;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {0, "T", "%YY%%MM%%DD%_%AUTOINC%.prn"},
      {1, "T", "%YY%%MM%%DD%_%STATION%_%AUTOINC%.prn"},
      {2, "T", "%YY%%MM%%DD%_%STATION%_%IDNUM%_%AUTOINC%.prn"},
      {3, "T", "T_%AUTOINC%.prn"},
      {3, "", "_%AUTOINC%.prn"},
      {4, "T", "T_%YY%%MM%%DD%_%AUTOINC%.prn"},
      {5, "T", "T_%YY%%MM%%DD%_%STATION%_%AUTOINC%.prn"},
      {6, "T", "T_%YY%%MM%%DD%_%STATION%_%IDNUM%_%AUTOINC%.prn"},
      {7, "T", "%YY%%MM%%DD%_T_%AUTOINC%.prn"},
      {8, "North", "%YY%%MM%%DD%_%STATION%_North_%AUTOINC%.prn"},
      {9, "T", "%YY%%MM%%DD%_%STATION%_%IDNUM%_T_%AUTOINC%.prn"},
      {10, "T", "%STATION%_%AUTOINC%.prn"},
      {11, "T", "T_%STATION%_%AUTOINC%.prn"},
      {12, "T", "%STATION%_%IDNUM%_%AUTOINC%.prn"},
      {13, "T", "T_%STATION%_%IDNUM%_%AUTOINC%.prn"},
      {14, "T", "%IDNUM%_%AUTOINC%.prn"},
      {15, "T", "T_%IDNUM%_%AUTOINC%.prn"},
      {16, "T", "CUSTOM"},
      {17, "T", "INVALIDFORMAT.prn"},
      {-1, "T", "INVALIDFORMAT.prn"},
      // The custom text is Windows-1252; the template holds UTF-8.
      {3, "Caf\xE9", "Caf\xC3\xA9_%AUTOINC%.prn"},
  };
  for (const auto& c : cases) {
    // Each case uses a new object whose direction text, type text and zero flag are set first.
    // This shows that SetPresetFormat changes only FormatString, and returns the same string it
    // stores there.
    CustomFilenameFormat f;
    f.DirText[0] = "East";
    f.TypeText[3] = "AIO";
    f.RemoveLeadingZeros = true;
    EXPECT_EQ(f.SetPresetFormat(c.index, c.text), c.expected) << c.index;
    EXPECT_EQ(f.FormatString, c.expected);
    EXPECT_EQ(f.DirText[0], "East");
    EXPECT_EQ(f.TypeText[3], "AIO");
    EXPECT_TRUE(f.RemoveLeadingZeros);
  }
  // PresetName is static and needs no object; the first entry and the custom entry are checked.
  EXPECT_STREQ(CustomFilenameFormat::PresetName(0), "<YYMMDD>_<###>");
  EXPECT_STREQ(CustomFilenameFormat::PresetName(16), "- CUSTOM FILENAME FORMAT -");
}

class ExpandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so it gets the string's writable buffer. A
    // null result stops the setup before dir_ is set.
    std::string tmpl = (std::filesystem::temp_directory_path() / "lwb-expand-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  // remove_all also clears the link and the 999 files that AutoIncrementSkipsExistingFiles
  // creates.
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // One byte is enough; only the name has to exist for the counter to skip it.
  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  // Every tag gets a value except kAutoInc, which Expand fills in itself, as
  // ChangedValuesStayInCallersArray shows.
  static Values Sample() {
    Values v;
    v[CustomFilenameFormat::kStation] = "000045";
    v[CustomFilenameFormat::kIdNum] = "0007";
    v[CustomFilenameFormat::kLocation] = "Main St";
    v[CustomFilenameFormat::kDirName] = "N";
    v[CustomFilenameFormat::kDirCode] = "1";
    v[CustomFilenameFormat::kDirText] = "North";
    v[CustomFilenameFormat::kTypeText] = "Vol";
    v[CustomFilenameFormat::kYYYY] = "2017";
    v[CustomFilenameFormat::kMM] = "08";
    v[CustomFilenameFormat::kDD] = "05";
    v[CustomFilenameFormat::kYY] = "17";
    v[CustomFilenameFormat::kM] = "8";
    v[CustomFilenameFormat::kD] = "5";
    return v;
  }
  // Values is passed by reference because Expand writes the stripped and counted values back into
  // it. The folder passed is dir_, where the counter looks for taken names.
  std::string Expand(const std::string& format, bool removeZeros, Values& v) {
    CustomFilenameFormat f;
    f.FormatString = format;
    f.RemoveLeadingZeros = removeZeros;
    return f.Expand(dir_.string(), v);
  }
  std::filesystem::path dir_;
};

TEST_F(ExpandTest, TagsAndValues) {
  struct Case {
    std::string format;
    bool removeZeros;
    int valueIndex;  // -1: the sample values as they are
    std::string value;
    std::string expected;
  };
  // Trace of the first case: YY 17, MM 08, DD 05; station 000045 becomes 45 with zero removal on;
  // the folder is empty, so the counter is 001, giving 170805_45_001.prn. In the second case the
  // flag is off and 000045 stays.
  const Case cases[] = {
      {"%YY%%MM%%DD%_%STATION%_%AUTOINC%.prn", true, -1, "", "170805_45_001.prn"},
      {"%YY%%MM%%DD%_%STATION%_%AUTOINC%.prn", false, -1, "", "170805_000045_001.prn"},
      {"%M%-%D%", false, -1, "", "8-5"},
      {"%MM%-%DD%", false, -1, "", "08-05"},
      {"%YYYY%.%YY%", false, -1, "", "2017.17"},
      {"%DIRNAME%%DIRCODE%_%DIRTEXT%_%TYPETEXT%_%LOCATION%_%IDNUM%", false, -1, "",
       "N1_North_Vol_Main St_0007"},
      {"%AUTOINC%-%AUTOINC%.prn", false, -1, "", "001-001.prn"},
      {"plain.prn", false, -1, "", "plain.prn"},
      {"", false, -1, "", ""},
      // Leading zeros go as text: a 12-digit station survives, a text that is no number gives 0.
      {"%STATION%", true, CustomFilenameFormat::kStation, "000123456789012", "123456789012"},
      {"%STATION%", true, CustomFilenameFormat::kStation, "A12", "0"},
      {"%STATION%", true, CustomFilenameFormat::kStation, "0000", "0"},
      {"%STATION%", true, CustomFilenameFormat::kStation, "-007", "-7"},
      // A value is not searched again for its own tag, but later tags are replaced inside it.
      {"%STATION%.prn", false, CustomFilenameFormat::kStation, "S%STATION%", "S%STATION%.prn"},
      {"%LOCATION%.prn", false, CustomFilenameFormat::kLocation, "at %YY%", "at 17.prn"},
      // Values are cleaned as file names: they can never reach another folder.
      {"%LOCATION%.prn", false, CustomFilenameFormat::kLocation, "../../etc/x", "..-..-etc-x.prn"},
      {"%LOCATION%", false, CustomFilenameFormat::kLocation, "a\\b:c?*", "a-b-c--"},
      {"%LOCATION%", false, CustomFilenameFormat::kLocation, "..", ".-"},
      {"%LOCATION%", false, CustomFilenameFormat::kLocation, " . ", "-"},
      {"%LOCATION%", false, CustomFilenameFormat::kLocation, "Tab\there", "Tab-here"},
      // A name that still holds a separator (from the template itself), or is "." or "..", is refused.
      {"sub/%STATION%.prn", false, -1, "", ""},
      {"..\\%STATION%.prn", false, -1, "", ""},
      {".", false, -1, "", ""},
      {"..", false, -1, "", ""},
      {"%LOCATION%", false, CustomFilenameFormat::kLocation, "", ""},
  };
  for (const auto& c : cases) {
    Values v = Sample();
    // -1 keeps all sample values; any other index replaces that one slot before the expansion.
    if (c.valueIndex >= 0) v[static_cast<size_t>(c.valueIndex)] = c.value;
    EXPECT_EQ(Expand(c.format, c.removeZeros, v), c.expected) << c.format << " / " << c.value;
  }
}

// After the call, the caller's array holds the stripped station and id number and the counter that
// was used, not the values it passed in.
TEST_F(ExpandTest, ChangedValuesStayInCallersArray) {
  Values v = Sample();
  EXPECT_EQ(Expand("%STATION%_%IDNUM%_%AUTOINC%", true, v), "45_7_001");
  EXPECT_EQ(v[CustomFilenameFormat::kStation], "45");
  EXPECT_EQ(v[CustomFilenameFormat::kIdNum], "7");
  EXPECT_EQ(v[CustomFilenameFormat::kAutoInc], "001");
}

TEST_F(ExpandTest, AutoIncrementSkipsExistingFiles) {
  // 001 and 002 are taken, so the counter moves on to 003.
  Touch("170805_45_001.prn");
  Touch("170805_45_002.prn");
  Values v = Sample();
  EXPECT_EQ(Expand("%YY%%MM%%DD%_%STATION%_%AUTOINC%.prn", true, v), "170805_45_003.prn");
  // A dangling link holds its name as well.
  std::filesystem::create_symlink(dir_ / "nowhere", dir_ / "170805_45_003.prn");
  v = Sample();
  EXPECT_EQ(Expand("%YY%%MM%%DD%_%STATION%_%AUTOINC%.prn", true, v), "170805_45_004.prn");
  // Past 999 the counter simply grows.
  for (int n = 1; n <= 999; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "r%03d", n);
    Touch(name);
  }
  v = Sample();
  EXPECT_EQ(Expand("r%AUTOINC%", false, v), "r1000");
  // Without the counter an existing file's name comes back unchanged: the writer replaces it.
  v = Sample();
  // With no %AUTOINC% tag nothing is probed, and a name that already exists is returned as it is.
  EXPECT_EQ(Expand("r001", false, v), "r001");
}

// Both copy construction and assignment must bring over the four user fields and leave the tag
// strings in place, as checked through Tag().
TEST(CustomFilenameFormat, CopyKeepsTagsAndCopiesTheRest) {
  CustomFilenameFormat a;
  a.FormatString = "%STATION%.prn";
  a.RemoveLeadingZeros = true;
  a.DirText = {"E", "W", "", ""};
  a.TypeText = {"V", "C", "S", "A"};
  CustomFilenameFormat b;
  b = a;
  CustomFilenameFormat c(a);
  for (const auto* t : {&b, &c}) {
    EXPECT_EQ(t->FormatString, a.FormatString);
    EXPECT_TRUE(t->RemoveLeadingZeros);
    EXPECT_EQ(t->DirText, a.DirText);
    EXPECT_EQ(t->TypeText, a.TypeText);
    EXPECT_EQ(t->Tag(CustomFilenameFormat::kAutoInc), "%AUTOINC%");
    EXPECT_EQ(t->Tag(CustomFilenameFormat::kD), "%D%");
  }
  // Assigning an object to itself must leave its fields as they were.
  b = b;
  EXPECT_EQ(b.FormatString, a.FormatString);
  // InitTags empties the user fields, sets the zero flag to false, and restores the default tag
  // strings.
  b.InitTags();
  EXPECT_EQ(b.FormatString, "");
  EXPECT_FALSE(b.RemoveLeadingZeros);
  EXPECT_EQ(b.TypeText[3], "");
  EXPECT_EQ(b.Tag(CustomFilenameFormat::kTypeText), "%TYPETEXT%");
}

TEST(CustomFilenameFormatRegistry, SaveLoadAndMissingValues) {
  // ScopedConfigHome gives this test its own configuration store. The store is reopened before
  // loading, so the load reads what the save stored.
  testing::ScopedConfigHome home;
  const std::string key = "\\SOFTWARE\\LarkspurWorkbook\\Exporting\\CustomFilenameFormat";
  CustomFilenameFormat saved;
  saved.FormatString = "%STATION%_%DIRTEXT%_%AUTOINC%.prn";
  saved.RemoveLeadingZeros = true;
  saved.DirText = {"Nord",
                   "S\xC3\xBC"
                   "d",
                   "third", "fourth"};
  saved.TypeText = {"Vol", "Cls", "Spd", "All"};
  // 0 is the success result for both the save and the load.
  EXPECT_EQ(saved.SaveToRegistry(key), 0);

  testing::ScopedConfigHome::Reopen();
  CustomFilenameFormat loaded;
  EXPECT_EQ(loaded.LoadFromRegistry(key), 0);
  EXPECT_EQ(loaded.FormatString, saved.FormatString);
  EXPECT_TRUE(loaded.RemoveLeadingZeros);
  // Only the two direction texts in use are stored.
  EXPECT_EQ(loaded.DirText, (std::array<std::string, 4>{"Nord",
                                                        "S\xC3\xBC"
                                                        "d",
                                                        "", ""}));
  EXPECT_EQ(loaded.TypeText, saved.TypeText);

  // A missing key changes nothing.
  CustomFilenameFormat untouched = saved;
  // A key that does not exist still returns 0 and leaves every field of the object unchanged.
  EXPECT_EQ(untouched.LoadFromRegistry(key + "Missing"), 0);
  EXPECT_EQ(untouched.FormatString, saved.FormatString);
  EXPECT_EQ(untouched.DirText[2], "third");

  // A key with only the format string: the rest becomes empty or false.
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Only", true));
    reg.WriteString("FormatString", "x.prn");
    reg.CloseKey();
  }
  CustomFilenameFormat only = saved;
  // Values missing from a key that exists are reset. Direction texts 3 and 4 keep their old values
  // because they are never stored or read.
  only.LoadFromRegistry("\\SOFTWARE\\Only");
  EXPECT_EQ(only.FormatString, "x.prn");
  EXPECT_FALSE(only.RemoveLeadingZeros);
  EXPECT_EQ(only.DirText, (std::array<std::string, 4>{"", "", "third", "fourth"}));  // 3 and 4 are not stored
  EXPECT_EQ(only.TypeText, (std::array<std::string, 4>{}));

  // A value of the wrong type reaches the caller as a registry error.
  {
    platform::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\Only", true));
    reg.WriteString("RemoveLeadingZeros", "yes");
    reg.CloseKey();
  }
  // A string where a flag is expected ends the load with a RegistryError exception instead of a
  // result code.
  EXPECT_THROW(only.LoadFromRegistry("\\SOFTWARE\\Only"), platform::RegistryError);
}

}  // namespace
}  // namespace lwb
