// The plain rules of the setup frames: speeds and units, dwell minimum and hints, axle factors, the
// scheme list, the lane and channel rules of the road picture, and the choice between the two frames.
#include "views/StudySetupModel.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "dialogs/DialogFixtures.h"
#include "study/ClassificationSchemeList.h"
#include "study/DeviceData.h"
#include "study/Preferences.h"

namespace lwb {
namespace {

using namespace setupmodel;

// Builds a layout from a preset with the hose count set first. Callers that pass 2 get a two-hose
// layout; the others get the default of four.
LAYOUT_DATA Preset(int type, int lanes, int hoses, int median, int hoseCount = 4) {
  LAYOUT_DATA l;
  l.SetHoseCount(hoseCount);
  l.BuildPreset(type, lanes, hoses, median);
  return l;
}

// The posted speed is stored in km/h and shown or typed in mph unless metric is set. For example,
// 96 km/h shows as "60" mph, and 0 shows as empty text.
TEST(StudySetupModelTest, PostedSpeedInBothUnitsAndItsRange) {
  EXPECT_EQ(PostedSpeedText(0, false), "");
  EXPECT_EQ(PostedSpeedText(96, false), "60");
  EXPECT_EQ(PostedSpeedText(96, true), "96");
  struct Case {
    const char* text;
    bool metric;
    int kmh;  // -1 refused
  };
  // Empty or unreadable text gives 0 rather than a refusal. The accepted range ends at 255 km/h:
  // "159" mph still reads as 255, but "160" mph, "256" km/h and any negative value are refused.
  const Case cases[] = {
      {"60", false, 96},  {"55", true, 55},   {"", false, 0},     {"abc", true, 0},  {"159", false, 255},
      {"160", false, -1}, {"999", false, -1}, {"255", true, 255}, {"256", true, -1}, {"-5", true, -1},
  };
  for (const Case& c : cases) {
    // A refused text comes back as an empty optional, which the check turns into -1.
    const auto kmh = PostedSpeedKmh(c.text, c.metric);
    EXPECT_EQ(kmh ? *kmh : -1, c.kmh) << c.text << (c.metric ? " km/h" : " mph");
  }
}

// The text a stored value shows as stands for that value, so a unit round trip loses nothing; any other
// text is read in the shown unit.
TEST(StudySetupModelTest, ShownTextKeepsTheStoredSpeedAndSpacing) {
  struct SpeedCase {
    const char* text;
    int stored;
    bool metric;
    int kmh;  // -1 refused
  };
  // Stored 97 km/h shows as "60" mph. Typing "60" again, even with spaces around it, keeps 97
  // rather than 96. "61" is converted afresh to 98. With nothing stored, "60" reads as 96.
  const SpeedCase speeds[] = {
      {"60", 97, false, 97},  {" 60 ", 97, false, 97}, {"61", 97, false, 98}, {"60", 0, false, 96},
      {"", 97, false, 0},     {"97", 97, true, 97},    {"160", 97, false, -1}, {"", 0, true, 0},
  };
  for (const SpeedCase& c : speeds) {
    const auto kmh = TypedPostedSpeed(c.text, static_cast<uint8_t>(c.stored), c.metric);
    EXPECT_EQ(kmh ? *kmh : -1, c.kmh) << '"' << c.text << "\" stored " << c.stored;
  }
  struct SpacingCase {
    int value;
    uint32_t storedCm;
    bool metric;
    bool asStored;
  };
  // 100 cm shows as 39 in, so 39 counts as unchanged and 40 does not. In metric only 100 matches.
  // Zero, and the negative of the shown value, never count as stored.
  const SpacingCase spacings[] = {
      {39, 100, false, true}, {40, 100, false, false}, {100, 100, true, true},
      {39, 100, true, false}, {0, 0, false, false},    {-39, 100, false, false},
  };
  for (const SpacingCase& c : spacings)
    EXPECT_EQ(SpacingAsStored(c.value, c.storedCm, c.metric), c.asStored) << c.value << " for " << c.storedCm << " cm";
}

// The working records load without widgets, and a typed speed goes into them only when it can be stored.
TEST(StudySetupModelTest, DraftTakesRecordsAndTypedSpeeds) {
  SetupDraft draft;
  ProcessingSettings processing;
  processing.PostedSpeed = 97;
  // Passing null for the device and generic settings leaves the draft's settings at their
  // defaults. The scheme index and minimum spacing are taken as given.
  LoadDraft(draft, nullptr, nullptr, &processing, 3, 122);
  EXPECT_EQ(draft.Settings.Metric, GenericDeviceSettings().Metric);
  EXPECT_EQ(draft.SchemeIndex, 3);
  EXPECT_EQ(draft.MinSpacingCm, 122);
  // This call returns true but changes nothing, because "60" is the text 97 already shows as.
  EXPECT_TRUE(TakePostedSpeed(draft, "60", false));
  EXPECT_EQ(draft.Processing.PostedSpeed, 97);  // as shown: kept
  EXPECT_FALSE(TakePostedSpeed(draft, "160", false));
  EXPECT_EQ(draft.Processing.PostedSpeed, 97);  // refused: unchanged
  EXPECT_TRUE(TakePostedSpeed(draft, "50", true));
  EXPECT_EQ(draft.Processing.PostedSpeed, 50);
}

TEST(StudySetupModelTest, MinimumDwellByUnit) {
  struct Case {
    int model;
    uint32_t firmware;
    uint8_t unitDwell;
    int minimum;
  };
  // Model 8 uses the unit's dwell as it is, even 0. Model 3 before firmware 200016 is held at 30.
  // From 200016 on, model 3 uses the unit's 40, but falls back to 30 when the unit reports 0.
  // Model 5 gets 30.
  for (const Case& c : {Case{8, 0, 0, 0}, Case{8, 0, 20, 20}, Case{3, 200015, 40, 30}, Case{3, 200016, 40, 40},
                        Case{3, 200016, 0, 30}, Case{5, 300000, 40, 30}}) {
    DeviceData study;
    study.Header.ModelNumber = c.model;
    study.Header.FirmwareVersion = c.firmware;
    study.Status.UnitDwell = c.unitDwell;
    EXPECT_EQ(MinimumDwell(&study), c.minimum) << c.model << " " << c.firmware;
  }
  // With no study at all the minimum dwell is 30.
  EXPECT_EQ(MinimumDwell(nullptr), 30);
}

TEST(StudySetupModelTest, DwellHintsAndCalculatedDwell) {
  // 60 mph over 122 cm gives 45 ms.
  EXPECT_EQ(CalculatedDwellMs(96, 122, false), 45);
  // With no posted speed the dwell depends only on the unit flag: 80 ms in metric and 55 ms in
  // imperial, for the same 122 cm.
  EXPECT_EQ(CalculatedDwellMs(0, 122, true), 80);
  EXPECT_EQ(CalculatedDwellMs(0, 122, false), 55);
  // The hint gives the largest speed at which a second axle 48 in or 72 in behind is not filtered
  // out. The speed is truncated: at 45 ms the values come out as 60 and 90 MPH.
  EXPECT_EQ(DwellHint(30, 45, 0.045, 122, false),
            "Minimum dwell: 30ms\r\nWith your dwell set at 45ms...\r\n"
            "The maximum speed for a vehicle with axles spaced 48in apart will be 60MPH before the second axle is "
            "filtered out.\r\n"
            "The maximum speed for a vehicle with axles spaced 72in apart will be 90MPH before the second axle is "
            "filtered out.");
  const std::string english = DwellHint(30, 55, 0.055, 122, false);
  EXPECT_NE(english.find("48in apart will be 49MPH"), std::string::npos);
  EXPECT_NE(english.find("72in apart will be 74MPH"), std::string::npos);
  // The metric hint uses axle spacings of 122 and 183 cm. At 55 ms these give 79 and 119 KPH.
  const std::string metric = DwellHint(30, 55, 0.055, 122, true);
  EXPECT_NE(metric.find("122cm apart will be 79KPH"), std::string::npos);
  EXPECT_NE(metric.find("183cm apart will be 119KPH"), std::string::npos);
  // A speed beyond 255 km/h is shown whole.
  EXPECT_NE(DwellHint(30, 10, 0.010, 122, true).find("122cm apart will be 438KPH"), std::string::npos);
}

TEST(StudySetupModelTest, AxleFactors) {
  // The factor shows at most three decimals, with trailing zeros dropped.
  EXPECT_EQ(AxleFactorText(2.0f), "2");
  EXPECT_EQ(AxleFactorText(2.5f), "2.5");
  EXPECT_EQ(AxleFactorText(2.1234f), "2.123");
  struct Case {
    const char* text;
    float value;  // -1 refused
  };
  // Unreadable, zero or empty text falls back to the default of 2. A negative value, a subnormal
  // value such as 1e-40, and infinity are refused.
  for (const Case& c : {Case{"2.25", 2.25f}, Case{"abc", 2.0f}, Case{"0", 2.0f}, Case{"", 2.0f}, Case{"-1", -1},
                        Case{"1e-40", -1}, Case{"inf", -1}}) {
    const auto f = AxleFactorFromText(c.text);
    EXPECT_EQ(f ? *f : -1.0f, c.value) << c.text;
  }
  // The message names the day by its index; index 3 yields Wednesday.
  EXPECT_EQ(AxleMessage(3), "The axles per vehicle for Wednesday must be a positive number.");
}

TEST(StudySetupModelTest, SchemeListWithAndWithoutTheFilesScheme) {
  lwb::testing::App();
  QTemporaryDir schemes;
  ClassificationSchemeList list;
  // The user folder is an empty temporary one, so every item in the list comes from the shipped
  // defaults.
  list.SetFolders(schemes.path().toStdString(), std::string(LWB_TEST_SOURCE_DIR) + "/data/default");
  ASSERT_GT(list.GetCount(), 1);
  // This keeps a copy of the second scheme so the test can present it as the scheme of a study
  // file.
  const ClassificationScheme listed = list.GetItem(1)->Scheme;

  SchemeChoice plain = BuildSchemeChoice(&list, "", nullptr, 1);
  ASSERT_EQ(plain.Items.size(), static_cast<size_t>(list.GetCount()));
  EXPECT_EQ(plain.Selected, 1);
  EXPECT_EQ(plain.Items[1].Text, list.GetItem(1)->GetDisplayName());
  // A selection index of -1, or one past the end, falls back to the first item.
  EXPECT_EQ(BuildSchemeChoice(&list, "", nullptr, -1).Selected, 0);
  EXPECT_EQ(BuildSchemeChoice(&list, "", nullptr, 99).Selected, 0);

  // The same scheme: no extra item. A changed rule time: "FROM FILE: ", selected for index -1.
  EXPECT_EQ(BuildSchemeChoice(&list, "x", &listed, -1).Items.size(), plain.Items.size());
  ClassificationScheme changed = listed;
  // Changing only the rules time is enough to make the file's scheme differ from the listed one.
  changed.RulesTime += 1;
  const SchemeChoice file = BuildSchemeChoice(&list, "Old \xE9t\xE9", &changed, -1);
  ASSERT_EQ(file.Items.size(), plain.Items.size() + 1);
  // The file's name is given in 8-bit bytes and comes back re-encoded as UTF-8 after the prefix.
  EXPECT_EQ(file.Items.back().Text, "FROM FILE: Old \xC3\xA9t\xC3\xA9");
  EXPECT_EQ(file.Items.back().Value, 0);
  // Index -1 selects the appended item. An explicit index such as 0 still wins over it.
  EXPECT_EQ(file.Selected, static_cast<int>(plain.Items.size()));
  EXPECT_EQ(BuildSchemeChoice(&list, "x", &changed, 0).Selected, 0);

  ClassificationSchemeList empty;
  // With no schemes listed, nothing is selected and the result is -1.
  EXPECT_EQ(BuildSchemeChoice(&empty, "", nullptr, 0).Selected, -1);
}

TEST(StudySetupModelTest, LaneNamesTravelAndTheSingleLaneNote) {
  LAYOUT_DATA four = Preset(kLayoutClassification, 2, 4, 0);
  four.SetChannelMap(1, 2, 3, 4);
  // Lane 1 hoses 1->2 (A-B); lane 2 hoses 4->3 (D-C).
  EXPECT_EQ(LaneNamesForSave(four, {"Northbound", "Northbound"}),
            (std::vector<std::string>{"Northbound(A-B)", "Northbound(D-C)"}));
  EXPECT_EQ(LaneNamesForSave(four, {"Northbound", "Southbound"}),
            (std::vector<std::string>{"Northbound", "Southbound"}));
  LAYOUT_DATA volume = Preset(kLayoutVolume, 2, 2, 1);
  // Volume lanes have a single hose each, so each name gets one letter.
  EXPECT_EQ(LaneNamesForSave(volume, {"Total", "Total"}), (std::vector<std::string>{"Total(A)", "Total(B)"}));
  // Names longer than 255 characters are cut to 255.
  EXPECT_EQ(LaneNamesForSave(volume, {std::string(300, 'x'), "b"})[0].size(), 255u);

  // Two lanes over the same hoses in the same order: the note, and one lane on saving.
  LAYOUT_DATA same = Preset(kLayoutClassification, 2, 2, 0, 2);
  same.SetHoseSpacing(true, 100);
  EXPECT_FALSE(SingleLaneNote(same));  // the preset's lanes travel opposite ways
  EXPECT_EQ(TravelItem(same, 1), 1);
  // This turns lane 1 around so its primary hose is hose 1. Both lanes then cross the same hoses
  // in the same order.
  SetTravel(same, 1, 0);
  EXPECT_EQ(same.Lanes[0].PrimaryHose, 1);
  EXPECT_TRUE(SingleLaneNote(same));
  // Collapsing leaves one lane, and hose 2 now ends on lane 1.
  CollapseSingleLane(same);
  EXPECT_EQ(same.LaneCount, 1);
  EXPECT_EQ(same.Hoses[1].LastLane, 1);
  same.SetHoseSpacing(true, 0);  // volume only: no note
  same.LaneCount = 2;
  EXPECT_FALSE(SingleLaneNote(same));
}

TEST(StudySetupModelTest, DirectionChoiceFollowsTravel) {
  const LAYOUT_DATA opposite = Preset(kLayoutClassification, 2, 2, 0, 2);  // 2->1 and 1->2
  // A direction name is matched per lane and mirrored for an opposite lane. "Southbound" gives 1
  // and 0; "eastbound" gives 2 and -1. A name with no direction in it leaves both lanes unset.
  EXPECT_EQ(DirectionSelections(opposite, 1, "Southbound"), (std::vector<std::optional<int>>{1, 0}));
  EXPECT_EQ(DirectionSelections(opposite, 1, "eastbound"), (std::vector<std::optional<int>>{2, -1}));
  EXPECT_EQ(DirectionSelections(opposite, 1, "Main St"), (std::vector<std::optional<int>>{{}, {}}));
  LAYOUT_DATA same = opposite;
  SetTravel(same, 1, 0);
  // Once both lanes travel the same way, both get the same selection.
  EXPECT_EQ(DirectionSelections(same, 2, "Southbound"), (std::vector<std::optional<int>>{1, 1}));
  // Lanes without a second hose are left alone.
  const LAYOUT_DATA volume = Preset(kLayoutVolume, 2, 2, 1, 2);
  EXPECT_EQ(DirectionSelections(volume, 1, "Southbound"), (std::vector<std::optional<int>>{{}, {}}));
}

TEST(StudySetupModelTest, LayoutsWithoutAHosePair) {
  struct Case {
    LAYOUT_DATA layout;
    bool noPair;
  };
  const Case cases[] = {
      {Preset(kLayoutVolume, 1, 1, 0), true},           {Preset(kLayoutVolume, 2, 2, 1), true},
      {Preset(kLayoutShortLong, 2, 2, 0), true},        {Preset(kLayoutShortLong, 4, 4, 1), true},
      {Preset(kLayoutClassification, 1, 2, 0), false},  {Preset(kLayoutClassification, 2, 2, 0, 2), false},
      {Preset(kLayoutClassification, 2, 4, 1), false},  {Preset(kLayoutClassification, 2, 4, 0), false},
  };
  // Volume and short/long presets lack a hose pair; every classification preset tested has one.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(HasNoHosePair(cases[i].layout), cases[i].noPair) << i;
}

TEST(StudySetupModelTest, ChannelMenuSetAndSwap) {
  LAYOUT_DATA l = Preset(kLayoutClassification, 2, 4, 0);
  ChannelMenu menu = BuildChannelMenu(l, 1, 4);
  // Hose 1 sits on A, so A is the one choice disabled. The swap list holds every other hose.
  EXPECT_EQ(menu.SetAs, (std::array<bool, 4>{false, true, true, true}));
  EXPECT_EQ(menu.SwapWith, (std::vector<int>{2, 3, 4}));
  menu = BuildChannelMenu(l, 3, 9);  // more than four channels count as four
  EXPECT_EQ(menu.SetAs, (std::array<bool, 4>{true, true, false, true}));
  EXPECT_EQ(menu.SwapWith, (std::vector<int>{1, 2, 4}));
  // Two channels, two used hoses: A and B only, one swap item.
  LAYOUT_DATA two = Preset(kLayoutClassification, 1, 2, 0, 2);
  // With two channels only A and B are offered. Hose 2 is already on B, so only A can be chosen,
  // and hose 1 is the only swap.
  menu = BuildChannelMenu(two, 2, 2);
  EXPECT_EQ(menu.SetAs, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(menu.SwapWith, (std::vector<int>{1}));

  // Setting a channel does not move the hose that already had it. Both hoses end up on B, which
  // FindSharedChannel then reports.
  SetHoseChannel(two, 1, 2);  // both hoses on B
  EXPECT_EQ(two.ChannelMap[0], 2);
  EXPECT_EQ(two.ChannelMap[1], 2);
  const auto shared = FindSharedChannel(two);
  ASSERT_TRUE(shared.has_value());
  EXPECT_EQ(SharedChannelMessage(*shared), "Channel B is on hoses 1 and 2.\r\n\r\nContinue anyway?");
  LAYOUT_DATA swap = Preset(kLayoutClassification, 1, 2, 0, 2);
  SwapHoseChannel(swap, 1, 2);
  EXPECT_EQ(swap.ChannelMap[0], 2);
  EXPECT_EQ(swap.ChannelMap[1], 1);
  EXPECT_FALSE(FindSharedChannel(swap).has_value());
  // A hose number beyond the layout leaves the channel map as it was.
  SwapHoseChannel(swap, 5, 1);  // out of range: nothing
  EXPECT_EQ(swap.ChannelMap[0], 2);
}

TEST(StudySetupModelTest, FrameChoice) {
  struct Case {
    bool useOld;
    int model, channels;
    bool twoChannel;
  };
  // The two-channel frame is chosen only when the old-setup preference is on, and then only for
  // model 3 with two channels or for model 8, whatever channel count model 8 reports.
  for (const Case& c : {Case{true, 3, 2, true}, Case{false, 3, 2, false}, Case{true, 5, 2, false},
                        Case{true, 3, 4, false}, Case{true, 8, 0, true}}) {
    PreferencesData prefs;
    prefs.UseOldSetup = c.useOld;
    DeviceData study;
    study.Header.ModelNumber = c.model;
    study.Status.ChannelCount = static_cast<uint8_t>(c.channels);
    EXPECT_EQ(UseTwoChannelSetup(prefs, study), c.twoChannel) << c.useOld << " " << c.model << " " << c.channels;
  }
}

}  // namespace
}  // namespace lwb
