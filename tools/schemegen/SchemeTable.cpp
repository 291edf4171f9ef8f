#include "SchemeTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <vector>

namespace lwb::schemegen {

namespace {

constexpr uint32_t kNoLimit = std::numeric_limits<uint32_t>::max();
constexpr uint32_t kMaxAxles = 255;

struct Range {
  uint32_t min = 0;
  uint32_t max = 0;
};

struct Unit {
  double cmPer = 0;  // centimetres per table unit
  // The table writes lengths in steps (hundredths of the unit); a step is stepCmNum / stepCmDen cm.
  int64_t stepCmNum = 0;
  int64_t stepCmDen = 1;
};

bool ParseNumber(const std::string& s, double& v) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  return ec == std::errc() && p == end && v >= 0;
}

bool ParseWhole(const std::string& s, uint32_t& v) {
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  return ec == std::errc() && p == end;
}

uint32_t Cm(double v, const Unit& u) {
  return static_cast<uint32_t>(std::lround(v * u.cmPer));
}

// A length of the table in whole steps (hundredths); false when it has more decimals than that.
bool ParseSteps(const std::string& s, int64_t& steps) {
  double v;
  if (!ParseNumber(s, v) || v > 1e9) return false;
  steps = std::llround(v * 100.0);
  return std::fabs(v * 100.0 - static_cast<double>(steps)) < 1e-6;
}

int64_t CeilDiv(int64_t a, int64_t b) {
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// The first whole centimetre whose length, rounded to the table's step (halves up), is at least
// `steps` steps: L rounds to >= n exactly when L >= (n - 1/2) steps.
int64_t FirstCmAtLeast(int64_t steps, const Unit& u) {
  return std::max<int64_t>(0, CeilDiv((2 * steps - 1) * u.stepCmNum, 2 * u.stepCmDen));
}

// The last whole centimetre whose rounded length is at most `steps` steps: L < (n + 1/2) steps.
int64_t LastCmAtMost(int64_t steps, const Unit& u) {
  return CeilDiv((2 * steps + 1) * u.stepCmNum, 2 * u.stepCmDen) - 1;
}

// A spacing condition: "a-b" (both ends included, to the table's resolution), "<x", "<=x", ">x", ">=x".
// A row covers every whole centimetre whose length, rounded to the table's step, the row's text holds;
// so rows that meet in the table (10.10 / 10.11) meet in centimetres without a gap or an overlap.
bool ParseSpacing(const std::string& s, const Unit& u, Range& r) {
  int64_t a = 0, b = 0;
  int64_t lo = 0, hi = kNoLimit;
  if (s.empty()) return false;
  if (s.rfind("<=", 0) == 0 && ParseSteps(s.substr(2), b)) {
    hi = LastCmAtMost(b, u);
  } else if (s.rfind(">=", 0) == 0 && ParseSteps(s.substr(2), a)) {
    lo = FirstCmAtLeast(a, u);
  } else if (s[0] == '<' && ParseSteps(s.substr(1), b)) {
    if (b == 0) return false;
    hi = LastCmAtMost(b - 1, u);
  } else if (s[0] == '>' && ParseSteps(s.substr(1), a)) {
    lo = FirstCmAtLeast(a + 1, u);
  } else {
    const size_t dash = s.find('-');
    if (dash == std::string::npos || !ParseSteps(s.substr(0, dash), a) || !ParseSteps(s.substr(dash + 1), b))
      return false;
    lo = FirstCmAtLeast(a, u);
    hi = LastCmAtMost(b, u);
  }
  if (lo < 0 || hi < lo || hi > static_cast<int64_t>(kNoLimit)) return false;
  r = {static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)};
  return true;
}

// A count condition: "n", "a-b", "n+", ">n".
bool ParseCount(const std::string& s, Range& r) {
  uint32_t a, b;
  if (s.size() > 1 && s.back() == '+' && ParseWhole(s.substr(0, s.size() - 1), a)) {
    r = {a, kMaxAxles};
  } else if (s[0] == '>' && ParseWhole(s.substr(1), a)) {
    r = {a + 1, kMaxAxles};
  } else if (ParseWhole(s, a)) {
    r = {a, a};
  } else {
    const size_t dash = s.find('-');
    if (dash == std::string::npos || !ParseWhole(s.substr(0, dash), a) || !ParseWhole(s.substr(dash + 1), b))
      return false;
    r = {a, b};
  }
  return r.min <= r.max && r.max <= kMaxAxles;
}

struct Test {
  uint32_t type;
  uint32_t target;
  Range range;
};

}  // namespace

bool BuildSchemeFromTable(const std::string& text, ClassificationScheme& scheme, std::string& error) {
  scheme = ClassificationScheme();
  scheme.SchemeId = 0;
  Unit unit;
  std::vector<std::pair<int, std::vector<Test>>> rows;  // class, tests
  std::vector<std::pair<std::string, bool>> classes;    // description, truck

  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty()) continue;
    const std::string& key = w[0];

    if (key == "name") {
      continue;  // the file name names the scheme
    } else if (key == "id" && w.size() == 2) {
      uint32_t id;
      if (!ParseWhole(w[1], id) || id >= ClassificationScheme::kFirstUserId)
        return fail("a shipped ID is below 1000");
      scheme.SchemeId = id;
    } else if (key == "unit" && w.size() == 2) {
      if (w[1] == "ft")
        unit = {30.48, 3048, 10000};  // a hundredth of a foot is 0.3048 cm
      else if (w[1] == "m")
        unit = {100.0, 1, 1};  // a hundredth of a metre is 1 cm
      else
        return fail("unit is ft or m");
    } else if ((key == "max-axle-spacing" || key == "group-spacing") && w.size() == 2) {
      double v;
      if (unit.cmPer == 0) return fail("unit comes first");
      if (!ParseNumber(w[1], v)) return fail("bad length");
      (key == "group-spacing" ? scheme.GroupAxleSpacing : scheme.MaxAxleSpacing) = Cm(v, unit);
    } else if (key == "unclassified" && w.size() >= 2) {
      auto& u = scheme.Unclassified;
      if (w[1] == "leave") {
        u.Method = kUnclassifiedLeave;
      } else if (w[1] == "re-cluster") {
        u.Method = kUnclassifiedRecluster;
        u.UseAllAxles = w.size() == 3 && w[2] == "use-all-axles";
        if (w.size() == 3 && !u.UseAllAxles) return fail("unknown re-cluster option");
      } else {
        return fail("unclassified is leave or re-cluster");
      }
    } else if (key == "class" && w.size() >= 4) {
      uint32_t n;
      if (!ParseWhole(w[1], n) || n != classes.size() + 1) return fail("classes are numbered 1, 2, 3, ...");
      if (w[2] != "truck" && w[2] != "-") return fail("the truck column is truck or -");
      std::string description = w[3];
      for (size_t i = 4; i < w.size(); ++i) description += " " + w[i];
      classes.emplace_back(description, w[2] == "truck");
    } else if (key == "rule" && w.size() >= 3) {
      if (unit.cmPer == 0) return fail("unit comes first");
      uint32_t cls;
      if (!ParseWhole(w[1], cls) || cls == 0 || cls > 255) return fail("bad class");
      std::vector<Test> tests;
      Range r;
      if (!ParseCount(w[2], r)) return fail("bad axle count");
      tests.push_back({kTestNumAxles, 0, r});
      if (w.size() > 3 && w[3] != "-") {
        if (!ParseCount(w[3], r)) return fail("bad group count");
        tests.push_back({kTestNumGroups, 0, r});
      }
      for (size_t i = 4; i < w.size(); ++i) {
        if (w[i] == "-") continue;
        if (!ParseSpacing(w[i], unit, r)) return fail("bad spacing " + w[i]);
        tests.push_back({kTestAxleSpacing, static_cast<uint32_t>(i - 3), r});
      }
      rows.emplace_back(static_cast<int>(cls), tests);
    } else {
      return fail("cannot read \"" + key + "\"");
    }
  }
  if (classes.empty() || classes.size() > 255) return fail("no classes");
  if (scheme.SchemeId == 0) return fail("no id");

  scheme.SetClassCount(static_cast<uint8_t>(classes.size()));
  for (size_t i = 0; i < classes.size(); ++i) {
    scheme.Classes[i].SetDescription(classes[i].first);
    scheme.Classes[i].Truck = classes[i].second ? 1 : 0;
  }

  RULE_DATA* lastRow = nullptr;
  for (const auto& [cls, tests] : rows) {
    if (cls > static_cast<int>(classes.size())) {
      error = "a rule names class " + std::to_string(cls) + ", which the table does not define";
      return false;
    }
    RULE_DATA* parent = nullptr;
    for (size_t i = 0; i < tests.size(); ++i) {
      RULE_DATA v;
      v.TestType = tests[i].type;
      v.Target = tests[i].target;
      v.Minimum = tests[i].range.min;
      v.Maximum = tests[i].range.max;
      const bool last = i + 1 == tests.size();
      v.ResultType = last ? kResultClassify : kResultContinueTesting;
      v.ResultValue = last ? cls : 0;
      RULE_DATA* node = scheme.AddRule(v, parent, parent ? nullptr : lastRow);
      if (!parent) lastRow = node;
      parent = node;
    }
  }
  return true;
}

}  // namespace lwb::schemegen
