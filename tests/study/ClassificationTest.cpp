#include <gtest/gtest.h>

#include "study/Classification.h"
#include "study/ProcessingAxles.h"

namespace lwb {
namespace {

RULE_DATA Rule(uint32_t type, uint32_t min, uint32_t max, uint32_t result, int32_t value = 0,
               uint32_t target = 0) {
  RULE_DATA r;
  r.TestType = type;
  r.Minimum = min;
  r.Maximum = max;
  r.ResultType = result;
  r.ResultValue = value;
  r.Target = target;
  return r;
}

RULE_DATA Else(RULE_DATA r) {
  r.ElseFlag = 1;
  return r;
}

CLUSTER_DATA Cluster(uint32_t axles, std::vector<int32_t> spacings = {}) {
  CLUSTER_DATA c;
  c.AxleCount = axles;
  c.AxleSpacings = std::move(spacings);
  return c;
}

const uint32_t kIndexes[4] = {0, 0, 3, 0};

TEST(Classification, WalksTheRuleTree) {
  ClassificationScheme empty;
  CLUSTER_DATA two = Cluster(2, {300, 0, 0});
  EXPECT_EQ(ClassifyCluster(&empty, &two, kIndexes), 0);
  EXPECT_EQ(ClassifyCluster(nullptr, &two, kIndexes), -1);
  EXPECT_EQ(ClassifyCluster(&empty, nullptr, kIndexes), -2);

  {  // inverted range: everything but two axles is class 2
    ClassificationScheme s;
    RULE_DATA r = Rule(kTestNumAxles, 2, 2, kResultClassify, 2);
    r.Invert = 1;
    s.AddRule(r, nullptr, nullptr);
    CLUSTER_DATA three = Cluster(3);
    EXPECT_EQ(ClassifyCluster(&s, &two, kIndexes), 0);
    EXPECT_EQ(ClassifyCluster(&s, &three, kIndexes), 2);
    CLUSTER_DATA huge = Cluster(256);
    EXPECT_EQ(ClassifyCluster(&s, &huge, kIndexes), 0);  // more than 255 axles: never walked
  }
  {  // array reads: entries beyond the cluster, target 0 and targets above the run's highest read 0
    struct Case {
      uint32_t target;
      uint32_t maxIndex;
      int expected;
    } cases[] = {{3, 3, 7}, {1, 3, 0}, {0, 3, 7}, {4, 3, 7}, {1, 0, 7}};
    for (const Case& c : cases) {
      ClassificationScheme s;
      s.AddRule(Rule(kTestAxleSpacing, 0, 0, kResultClassify, 7, c.target), nullptr, nullptr);
      const uint32_t idx[4] = {0, 0, c.maxIndex, 0};
      EXPECT_EQ(ClassifyCluster(&s, &two, idx), c.expected) << c.target << "/" << c.maxIndex;
    }
  }
  {  // a passing Continue Testing without sub-rules behaves like a failing rule
    ClassificationScheme s;
    RULE_DATA* a = s.AddRule(Rule(kTestAlways, 0, 0, kResultContinueTesting), nullptr, nullptr);
    s.AddRule(Else(Rule(kTestAlways, 0, 0, kResultClassify, 4)), nullptr, a);
    EXPECT_EQ(ClassifyCluster(&s, &two, kIndexes), 4);
  }
  {  // A fails, else-sibling B passes
    ClassificationScheme s;
    RULE_DATA* a = s.AddRule(Rule(kTestNumAxles, 5, 9, kResultClassify, 9), nullptr, nullptr);
    s.AddRule(Else(Rule(kTestNumAxles, 2, 2, kResultClassify, 5)), nullptr, a);
    EXPECT_EQ(ClassifyCluster(&s, &two, kIndexes), 5);
  }
  {  // coming back up out of A's sub-tree skips the else-sibling B
    ClassificationScheme s;
    RULE_DATA* a = s.AddRule(Rule(kTestNumAxles, 2, 2, kResultContinueTesting), nullptr, nullptr);
    s.AddRule(Rule(kTestNumAxles, 3, 3, kResultClassify, 3), a, nullptr);
    s.AddRule(Else(Rule(kTestAlways, 0, 0, kResultClassify, 6)), nullptr, a);
    EXPECT_EQ(ClassifyCluster(&s, &two, kIndexes), 0);
  }
  {  // Stop This Rule climbs to the parent's next sibling that is not an else rule; Not A Vehicle gives 0
    ClassificationScheme s;
    RULE_DATA* a = s.AddRule(Rule(kTestAlways, 0, 0, kResultContinueTesting), nullptr, nullptr);
    RULE_DATA* a1 = s.AddRule(Rule(kTestNumAxles, 2, 2, kResultStopThisRule), a, nullptr);
    s.AddRule(Rule(kTestAlways, 0, 0, kResultClassify, 1), a, a1);
    RULE_DATA* b = s.AddRule(Else(Rule(kTestAlways, 0, 0, kResultClassify, 2)), nullptr, a);
    RULE_DATA* c = s.AddRule(Rule(kTestNumAxles, 3, 3, kResultNotAVehicle), nullptr, b);
    s.AddRule(Rule(kTestAlways, 0, 0, kResultClassify, 8), nullptr, c);
    EXPECT_EQ(ClassifyCluster(&s, &two, kIndexes), 8);
    CLUSTER_DATA three = Cluster(3);
    EXPECT_EQ(ClassifyCluster(&s, &three, kIndexes), 1);
    a1->ResultType = kResultClassify;  // sanity: the first child classifies when it may
    a1->ResultValue = 11;
    EXPECT_EQ(ClassifyCluster(&s, &two, kIndexes), 11);
  }
}

TEST(Classification, PreparingTheWorkingCopyClosesSmallGapsAndFindsTheIndexes) {
  {
    std::unique_ptr<ClassificationScheme> none;
    uint32_t idx[4] = {9, 9, 9, 9};
    EXPECT_EQ(PrepareScheme(nullptr, none, idx), -1);
    EXPECT_EQ(none, nullptr);
  }

  ClassificationScheme loaded;
  RULE_DATA* top = loaded.AddRule(Rule(kTestNumAxles, 2, 2, kResultContinueTesting), nullptr, nullptr);
  RULE_DATA* r1 = loaded.AddRule(Rule(kTestAxleSpacing, 100, 302, kResultClassify, 2, 1), top, nullptr);
  RULE_DATA* r2 = loaded.AddRule(Rule(kTestAxleSpacing, 305, 400, kResultClassify, 3, 1), top, r1);
  RULE_DATA* r3 = loaded.AddRule(Rule(kTestAxleSpacing, 410, 400, kResultClassify, 3, 4), top, r2);
  loaded.AddRule(Rule(kTestAxleSpacing, 600, 700, kResultClassify, 3, 2), top, r3);
  RULE_DATA* g1 = loaded.AddRule(Rule(kTestGroupSpacing, 50, 90, kResultClassify, 4, 2), nullptr, top);
  RULE_DATA* g2 = loaded.AddRule(Rule(kTestGroupSpacing, 93, 99, kResultClassify, 4, 1), nullptr, g1);
  RULE_DATA* a = loaded.AddRule(Rule(kTestNumAxlesInGroup, 1, 2, kResultClassify, 4, 300), nullptr, g2);
  loaded.AddRule(Rule(kTestSpacingFromFirst, 1, 2, kResultClassify, 4, 6), nullptr, a);

  std::unique_ptr<ClassificationScheme> w;
  uint32_t idx[4] = {};
  ASSERT_EQ(PrepareScheme(&loaded, w, idx), 0);
  EXPECT_EQ(idx[kIndexAxlesPerGroup], 300u);
  EXPECT_EQ(idx[kIndexSpacingFromFirst], 6u);
  EXPECT_EQ(idx[kIndexAxleSpacing], 4u);
  EXPECT_EQ(idx[kIndexGroupSpacing], 2u);
  std::vector<uint32_t> minima;
  for (const RULE_DATA* r = w->GetRootRule(); r; r = r->NextPreOrder()) minima.push_back(r->Minimum);
  // 305 follows 302 closely and becomes 303; 410 and 600 lie too far above any maximum; the group spacing
  // rule 93 becomes 91.
  EXPECT_EQ(minima, (std::vector<uint32_t>{2, 100, 303, 410, 600, 50, 91, 1, 1}));
  EXPECT_EQ(r2->Minimum, 305u);  // the loaded scheme keeps its limits

  // A rule whose minimum lies just above its own maximum.
  ClassificationScheme own;
  own.AddRule(Rule(kTestAxleSpacing, 402, 400, kResultClassify, 1, 1), nullptr, nullptr);
  ASSERT_EQ(PrepareScheme(&own, w, idx), 0);
  EXPECT_EQ(w->GetRootRule()->Minimum, 401u);
}

}  // namespace
}  // namespace lwb
