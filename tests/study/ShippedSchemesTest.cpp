// The shipped schemes of the "default" folder: they load cleanly, match what the generator makes from
// the readable tables, and classify the textbook vehicles of their tables.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SchemeTestSupport.h"
#include "study/Classification.h"
#include "study/ClassificationScheme.h"
#include "study/ProcessingAxles.h"

namespace fs = std::filesystem;
using lwb::ClassificationScheme;

namespace {

fs::path SourceDir() {
  return fs::path(LWB_TEST_SOURCE_DIR);
}

// The build tree, where the build regenerates the shipped schemes.
fs::path BinaryDir() {
  return fs::path(LWB_TEST_BINARY_DIR);
}

std::unique_ptr<ClassificationScheme> LoadShipped(const std::string& name) {
  auto s = std::make_unique<ClassificationScheme>();
  EXPECT_EQ(s->LoadFromFile((SourceDir() / "data" / "default" / (name + ".lwq")).string()), 0) << name;
  return s;
}

// Classifies a vehicle given by its axle spacings through the processing's rule walk: groups are runs
// of axles closer than the scheme's group spacing.
class Classifier {
 public:
  explicit Classifier(const ClassificationScheme& scheme) : scheme_(scheme) {
    EXPECT_EQ(lwb::PrepareScheme(&scheme, working_, maxIndex_), 0);
  }
  int operator()(const std::vector<double>& spacings, double cmPerUnit) const {
    lwb::CLUSTER_DATA c;
    c.AxleCount = static_cast<uint32_t>(spacings.size() + 1);
    c.GroupCount = 1;
    for (double s : spacings) {
      const auto cm = static_cast<int32_t>(std::lround(s * cmPerUnit));
      c.AxleSpacings.push_back(cm);
      c.Length += static_cast<uint32_t>(cm);
      if (static_cast<uint32_t>(cm) >= scheme_.GroupAxleSpacing) ++c.GroupCount;
    }
    c.AxleSpacings.resize(std::max<size_t>(c.AxleSpacings.size(), maxIndex_[lwb::kIndexAxleSpacing]));
    return lwb::ClassifyCluster(working_.get(), &c, maxIndex_);
  }

 private:
  const ClassificationScheme& scheme_;
  std::unique_ptr<ClassificationScheme> working_;
  uint32_t maxIndex_[4] = {};
};

}  // namespace

TEST(ShippedSchemes, LoadCleanlyAndMatchTheGenerator) {
  struct {
    const char* name;
    uint32_t id;
    int classes;
    const char* firstClass;
  } cases[] = {{"FHWA", 1, 13, "Motorcycles"}, {"AustRoads", 2, 12, "SV Short Vehicle"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path shipped = SourceDir() / "data" / "default" / (std::string(c.name) + ".lwq");
    auto s = LoadShipped(c.name);
    EXPECT_EQ(ClassificationScheme::ComputeChecksum(*s), s->Checksum);
    EXPECT_EQ(s->SchemeId, c.id);
    EXPECT_LT(s->SchemeId, 1000u);
    EXPECT_EQ(s->ClassCount, c.classes);
    EXPECT_EQ(s->GetClass(1)->GetDescription(), c.firstClass);
    EXPECT_TRUE(s->HasRules());
    EXPECT_EQ(s->Unclassified.Method, lwb::kUnclassifiedRecluster);
    // Every rule classifies into a class the scheme defines.
    for (const lwb::RULE_DATA* r = s->GetRootRule(); r; r = r->NextPreOrder()) {
      if (r->ResultType == lwb::kResultClassify) {
        EXPECT_NE(s->CheckedClass(r->ResultValue), 0);
      }
    }

    // Written again the file is the same bytes.
    lwb::platform::ByteWriter w;
    ClassificationScheme::WriteToHandle(*s, w);
    const auto bytes = lwb::test::ReadFileBytes(shipped);
    ASSERT_EQ(bytes.size(), w.size() + 23);
    EXPECT_TRUE(std::equal(w.data().begin(), w.data().end(), bytes.begin() + 23));

    // The build regenerates the file from its table; the checked-in copy must be the same.
    const fs::path generated = BinaryDir() / "generated" / "default" / (std::string(c.name) + ".lwq");
    ASSERT_TRUE(fs::exists(generated)) << generated;
    EXPECT_EQ(lwb::test::ReadFileBytes(generated), bytes)
        << "data/default is out of date: build the target update-shipped-schemes";
  }
}

TEST(ShippedSchemes, FhwaClassifiesTheTextbookVehicles) {
  auto s = LoadShipped("FHWA");
  Classifier classify(*s);
  constexpr double kFeet = 30.48;
  struct {
    const char* vehicle;
    std::vector<double> spacings;
    int want;
  } cases[] = {
      {"motorcycle", {4.8}, 1},
      {"car", {9.0}, 2},
      {"pickup", {12.0}, 3},
      {"box truck", {18.0}, 5},
      {"bus", {25.0}, 4},
      {"dump truck", {15.0, 4.3}, 6},
      {"car with trailer", {9.0, 12.0}, 2},
      {"3S2 tractor-semitrailer", {17.0, 4.3, 33.0, 4.1}, 9},
      {"2S1-2 double", {12.0, 22.0, 9.0, 22.0}, 11},
      {"3S3", {17.0, 4.3, 33.0, 4.1, 4.1}, 10},
      {"seven axles", {12.0, 4.3, 22.0, 4.1, 9.0, 22.0}, 13},
      {"two axles too far apart", {45.0}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(classify(c.spacings, kFeet), c.want) << c.vehicle;
  // Neighbouring rows adjoin to the centimetre: 308 cm is 10.10 ft, 309 cm 10.14 ft.
  EXPECT_EQ(classify({308}, 1.0), 2);
  EXPECT_EQ(classify({309}, 1.0), 3);
  EXPECT_EQ(classify({182}, 1.0), 1);
  EXPECT_EQ(classify({183}, 1.0), 2);
  EXPECT_EQ(classify({30}, 1.0), 0);  // 0.98 ft: shorter than any row
  EXPECT_EQ(classify({31}, 1.0), 1);  // 1.02 ft
}

// Every spacing limit of a shipped scheme against its table row, read straight from the table text:
// a whole centimetre belongs to a row exactly when its length, rounded to the table's hundredths,
// lies in the row's range.
TEST(ShippedSchemes, SpacingLimitsHoldEveryCentimetreOfTheirTableRow) {
  struct Unit {
    const char* name;
    int64_t cmNum, cmDen;  // one hundredth of the table's unit in centimetres: cmNum / cmDen
  } units[] = {{"FHWA", 3048, 10000}, {"AustRoads", 1, 1}};
  for (const Unit& u : units) {
    SCOPED_TRACE(u.name);
    auto s = LoadShipped(u.name);
    std::ifstream table(SourceDir() / "tools" / "schemegen" / "tables" / (std::string(u.name) + ".table"));
    ASSERT_TRUE(table);
    // The length of L cm in hundredths of the unit, rounded half up.
    auto hundredths = [&](int64_t cm) { return (2 * cm * u.cmDen + u.cmNum) / (2 * u.cmNum); };
    auto parse = [](const std::string& t) {
      const size_t dot = t.find('.');
      int64_t whole = std::stoll(t.substr(0, dot)), frac = 0;
      if (dot != std::string::npos) frac = std::stoll((t.substr(dot + 1) + "00").substr(0, 2));
      return whole * 100 + frac;
    };
    const lwb::RULE_DATA* row = s->GetRootRule();
    int checked = 0;
    for (std::string line; std::getline(table, line);) {
      line = line.substr(0, line.find('#'));
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      if (w.empty() || w[0] != "rule") continue;
      ASSERT_NE(row, nullptr) << line;
      // The row's chain: axle count, group count when given, then the spacings in column order.
      std::vector<const lwb::RULE_DATA*> spacingTests;
      for (const lwb::RULE_DATA* t = row; t; t = t->FirstChild)
        if (t->TestType == lwb::kTestAxleSpacing) spacingTests.push_back(t);
      size_t next = 0;
      for (size_t col = 4; col < w.size(); ++col) {
        if (w[col] == "-") continue;
        ASSERT_LT(next, spacingTests.size()) << line;
        const lwb::RULE_DATA* t = spacingTests[next++];
        EXPECT_EQ(t->Target, col - 3) << line;
        const std::string& c = w[col];
        std::function<bool(int64_t)> holds;
        if (c.rfind("<=", 0) == 0) {
          holds = [v = parse(c.substr(2))](int64_t h) { return h <= v; };
        } else if (c.rfind(">=", 0) == 0) {
          holds = [v = parse(c.substr(2))](int64_t h) { return h >= v; };
        } else if (c[0] == '<') {
          holds = [v = parse(c.substr(1))](int64_t h) { return h < v; };
        } else if (c[0] == '>') {
          holds = [v = parse(c.substr(1))](int64_t h) { return h > v; };
        } else {
          const size_t dash = c.find('-');
          holds = [a = parse(c.substr(0, dash)), b = parse(c.substr(dash + 1))](int64_t h) {
            return a <= h && h <= b;
          };
        }
        for (int64_t cm = 0; cm <= 3000; ++cm) {
          const bool inRow = holds(hundredths(cm));
          const bool inLimits = t->Minimum <= cm && cm <= t->Maximum;
          if (inRow != inLimits) {
            ADD_FAILURE() << line << ": column S" << col - 3 << " at " << cm << " cm (limits " << t->Minimum
                          << ".." << t->Maximum << ")";
            break;
          }
        }
        ++checked;
      }
      EXPECT_EQ(next, spacingTests.size()) << line;
      row = row->NextSibling;
    }
    EXPECT_EQ(row, nullptr) << "the scheme has more rows than its table";
    EXPECT_GT(checked, 10);
  }
}

TEST(ShippedSchemes, AustRoadsClassifiesCommonVehicles) {
  auto s = LoadShipped("AustRoads");
  Classifier classify(*s);
  struct {
    const char* vehicle;
    std::vector<double> spacings;  // metres
    int want;
  } cases[] = {
      {"car", {2.7}, 1},
      {"car towing a trailer", {2.7, 3.0}, 2},
      {"two-axle truck", {5.0}, 3},
      {"three-axle rigid truck", {5.0, 1.3}, 4},
      {"four-axle twin-steer truck", {1.8, 4.5, 1.3}, 5},
      {"three-axle articulated", {3.5, 6.0}, 6},
      {"four-axle articulated", {3.5, 1.3, 7.0}, 7},
      {"five-axle articulated", {3.5, 1.3, 7.0, 1.3}, 8},
      {"six-axle semi-trailer", {3.5, 1.3, 6.0, 1.2, 1.2}, 9},
      {"B-double", {3.5, 1.3, 5.0, 1.2, 1.2, 5.5, 1.2, 1.2}, 10},
      {"double road train", {3.5, 1.3, 5.0, 1.2, 1.2, 3.0, 5.0, 1.2, 1.2}, 11},
  };
  for (const auto& c : cases) EXPECT_EQ(classify(c.spacings, 100.0), c.want) << c.vehicle;
}
