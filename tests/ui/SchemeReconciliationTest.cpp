// Which scheme an opened study gets: the decision table, and the table carried out on a scheme list in
// temporary folders with a scripted prompt.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/UiServices.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "study/Preferences.h"
#include "ui/SchemeReconciliation.h"
#include "ui/UiTestFixtures.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using testing::MakeScheme;
using testing::TempFolder;

// DecideScheme maps facts alone to a row, a prompt number, a message box number and a choice. In
// every case below, a nonzero Prompt comes with Choice -1 and a zero Prompt with a fixed choice.
TEST(SchemeReconciliation, DecisionTable) {
  struct Case {
    SchemeFacts facts;
    int row, prompt, box, choice;
  };
  // Each case built by f has HasScheme set; by default the stored checksums are equal, the scheme
  // is the user's and it is not found by name.
  auto f = [](bool found, bool fileBad, bool entryBad, int newer, int older, bool sumsEqual = true,
              bool user = true, bool byName = false) {
    SchemeFacts x;
    x.HasScheme = true;
    x.EntryFound = found;
    x.FileCorrupt = fileBad;
    x.EntryCorrupt = entryBad;
    x.NewerTimes = newer;
    x.OlderTimes = older;
    x.StoredChecksumsEqual = sumsEqual;
    x.UserScheme = user;
    x.NameEntryFound = byName;
    return x;
  };
  // SchemeFacts{} is the only case left as built, and it gives row 0. Row 3 splits on the name
  // lookup: found by name it asks with prompt 2, otherwise it takes the file scheme unasked. Row
  // 10 has equal times but unequal stored checksums, and it reuses prompt 4 of row 7.
  const Case cases[] = {
      {SchemeFacts{}, 0, 0, 0, kChoiceDefaultScheme},
      {f(false, true, false, 0, 0), 1, 0, 1, kChoiceDefaultScheme},
      {f(false, false, false, 0, 0, true, true), 2, 1, 0, -1},
      {f(false, false, false, 0, 0, true, false, true), 3, 2, 0, -1},
      {f(false, false, false, 0, 0, true, false, false), 3, 0, 0, kChoiceFileScheme},
      {f(true, true, true, 0, 0), 4, 0, 4, kChoiceDefaultScheme},
      {f(true, true, false, 2, 0), 5, 0, 5, kChoiceListScheme},
      {f(true, false, true, 0, 0), 6, 3, 0, -1},
      {f(true, false, false, 1, 1), 7, 4, 0, -1},  // header newer, rules older: a mismatch
      {f(true, false, false, 3, 0), 8, 5, 0, -1},
      {f(true, false, false, 0, 4), 9, 6, 0, -1},
      {f(true, false, false, 0, 0, false), 10, 4, 0, -1},
      {f(true, false, false, 0, 0, true), 11, 0, 0, kChoiceListScheme},
  };
  for (const Case& c : cases) {
    const SchemeDecision d = DecideScheme(c.facts);
    EXPECT_EQ(d.Row, c.row);
    EXPECT_EQ(d.Prompt, c.prompt) << "row " << c.row;
    EXPECT_EQ(d.Box, c.box) << "row " << c.row;
    EXPECT_EQ(d.Choice, c.choice) << "row " << c.row;
    // The entry is marked bad only in rows 4 and 6, the two cases with EntryCorrupt set.
    EXPECT_EQ(d.MarkEntryBad, c.row == 4 || c.row == 6) << "row " << c.row;
  }
}

TEST(SchemeReconciliation, TimesAndChecksumsOfTwoSchemes) {
  // The first argument is the scheme id and the second a time; two schemes made from the same
  // arguments compare as equal.
  ClassificationScheme s = MakeScheme(1500, 10.0);
  ClassificationScheme e = MakeScheme(1500, 10.0);
  SchemeFacts x = CompareSchemes(s, &e);
  EXPECT_TRUE(x.EntryFound && x.UserScheme && x.StoredChecksumsEqual);
  EXPECT_FALSE(x.FileCorrupt || x.EntryCorrupt);
  s.HeaderTime = 11.0;
  s.RulesTime = 9.0;
  x = CompareSchemes(s, &e);
  // A later header and earlier rules each count once, one in NewerTimes and one in OlderTimes.
  EXPECT_EQ(x.NewerTimes, 1);
  EXPECT_EQ(x.OlderTimes, 1);
  s.MaxAxleSpacing = 999;  // changed without a new checksum
  // With no list entry, only the file scheme's own checksum is checked.
  EXPECT_TRUE(CompareSchemes(s, nullptr).FileCorrupt);
  // Id 12 does not count as a user scheme, while 1500 above does.
  EXPECT_FALSE(CompareSchemes(MakeScheme(12, 1.0), nullptr).UserScheme);
}

TEST(SchemeReconciliation, PromptTextsShowNamesAsText) {
  // The literal is split so that the hex escape ends before the 'e', which would otherwise be read
  // as another hex digit.
  const SchemePromptTexts p4 = SchemePromptFor(4, "Stra\xDF" "e", "Local");
  EXPECT_EQ(p4.Caption, "Scheme mismatch");
  // The one-byte escape in the name comes back as a two-byte sequence, so the name is re-encoded
  // rather than copied byte for byte. Lines break with \r\n.
  EXPECT_EQ(p4.Message,
            "The file you are loading has a classification scheme (Stra\xC3\x9F" "e) that matches a scheme (Local) in "
            "your stored schemes list, however the contents of the schemes are different.\r\n\r\nWhat would you "
            "like to do?");
  EXPECT_EQ(p4.UpdateButton, "Overwrite list");
  // Prompt 1 has no list button and prompt 2 no update button; an empty text means that button is
  // not offered.
  const SchemePromptTexts p1 = SchemePromptFor(1, "", "");
  EXPECT_EQ(p1.FileButton, "No, don't add it");
  EXPECT_TRUE(p1.ListButton.empty());
  EXPECT_TRUE(SchemePromptFor(2, "", "").UpdateButton.empty());
  EXPECT_EQ(SchemePromptFor(6, "", "").UpdateButton, "Copy old over list");
}

// A scheme list in temporary "schemes" and "default" folders, a study carrying a scheme, and a prompt
// that answers as told and remembers what it showed.
class ReconcileTest : public ::testing::Test {
 protected:
  // Both folders must exist before PutUser and PutShipped save into them; each test gets a fresh
  // fixture, and so fresh folders.
  void SetUp() override {
    fs::create_directories(Schemes());
    fs::create_directories(Default());
  }
  std::string Schemes() const { return dir_.File("schemes"); }
  std::string Default() const { return dir_.File("default"); }
  // The file name without ".lwq" becomes the entry's name in the list. A failed ASSERT here
  // returns only from the helper.
  void PutUser(const std::string& name, ClassificationScheme s) {
    ASSERT_EQ(ClassificationScheme::SaveToFile(s, Schemes() + "/" + name + ".lwq"), 0);
  }
  void PutShipped(const std::string& name, ClassificationScheme s) {
    ASSERT_EQ(ClassificationScheme::SaveToFile(s, Default() + "/" + name + ".lwq"), 0);
  }
  // The list reads the folders here, so schemes are put in the folders first.
  void Load() { list_.SetFolders(Schemes(), Default()); }
  // snprintf cuts the name to the buffer and always ends it with a NUL; "%s" keeps the name from
  // being read as a format.
  void Carry(const ClassificationScheme& s, const std::string& name) {
    std::snprintf(study_.FileSchemeName, sizeof study_.FileSchemeName, "%s", name.c_str());
    study_.SetScheme(&s, name);
  }
  // The prompt records every text it is shown and answers with answer_, which defaults to
  // kChoiceFileScheme.
  void Run() {
    ReconcileScheme(study_, list_, prefs_, ui_, [this](const SchemePromptTexts& t) {
      shown_.push_back(t);
      return answer_;
    });
  }
  std::string ChosenName() const { return list_.GetItem(study_.SchemeListIndex)->GetName(); }

  TempFolder dir_;
  ClassificationSchemeList list_;
  DeviceData study_;
  PreferencesData prefs_;
  // Message boxes are recorded in ui_.messages, apart from the scheme prompt recorded in shown_.
  platform::RecordingUiServices ui_;
  int answer_ = kChoiceFileScheme;
  std::vector<SchemePromptTexts> shown_;
};

// Same id and times as the list entry give row 11: the list's scheme with no prompt. The study
// takes the list's name over its own.
TEST_F(ReconcileTest, SameSchemeAsTheListNeedsNoPromptAndTakesTheListsCopyAndName) {
  PutUser("Local roads", MakeScheme(1500, 10.0));
  Load();
  Carry(MakeScheme(1500, 10.0), "Old name");
  Run();
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(ui_.messages.empty());
  ASSERT_GE(study_.SchemeListIndex, 0);
  EXPECT_EQ(study_.SchemeName(), "Local roads");
  // The study holds its own scheme object, not a pointer to the list entry's.
  EXPECT_NE(study_.LoadedScheme.get(), &list_.GetItem(study_.SchemeListIndex)->Scheme);
}

// Id 1800 is not in the list, so the new-scheme prompt shows; updating the list saves the scheme
// under "(1)" because the plain name is taken.
TEST_F(ReconcileTest, NewUserSchemeIsAddedUnderAFreeName) {
  PutUser("Farm tracks", MakeScheme(1700, 1.0));  // takes the plain name
  Load();
  Carry(MakeScheme(1800, 5.0), "Farm tracks");
  answer_ = kChoiceUpdateList;
  Run();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].Caption, "New scheme detected");
  EXPECT_TRUE(fs::exists(Schemes() + "/Farm tracks(1).lwq"));
  ASSERT_GE(study_.SchemeListIndex, 0);
  EXPECT_EQ(ChosenName(), "Farm tracks(1)");
  EXPECT_EQ(study_.LoadedScheme->SchemeId, 1800u);
}

// Id 7 is not in the list, but the name FHWA matches a shipped entry. Choosing the list scheme
// loads the shipped copy, id 1.
TEST_F(ReconcileTest, ShippedSchemeFoundByNameOnly) {
  PutShipped("FHWA", MakeScheme(1, 20.0));
  Load();
  Carry(MakeScheme(7, 3.0), "FHWA");
  answer_ = kChoiceListScheme;
  Run();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].Caption, "Older scheme used");
  EXPECT_EQ(ChosenName(), "FHWA");
  EXPECT_EQ(study_.LoadedScheme->SchemeId, 1u);
}

TEST_F(ReconcileTest, CorruptFileSchemeWithoutEntryFallsBackToTheDefaultScheme) {
  PutShipped("AustRoads", MakeScheme(2, 1.0));
  PutShipped("FHWA", MakeScheme(1, 1.0));
  PutUser("Mine", MakeScheme(1200, 1.0));
  Load();
  ClassificationScheme bad = MakeScheme(1300, 1.0);
  // The file scheme now fails its own checksum, and no entry has id 1300.
  bad.Checksum += 1;
  struct Case {
    int32_t id;
    std::string name;
    std::string expected;
  } cases[] = {{2, "FHWA", "AustRoads"}, {77, "FHWA", "FHWA"}, {77, "Nothing", "Mine"}};  // the user's come first
  for (const Case& c : cases) {
    prefs_.SchemeID = c.id;
    prefs_.SchemeName = c.name;
    // Cleared each round so that each case shows exactly one checksum box and no prompt.
    ui_.messages.clear();
    Carry(bad, "Broken");
    Run();
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].caption, "Scheme checksum failure!");
    EXPECT_EQ(ChosenName(), c.expected);
  }
  EXPECT_TRUE(shown_.empty());
}

// With no scheme carried, the default is taken unasked; FHWA is the only entry.
TEST_F(ReconcileTest, StudyWithoutSchemeTakesTheDefaultWithoutAsking) {
  PutShipped("FHWA", MakeScheme(1, 1.0));
  Load();
  Run();
  EXPECT_TRUE(shown_.empty());
  EXPECT_EQ(ChosenName(), "FHWA");
}

// The entry is found but fails its checksum while the file scheme is sound. Its file is renamed to
// .bad, and it is dropped from the list; choosing the file scheme leaves the study with no list
// index.
TEST_F(ReconcileTest, CorruptListEntryIsSetAsideAndNoLongerListed) {
  PutUser("Local", MakeScheme(1500, 1.0));
  Load();
  list_.GetItem(list_.FindById(1500))->Scheme.Checksum += 1;  // damaged after the list was read
  Carry(MakeScheme(1500, 1.0), "Local");
  answer_ = kChoiceFileScheme;
  Run();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].Caption, "Scheme checksum failure!");
  EXPECT_TRUE(fs::exists(Schemes() + "/Local.bad"));
  EXPECT_FALSE(fs::exists(Schemes() + "/Local.lwq"));
  EXPECT_EQ(list_.FindById(1500), -1);
  EXPECT_EQ(study_.SchemeListIndex, -1);
  EXPECT_EQ(study_.LoadedScheme->SchemeId, 1500u);
}

// A file newer than a shipped-only entry prompts; the list update fails with an error box, and the
// study keeps the file's scheme with no list index and no user file written.
TEST_F(ReconcileTest, UpdatingAShippedOnlyEntryIsReportedAndTheFileSchemeStays) {
  PutShipped("FHWA", MakeScheme(1, 1.0));
  Load();
  Carry(MakeScheme(1, 2.0), "FHWA");  // newer than the shipped copy
  answer_ = kChoiceUpdateList;
  Run();
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].Caption, "Newer scheme used");
  ASSERT_EQ(ui_.messages.size(), 1u);
  EXPECT_EQ(ui_.messages[0].caption, "Error: Could not save scheme!");
  EXPECT_EQ(study_.SchemeListIndex, -1);
  EXPECT_EQ(study_.LoadedScheme->HeaderTime, 2.0);
  EXPECT_FALSE(fs::exists(Schemes() + "/FHWA.lwq"));
}

// Overwriting updates both the in-memory entry and the file on disk to the file scheme's header
// time.
TEST_F(ReconcileTest, OverwritingTheListEntryWritesTheFileScheme) {
  PutUser("Local", MakeScheme(1500, 1.0));
  Load();
  Carry(MakeScheme(1500, 4.0), "Local");
  answer_ = kChoiceUpdateList;
  Run();
  ASSERT_GE(study_.SchemeListIndex, 0);
  EXPECT_EQ(list_.GetItem(study_.SchemeListIndex)->Scheme.HeaderTime, 4.0);
  ClassificationScheme onDisk;
  ASSERT_EQ(onDisk.LoadFromFile(Schemes() + "/Local.lwq"), 0);
  EXPECT_EQ(onDisk.HeaderTime, 4.0);
}

}  // namespace
}  // namespace lwb
