// The scheme editor's plain parts: units, rule texts, number checks, the rule tree operations of the
// scheme, and the rule-path table of "Export Scheme to CSV" read back by Python's csv module.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Process.h"
#include "study/ClassificationScheme.h"
#include "views/ClassificationRulesModel.h"
#include "views/SchemeRuleFixtures.h"

namespace lwb {
namespace {

using namespace schemeeditor;

// Lengths are kept in centimetres and only the edit shows inches. Showing cuts the fraction and
// typing rounds it. So 1219 cm is 479.9 in and shows as 479, while 480 typed is 1219.2 cm and is
// stored as 1219. Centimetres pass through both ways unchanged, and zero stays zero.
TEST(SchemeEditorUnits, InchesTruncateOnShowAndRoundOnEntry) {
  struct Case {
    int unit, cm, shown, typed, stored;
  } cases[] = {{kInches, 91, 35, 36, 91},  // 91 cm shows as 35 in; 36 in typed is 91 cm
               {kInches, 1219, 479, 480, 1219},
               {kInches, 0, 0, 0, 0},
               {kCentimetres, 91, 91, 91, 91}};
  // Each case is checked both ways: the shown value from the stored one, and the stored value from
  // the typed one.
  for (const Case& c : cases) {
    EXPECT_EQ(CmToDisplay(c.cm, c.unit), c.shown) << c.cm;
    EXPECT_EQ(DisplayToCm(c.typed, c.unit), c.stored) << c.typed;
  }
}

using testing::Rule;

// The expected texts show Rule's arguments: test, minimum, maximum, result type and result value,
// then the target number, the ELSE flag ("otherwise") and the invert flag ("is not"). Lengths
// follow the given unit, so 100..200 cm reads 39..78 in and 254 cm reads exactly 100 in. Equal
// bounds read "is N". Always drops the condition, and Continue Testing ends the text after "then
// ".
TEST(SchemeEditorRuleText, NodeTextsByTestAndResult) {
  struct Case {
    RULE_DATA rule;
    int unit;
    const char* text;
  } cases[] = {
      {Rule(kTestNumAxles, 2, 2, kResultClassify, 2), kInches, "if Num Axles is 2 then Classify as 2"},
      {Rule(kTestAxleSpacing, 40, 72, kResultClassify, 3, 1, true), kCentimetres,
       "otherwise if Axle Spacing #1 is between 40 and 72 then Classify as 3"},
      {Rule(kTestNumAxlesInGroup, 3, 3, kResultContinueTesting, 0, 2, false, true), kInches,
       "if Group #2's Num Axles is not 3 then "},
      {Rule(kTestAlways, 0, 0, kResultClassify, 15), kInches, "Classify as 15"},
      {Rule(kTestAxleSpacing, 100, 200, kResultNotAVehicle, 0, 1), kInches,
       "if Axle Spacing #1 is between 39 and 78 then this is Not A Vehicle"},
      {Rule(kTestAxleSpacing, 100, 200, kResultStopThisRule, 0, 1), kCentimetres,
       "if Axle Spacing #1 is between 100 and 200 then Leave This Test"},
      {Rule(kTestSpacingFromFirst, 254, 254, kResultJumpToRule, 7, 3), kInches,
       "if Spacing From First Axle to axle #3 is 100 then Jump to rule #7"},
      {Rule(kTestTotalAxleSpacing, 0, 100, kResultClassify, 1), kInches,
       "if Total Axle Spacing is between 0 and 39 then Classify as 1"},
      {Rule(kTestGroupSpacing, 5, 6, kResultClassify, 1, 2), kCentimetres,
       "if Group Spacing #2 is between 5 and 6 then Classify as 1"},
      {Rule(kTestNumGroups, 1, 4, kResultClassify, 1), kInches, "if Num Groups is between 1 and 4 then Classify as 1"},
  };
  // Whole strings are compared, so every space and the trailing space after "then " count.
  for (const Case& c : cases) EXPECT_EQ(RuleText(c.rule, c.unit), c.text);
}

// Each check is wrapped in a lambda, so checkers with different parameters share one table. ok
// says whether the text is taken, and value is what would be stored. Inches are converted before
// the range check: 900000000 in is 2286000000 cm, above 2147483647, so it is refused. Empty length
// text is 0, and an empty percent is 0xFF. Scheme IDs take negative numbers as their 32-bit
// two's-complement pattern, so -5 becomes 0xFFFFFFFB.
TEST(SchemeEditorFields, NumbersOutsideTheirFieldAreRefused) {
  struct Case {
    std::function<FieldValue()> check;
    bool ok;
    uint32_t value;
  } cases[] = {
      {[] { return CheckLength("480", kInches, "L"); }, true, 1219},
      {[] { return CheckLength("", kInches, "L"); }, true, 0},
      {[] { return CheckLength("-3", kCentimetres, "L"); }, false, 0},  // would be about 4 billion cm
      {[] { return CheckLength("2147483647", kCentimetres, "L"); }, true, 2147483647u},
      {[] { return CheckLength("2147483648", kCentimetres, "L"); }, false, 0},
      {[] { return CheckLength("900000000", kInches, "L"); }, false, 0},
      {[] { return CheckLength("12a", kInches, "L"); }, false, 0},
      {[] { return CheckByte("255", "B"); }, true, 255},
      {[] { return CheckByte("256", "B"); }, false, 0},  // would wrap to 0
      {[] { return CheckByte("-1", "B"); }, false, 0},
      {[] { return CheckCount("4294967295", "C"); }, true, 4294967295u},
      {[] { return CheckCount("4294967296", "C"); }, false, 0},
      {[] { return CheckPercent(""); }, true, 0xFF},
      {[] { return CheckPercent("40"); }, true, 40},
      {[] { return CheckPercent("150"); }, true, 100},  // 128-254 would be stored but shown empty
      {[] { return CheckPercent("x"); }, false, 0},
      {[] { return CheckSchemeId("-5", "I"); }, true, 0xFFFFFFFBu},
      {[] { return CheckSchemeId("-2147483648", "I"); }, true, 0x80000000u},
      {[] { return CheckSchemeId("-2147483649", "I"); }, false, 0},
  };
  // The case index goes into every failure message, since the lambdas themselves print nothing
  // that identifies them.
  int i = 0;
  for (const Case& c : cases) {
    const FieldValue v = c.check();
    EXPECT_EQ(v.Ok, c.ok) << "case " << i;
    // A value is compared only when it is accepted; a refusal must carry a message for the user
    // instead.
    if (v.Ok) {
      EXPECT_EQ(v.Value, c.value) << "case " << i;
    } else {
      EXPECT_FALSE(v.Message.empty()) << "case " << i;
    }
    ++i;
  }
  // The caption passed in opens the message, followed by the field's allowed range.
  EXPECT_EQ(CheckByte("300", "The number of axles").Message, "The number of axles must be a whole number from 0 to 255.");

  // ClassCountOf never refuses. It holds the count to 1..255, so zero, negatives, non-numbers and
  // empty text all give 1, and 300 gives 255.
  for (auto [text, count] : {std::pair{"0", 1}, {"-3", 1}, {"abc", 1}, {"300", 255}, {"13", 13}, {"", 1}})
    EXPECT_EQ(ClassCountOf(text), count) << text;

  // A divisor must be a finite number above zero: "1e400" does not fit a float and "nan" is not a
  // number, so both are refused like zero and text.
  for (const char* bad : {"0", "-1", "abc", "", "1e400", "nan"}) EXPECT_FALSE(CheckDivisor(bad).Ok) << bad;
  EXPECT_FLOAT_EQ(CheckDivisor("2.5").Value, 2.5f);
  // DivisorText drops trailing zeros and keeps at most three decimals, so 7 shows without a point
  // and 1/3 shows as 0.333.
  EXPECT_EQ(DivisorText(7), "7");
  EXPECT_EQ(DivisorText(2.5f), "2.5");
  EXPECT_EQ(DivisorText(1.0f / 3), "0.333");
}

// ---------------------------------------------------------------------------------------------------
// Rule tree operations

// A scheme whose rules are labelled by their result value: 1(2,3(4)),5,6.
struct TreeFixture {
  // The scheme owns every rule; the map only points into it.
  ClassificationScheme scheme;
  // Maps each label to its rule, so cases can name rules by the number they classify as.
  std::map<int, RULE_DATA*> n;

  TreeFixture() {
    // add(label, parent, after) puts a Classify-as-label rule under the rule labelled parent (0
    // means top level), right after the rule labelled after (0 means first place). The calls below
    // therefore build 1(2,3(4)),5,6 in order.
    auto add = [&](int label, int parent, int after) {
      n[label] = scheme.AddRule(Rule(kTestNumAxles, 0, 0, kResultClassify, label), parent ? n[parent] : nullptr,
                                after ? n[after] : nullptr);
    };
    add(1, 0, 0);
    add(2, 1, 0);
    add(3, 1, 2);
    add(4, 3, 0);
    add(5, 0, 1);
    add(6, 0, 5);
  }
};

// The tree as text ("1(2,3(4)),5,6"), after checking that every link agrees with its neighbours.
std::string Shape(const ClassificationScheme& s) {
  // Counts every rule the walk reaches. A total different from RuleCount means a rule is owned but
  // unreachable, or reached twice.
  size_t nodes = 0;
  std::function<std::string(const RULE_DATA*, const RULE_DATA*)> level = [&](const RULE_DATA* first,
                                                                             const RULE_DATA* parent) {
    std::string text;
    const RULE_DATA* prev = nullptr;
    // Each level is followed through NextSibling. Checking Parent and PrevSibling at every node
    // catches a link updated on one side only, which the text alone would hide.
    for (const RULE_DATA* r = first; r; r = r->NextSibling) {
      ++nodes;
      EXPECT_EQ(r->Parent, parent);
      EXPECT_EQ(r->PrevSibling, prev);
      if (!text.empty()) text += ",";
      text += std::to_string(r->ResultValue);
      // Sub-rules go in parentheses after their parent, recursively, so "3(4)" is rule 3 with its
      // single sub-rule 4.
      if (r->FirstChild) text += "(" + level(r->FirstChild, r) + ")";
      prev = r;
    }
    return text;
  };
  const std::string text = level(s.GetRootRule(), nullptr);
  EXPECT_EQ(nodes, s.RuleCount()) << "nodes owned but not linked, or linked twice";
  return text;
}

// Every case starts from a fresh fixture, and changed is what the operation returns. It is false
// when nothing can move (first up, last down, top-level left, first right) and when the rule is
// not the scheme's. Right makes a rule the last sub-rule of its previous sibling. Left puts a
// sub-rule right after its parent and keeps its own sub-rules. A duplicate lands right after its
// original.
TEST(SchemeRuleEdits, EveryOperationKeepsTheLinksSound) {
  using Op = std::function<bool(TreeFixture&)>;
  struct Case {
    const char* what;
    Op op;
    bool changed;
    const char* shape;
  } cases[] = {
      {"up: first of its level stays", [](TreeFixture& t) { return t.scheme.MoveRuleUp(t.n[1]); }, false, "1(2,3(4)),5,6"},
      {"up: second becomes the root", [](TreeFixture& t) { return t.scheme.MoveRuleUp(t.n[5]); }, true, "5,1(2,3(4)),6"},
      {"up: last top-level rule", [](TreeFixture& t) { return t.scheme.MoveRuleUp(t.n[6]); }, true, "1(2,3(4)),6,5"},
      {"up: sub-rule with its own sub-rules", [](TreeFixture& t) { return t.scheme.MoveRuleUp(t.n[3]); }, true,
       "1(3(4),2),5,6"},
      {"down: last stays", [](TreeFixture& t) { return t.scheme.MoveRuleDown(t.n[6]); }, false, "1(2,3(4)),5,6"},
      {"down: root", [](TreeFixture& t) { return t.scheme.MoveRuleDown(t.n[1]); }, true, "5,1(2,3(4)),6"},
      {"down: first sub-rule", [](TreeFixture& t) { return t.scheme.MoveRuleDown(t.n[2]); }, true, "1(3(4),2),5,6"},
      {"left: top level stays", [](TreeFixture& t) { return t.scheme.MoveRuleLeft(t.n[5]); }, false, "1(2,3(4)),5,6"},
      {"left: sub-rule goes right after its parent",
       [](TreeFixture& t) { return t.scheme.MoveRuleLeft(t.n[2]); }, true, "1(3(4)),2,5,6"},
      {"left: keeps its sub-rules", [](TreeFixture& t) { return t.scheme.MoveRuleLeft(t.n[3]); }, true,
       "1(2),3(4),5,6"},
      {"left: from the third level", [](TreeFixture& t) { return t.scheme.MoveRuleLeft(t.n[4]); }, true,
       "1(2,3,4),5,6"},
      {"right: first stays", [](TreeFixture& t) { return t.scheme.MoveRuleRight(t.n[1]); }, false, "1(2,3(4)),5,6"},
      {"right: after the last sub-rule of its previous sibling",
       [](TreeFixture& t) { return t.scheme.MoveRuleRight(t.n[5]); }, true, "1(2,3(4),5),6"},
      {"right: becomes the only sub-rule", [](TreeFixture& t) { return t.scheme.MoveRuleRight(t.n[6]); }, true,
       "1(2,3(4)),5(6)"},
      {"right: below a sub-rule", [](TreeFixture& t) { return t.scheme.MoveRuleRight(t.n[3]); }, true, "1(2(3(4))),5,6"},
      {"delete: subtree", [](TreeFixture& t) { return t.scheme.DeleteRule(t.n[1]); }, true, "5,6"},
      {"delete: middle", [](TreeFixture& t) { return t.scheme.DeleteRule(t.n[5]); }, true, "1(2,3(4)),6"},
      {"delete: first sub-rule", [](TreeFixture& t) { return t.scheme.DeleteRule(t.n[2]); }, true, "1(3(4)),5,6"},
      {"delete: a node of another scheme", [](TreeFixture& t) {
         // The other fixture's rules look like this one's, but DeleteRule must refuse them and
         // leave t untouched.
         TreeFixture other;
         return t.scheme.DeleteRule(other.n[1]);
       }, false, "1(2,3(4)),5,6"},
      {"duplicate: the rule alone", [](TreeFixture& t) { return t.scheme.DuplicateRule(t.n[1], false) != nullptr; },
       true, "1(2,3(4)),1,5,6"},
      {"duplicate: with its subtree", [](TreeFixture& t) { return t.scheme.DuplicateRule(t.n[1], true) != nullptr; },
       true, "1(2,3(4)),1(2,3(4)),5,6"},
      {"duplicate: last sub-rule with sub-rules",
       [](TreeFixture& t) { return t.scheme.DuplicateRule(t.n[3], true) != nullptr; }, true, "1(2,3(4),3(4)),5,6"},
      {"insert after a selected rule", [](TreeFixture& t) {
         // Inserting within rule 2's parent (rule 1), after rule 2, puts rule 7 between 2 and 3.
         return t.scheme.AddRule(Rule(0, 0, 0, 0, 7), t.n[2]->Parent, t.n[2]) != nullptr;
       }, true, "1(2,7,3(4)),5,6"},
      {"append a sub-rule", [](TreeFixture& t) {
         // LastRule of rule 3 is rule 4, so rule 7 becomes rule 3's last sub-rule.
         return t.scheme.AddRule(Rule(0, 0, 0, 0, 7), t.n[3], t.scheme.LastRule(t.n[3])) != nullptr;
       }, true, "1(2,3(4,7)),5,6"},
  };
  for (const Case& c : cases) {
    TreeFixture t;
    EXPECT_EQ(c.op(t), c.changed) << c.what;
    EXPECT_EQ(Shape(t.scheme), c.shape) << c.what;
    // The edited tree survives a copy, the way the editor's comparison copy and the file take it.
    EXPECT_EQ(t.scheme.Clone()->CompareRules(&t.scheme), 0) << c.what;
  }
}

// Deleting the last remaining rule must leave the scheme empty rather than holding a dangling
// root.
TEST(SchemeRuleEdits, DeletingTheOnlyRuleLeavesNoRulesAndMovesShowInTheComparison) {
  ClassificationScheme s;
  RULE_DATA* only = s.AddRule(Rule(kTestAlways, 0, 0, kResultClassify, 1), nullptr, nullptr);
  EXPECT_TRUE(s.DeleteRule(only));
  EXPECT_FALSE(s.HasRules());
  EXPECT_EQ(s.RuleCount(), 0u);

  // A moved rule changes no byte sum of the rules, but the comparison sees it.
  TreeFixture t;
  // The clone is taken before the move. Moving 5 down swaps it with 6, so the checksums below stay
  // equal while CompareRules reports a difference.
  const auto before = t.scheme.Clone();
  t.scheme.MoveRuleDown(t.n[5]);
  EXPECT_NE(t.scheme.CompareRules(before.get()), 0);
  EXPECT_EQ(ClassificationScheme::ComputeChecksum(t.scheme), ClassificationScheme::ComputeChecksum(*before));
}

// ---------------------------------------------------------------------------------------------------
// Rule-path table, read back with Python's csv module

class RulePathCsvTest : public ::testing::Test {
 protected:
  // The folder name joins the run's random seed and the test's name, so separate runs and tests
  // never share files. TearDown removes the folder.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("lwb-rulepaths-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The file's rows as Python's csv module reads them, each row's cells joined by commas again.
  std::vector<std::string> ReadBack(const ClassificationScheme& s, int unit = kCentimetres) {
    // The text must start with the three-byte prefix that the script's utf-8-sig reading strips,
    // and its last row must end with CRLF.
    const std::string csv = RulePathCsv(BuildRulePathTable(s.GetRootRule(), unit));
    EXPECT_EQ(csv.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(csv.substr(csv.size() - 2), "\r\n");
    const auto file = folder_ / "scheme.csv";
    // The file is written in binary, so the CRLF line ends reach Python unchanged on every
    // platform.
    std::ofstream(file, std::ios::binary) << csv;
    // The script exits non-zero if any line feed lacks its carriage return. csv.reader with
    // newline='' reads the rows, and each row is then written on one line with its cells joined by
    // commas.
    const std::string script =
        "import csv, sys\n"
        "raw = open(sys.argv[1], 'rb').read()\n"
        "assert raw.count(b'\\n') == raw.count(b'\\r\\n')\n"
        "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))\n"
        "open(sys.argv[2], 'w').write('\\n'.join(','.join(r) for r in rows) + '\\n')\n";
    const auto out = folder_ / "rows.txt";
    int status = -1;
    // A failed assert in the script shows up as a non-zero status, so both the call and the script
    // must report zero.
    EXPECT_EQ(platform::RunProgram("python3", {"-c", script, file.string(), out.string()}, &status), 0);
    EXPECT_EQ(status, 0);
    std::ifstream in(out);
    std::vector<std::string> rows;
    // Each output line is one CSV row. If the output file is missing, no rows are read and the
    // comparison below fails.
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }

  std::filesystem::path folder_;
};

TEST_F(RulePathCsvTest, CasesOfTheTable) {
  using Rows = std::vector<std::string>;
  {
    ClassificationScheme s;  // one Always rule: only the class column
    s.AddRule(Rule(kTestAlways, 0, 0, kResultClassify, 2), nullptr, nullptr);
    // The header row comes first, then one row per path that ends in a class.
    EXPECT_EQ(ReadBack(s), (Rows{"Class", "2"}));
  }
  {
    ClassificationScheme s;  // equal min and max on every row fold into "# Axles"
    RULE_DATA* a = s.AddRule(Rule(kTestNumAxles, 2, 2, kResultClassify, 2), nullptr, nullptr);
    s.AddRule(Rule(kTestNumAxles, 3, 3, kResultClassify, 3), nullptr, a);
    EXPECT_EQ(ReadBack(s), (Rows{"Class,# Axles", "2,2", "3,3"}));
  }
  {
    ClassificationScheme s;  // invert and ELSE mark their paths; Continue Testing without sub-rules ends nowhere
    RULE_DATA* a = s.AddRule(Rule(kTestNumAxles, 2, 3, kResultClassify, 2, 0, false, true), nullptr, nullptr);
    RULE_DATA* b = s.AddRule(Rule(kTestNumAxles, 4, 4, kResultClassify, 3, 0, true), nullptr, a);
    RULE_DATA* c = s.AddRule(Rule(kTestNumAxles, 5, 5, kResultContinueTesting, 0), nullptr, b);
    s.AddRule(Rule(kTestNumAxles, 6, 6, kResultNotAVehicle, 0), nullptr, c);
    // The Continue Testing rule has no sub-rules and gives no row. Not A Vehicle gives class 0
    // with an empty Special Rules cell. Because 2..3 has unequal bounds, axles take Min and Max
    // columns on every row.
    EXPECT_EQ(ReadBack(s), (Rows{"Class,Min Axles,Max Axles,Special Rules", "2,2,3,*", "3,4,4,*", "0,6,6,"}));
  }
  {
    ClassificationScheme s;  // lengths follow the display unit
    s.AddRule(Rule(kTestAxleSpacing, 100, 200, kResultClassify, 4, 2), nullptr, nullptr);
    // 100 and 200 cm are 39.4 and 78.7 in, cut to 39 and 78, the same as in the rule texts.
    EXPECT_EQ(ReadBack(s, kInches), (Rows{"Class,Spacing 2 Min,Spacing 2 Max", "4,39,78"}));
    EXPECT_EQ(ReadBack(s, kCentimetres), (Rows{"Class,Spacing 2 Min,Spacing 2 Max", "4,100,200"}));
  }
}

// Group 20's test has equal bounds and takes one column, while group 21's splits into Min and Max.
// Both come after the class column and before the group spacing columns. The one row joins all
// three levels of the path.
TEST_F(RulePathCsvTest, GroupTwentyOneHasItsOwnColumnsAfterGroupTwenty) {
  ClassificationScheme s;
  RULE_DATA* top = s.AddRule(Rule(kTestGroupSpacing, 50, 60, kResultContinueTesting, 0, 1), nullptr, nullptr);
  RULE_DATA* g20 = s.AddRule(Rule(kTestNumAxlesInGroup, 2, 2, kResultContinueTesting, 0, 20), top, nullptr);
  s.AddRule(Rule(kTestNumAxlesInGroup, 1, 3, kResultClassify, 7, 21), g20, nullptr);
  EXPECT_EQ(ReadBack(s), (std::vector<std::string>{
                             "Class,# Axles in Group 20,# Axles in Group 21 Min,# Axles in Group 21 Max,"
                             "Group Spacing 1 Min,Group Spacing 1 Max",
                             "7,2,1,3,50,60"}));
}

// Each of the three sibling rows starts from the parent's state (# Groups 2), not from the
// previous sibling's row.
TEST_F(RulePathCsvTest, EveryRuleOfALevelStartsFromWhatItsParentHandedDown) {
  ClassificationScheme s;
  RULE_DATA* top = s.AddRule(Rule(kTestNumGroups, 2, 2, kResultContinueTesting, 0), nullptr, nullptr);
  RULE_DATA* a = s.AddRule(Rule(kTestNumAxles, 2, 2, kResultClassify, 2, 0, false, true), top, nullptr);
  RULE_DATA* b = s.AddRule(Rule(kTestTotalAxleSpacing, 10, 20, kResultClassify, 3), top, a);
  s.AddRule(Rule(kTestAlways, 0, 0, kResultStopThisRule, 0), top, b);
  // The second and third rules neither inherit the first one's axles nor its "*", the third not the
  // second's class: a Stop This Rule path keeps the class its parent handed down (none).
  EXPECT_EQ(ReadBack(s), (std::vector<std::string>{
                             "Class,# Axles,# Groups,Min Total Axle Spacing,Max Total Axle Spacing,Special Rules",
                             "2,2,2,,,*", "3,,2,10,20,", "0,,2,,,*"}));
}

// Axle spacing target 21, axles-in-group target 0 and group spacing target 25 get no column. Such
// a row keeps only its class and a "*".
TEST_F(RulePathCsvTest, TestsWithoutAColumnMarkTheRow) {
  ClassificationScheme s;
  RULE_DATA* a = s.AddRule(Rule(kTestAxleSpacing, 1, 2, kResultClassify, 1, 21), nullptr, nullptr);
  RULE_DATA* b = s.AddRule(Rule(kTestNumAxlesInGroup, 1, 2, kResultClassify, 2, 0), nullptr, a);
  RULE_DATA* c = s.AddRule(Rule(kTestGroupSpacing, 1, 2, kResultClassify, 3, 25), nullptr, b);
  s.AddRule(Rule(kTestNumAxles, 1, 1, kResultClassify, 4), nullptr, c);
  EXPECT_EQ(ReadBack(s), (std::vector<std::string>{"Class,# Axles,Special Rules", "1,,*", "2,,*", "3,,*", "4,1,"}));
}

// The " (*)" marker of user schemes is dropped, and "/" and ":" each become "-".
TEST(RulePathFile, NameFromTheSchemeCombo) {
  EXPECT_EQ(RulePathFileName("My Scheme (*)"), "My Scheme.csv");
  EXPECT_EQ(RulePathFileName("FHWA"), "FHWA.csv");
  EXPECT_EQ(RulePathFileName("a/b:c (*)"), "a-b-c.csv");
}

// Each of the 100000 rules is the only sub-rule of the one before, and only the deepest
// classifies, so the walk must yield exactly one path of class 9.
TEST(RulePathWalk, ADeepTreeNeedsNoDeepCallStack) {
  ClassificationScheme s;
  RULE_DATA* parent = nullptr;
  for (int i = 0; i < 100000; ++i)
    parent = s.AddRule(Rule(kTestNumAxles, 1, 1, i + 1 < 100000 ? kResultContinueTesting : kResultClassify, 9), parent,
                       nullptr);
  std::vector<RulePathState> paths;
  ExportRulePaths(s.GetRootRule(), RulePathState{}, paths);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].Class, 9);
}

}  // namespace
}  // namespace lwb
