#include "SchemeTable.h"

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
  double cmPer = 0;       // centimetres per table unit
  double resolution = 0;  // the smallest step the table writes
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

// A spacing condition: "a-b" (both ends included, to the table's resolution), "<x", "<=x", ">x", ">=x".
bool ParseSpacing(const std::string& s, const Unit& u, Range& r) {
  double a, b;
  const auto step = u.resolution;
  if (s.empty()) return false;
  if (s.rfind("<=", 0) == 0 && ParseNumber(s.substr(2), b)) {
    r = {0, Cm(b + step, u) - 1};
  } else if (s.rfind(">=", 0) == 0 && ParseNumber(s.substr(2), a)) {
    r = {Cm(a, u), kNoLimit};
  } else if (s[0] == '<' && ParseNumber(s.substr(1), b)) {
    if (Cm(b, u) == 0) return false;
    r = {0, Cm(b, u) - 1};
  } else if (s[0] == '>' && ParseNumber(s.substr(1), a)) {
    r = {Cm(a + step, u), kNoLimit};
  } else {
    const size_t dash = s.find('-');
    if (dash == std::string::npos || !ParseNumber(s.substr(0, dash), a) ||
        !ParseNumber(s.substr(dash + 1), b))
      return false;
    r = {Cm(a, u), Cm(b + step, u) - 1};
  }
  return r.min <= r.max;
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
        unit = {30.48, 0.01};
      else if (w[1] == "m")
        unit = {100.0, 0.01};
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
