/*
 * Turns typed field text for the classification-scheme editor into checked values, and turns rules
 * and schemes back into text. Lengths are stored in centimetres and converted to the display unit
 * in both directions. The scheme helpers build the sorted combo list and compare a snapshot taken
 * when the schemes were read with the edited schemes. ExportRulePaths flattens a rule tree into
 * one state per ending path. BuildRulePathTable makes table rows from those states and decides
 * which columns to keep, and RulePathCsv writes only the kept columns.
 */
#include "views/ClassificationRulesModel.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "platform/Text.h"
#include "study/ClassificationSchemeList.h"
#include "study/KmxHelperFunctions.h"

namespace lwb::schemeeditor {

namespace fs = std::filesystem;

namespace {

// Treats every byte up to and including a space as blank, control characters among them.
std::string Trimmed(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

FieldValue Refused(std::string message) {
  FieldValue v;
  v.Message = std::move(message);
  return v;
}

FieldValue Accepted(uint32_t value) {
  FieldValue v;
  v.Ok = true;
  v.Value = value;
  return v;
}

// A whole number from `low` to `high`; an empty text is 0.
FieldValue CheckRange(std::string_view text, int64_t low, int64_t high, const std::string& fieldName) {
  // Example: "" or "  " is read as 0. A negative value that is allowed is cast to its unsigned
  // form, so -1 is stored as 4294967295.
  const std::string t = Trimmed(text);
  const auto n = t.empty() ? std::optional<int64_t>(0) : ReadInteger(t);
  if (!n || *n < low || *n > high)
    return Refused(fieldName + " must be a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ".");
  return Accepted(static_cast<uint32_t>(*n));
}

bool IsLengthTest(uint32_t type) {
  return type == kTestAxleSpacing || type == kTestGroupSpacing || type == kTestTotalAxleSpacing ||
         type == kTestSpacingFromFirst;
}

std::string Unsigned(uint32_t v) { return std::to_string(v); }

}  // namespace

// Inches are truncated, not rounded. Example: 100 cm shows as 39 in, and DisplayToCm turns 39 in
// back into 99 cm, since 99.06 + 0.5 truncates to 99.
int CmToDisplay(int cm, int unit) {
  if (unit != kInches) return cm;
  return static_cast<int>(cm * 0.3937007874015748);
}

int DisplayToCm(int value, int unit) {
  if (unit != kInches) return value;
  return static_cast<int>(value * 2.54 + 0.5);
}

// The no-limit value shows as an empty field, which CheckMaxLength reads back as no limit.
std::string LengthText(uint32_t cm, int unit) {
  if (cm == kNoLengthLimit) return {};
  return std::to_string(CmToDisplay(static_cast<int>(cm), unit));
}

// Example: a Num Axles test from 2 to 3 with Classify 5 reads "if Num Axles is between 2 and 3
// then Classify as 5". Length bounds are converted to the display unit unless they equal
// kNoLengthLimit, which is shown raw.
std::string RuleText(const RULE_DATA& r, int unit) {
  std::string text;
  if (r.ElseFlag) text += "otherwise ";
  if (r.TestType != kTestAlways) {
    text += "if ";
    const std::string target = Unsigned(r.Target);
    switch (r.TestType) {
      case kTestNumAxles: text += "Num Axles "; break;
      case kTestNumGroups: text += "Num Groups "; break;
      case kTestAxleSpacing: text += "Axle Spacing #" + target + " "; break;
      case kTestGroupSpacing: text += "Group Spacing #" + target + " "; break;
      case kTestNumAxlesInGroup: text += "Group #" + target + "'s Num Axles "; break;
      case kTestTotalAxleSpacing: text += "Total Axle Spacing "; break;
      case kTestSpacingFromFirst: text += "Spacing From First Axle to axle #" + target + " "; break;
      default: break;
    }
    text += "is ";
    if (r.Invert) text += "not ";
    const bool length = IsLengthTest(r.TestType);
    auto shown = [&](uint32_t v) {
      return length && v != kNoLengthLimit ? static_cast<uint32_t>(CmToDisplay(static_cast<int>(v), unit)) : v;
    };
    if (r.Minimum == r.Maximum)
      text += Unsigned(shown(r.Minimum)) + " ";
    else
      text += "between " + Unsigned(shown(r.Minimum)) + " and " + Unsigned(shown(r.Maximum)) + " ";
    text += "then ";
  }
  const std::string value = Unsigned(static_cast<uint32_t>(r.ResultValue));
  switch (r.ResultType) {
    case kResultClassify: text += "Classify as " + value; break;
    case kResultNotAVehicle: text += "this is Not A Vehicle"; break;
    case kResultStopThisRule: text += "Leave This Test"; break;
    case kResultJumpToRule: text += "Jump to rule #" + value; break;
    default: break;
  }
  return text;
}

// ---------------------------------------------------------------------------------------------------
// Number fields

std::optional<int64_t> ReadInteger(std::string_view text) {
  // At most 18 digits are accepted, so value * 10 cannot overflow int64. "+5" gives 5, while "-",
  // "1 2" and "5x" give nothing.
  const std::string t = Trimmed(text);
  if (t.empty()) return std::nullopt;
  size_t start = (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (start == t.size() || t.size() - start > 18) return std::nullopt;
  int64_t value = 0;
  for (size_t i = start; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    value = value * 10 + (t[i] - '0');
  }
  return t[0] == '-' ? -value : value;
}

FieldValue CheckLength(std::string_view text, int unit, const std::string& fieldName) {
  // The upper bound is INT_MAX centimetres in the display unit, so the value converted back to
  // centimetres still fits in int.
  FieldValue v = CheckRange(text, 0, CmToDisplay(INT_MAX, unit), fieldName);
  if (v.Ok) v.Value = static_cast<uint32_t>(DisplayToCm(static_cast<int>(v.Value), unit));
  return v;
}

FieldValue CheckMaxLength(std::string_view text, int unit, const std::string& fieldName) {
  if (Trimmed(text).empty()) return Accepted(kNoLengthLimit);
  return CheckLength(text, unit, fieldName);
}

FieldValue CheckByte(std::string_view text, const std::string& fieldName) {
  return CheckRange(text, 0, 255, fieldName);
}

FieldValue CheckCount(std::string_view text, const std::string& fieldName) {
  return CheckRange(text, 0, UINT32_MAX, fieldName);
}

FieldValue CheckPercent(std::string_view text) {
  const std::string t = Trimmed(text);
  // Values outside the range are clamped rather than refused: 150 becomes 100 and -5 becomes 0.
  if (t.empty()) return Accepted(CLASS_TABLE_ENTRY::kEmptyShare);
  const auto n = ReadInteger(t);
  if (!n) return Refused("The percentage must be a whole number from 0 to 100, or empty.");
  return Accepted(static_cast<uint32_t>(std::clamp<int64_t>(*n, 0, 100)));
}

uint8_t ClassCountOf(std::string_view text) {
  // Unreadable text gives 1, 0 gives 1, and 300 gives 255.
  const auto n = ReadInteger(text);
  return static_cast<uint8_t>(std::clamp<int64_t>(n.value_or(1), 1, 255));
}

FieldValue CheckSchemeId(std::string_view text, const std::string& fieldName) {
  // Shown signed; a number typed as the unsigned value is taken as well.
  return CheckRange(text, INT32_MIN, UINT32_MAX, fieldName);
}

DivisorValue CheckDivisor(std::string_view text) {
  DivisorValue v;
  const std::string t = Trimmed(text);
  double d = 0;
  // from_chars takes no leading '+', and the end test refuses trailing text. Example: "1.5"
  // passes, while "2x", "0" and "1e7" are refused.
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(d) || d <= 0 ||
      d > 1e6) {
    v.Message = "The number of axles to divide by must be a number above 0.";
    return v;
  }
  v.Ok = true;
  v.Value = static_cast<float>(d);
  return v;
}

// Writes three decimals and then strips trailing zeros and the point. Example: 2.5 gives "2.500"
// and then "2.5", and 2 gives "2". A tiny negative value gives "-0.000", then "-0", then "0".
std::string DivisorText(float divisor) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, static_cast<double>(divisor),
                                       std::chars_format::fixed, 3);
  if (ec != std::errc()) return "0";
  std::string s(buf, end);
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

// ---------------------------------------------------------------------------------------------------
// Scheme files and the scheme combo

std::string UniqueSchemeFileName(const std::string& schemesFolder, const std::string& wanted) {
  // Tries base, base(1), base(2)… until no .lwq file of that name exists, and returns the name
  // without the extension. An error while testing existence ends the search at the current
  // candidate.
  const std::string base = CleanFileName(wanted);
  std::string candidate = base;
  std::error_code ec;
  for (int n = 1; fs::exists(fs::path(schemesFolder) / (candidate + ".lwq"), ec); ++n)
    candidate = base + "(" + std::to_string(n) + ")";
  return candidate;
}

std::string SchemeFileNameProblem(const std::string& cleanedName) {
  if (cleanedName.empty()) return "Please enter a name for the scheme.";
  // The 4 counts the ".lwq" extension.
  if (cleanedName.size() + 4 > ClassificationSchemeExtended::kMaxNameLength)
    return "The name is too long for a file name. Please enter a shorter name.";
  return {};
}

// Each item keeps its list index, so sorting does not lose the mapping back to the list. Names are
// sorted case-insensitively, and an exact comparison breaks ties between names that differ only in
// case.
std::vector<SchemeItem> SchemeComboItems(const ClassificationSchemeList& list, bool hiddenMode) {
  std::vector<SchemeItem> items;
  for (int i = 0; i < list.GetCount(); ++i) {
    const ClassificationSchemeExtended* e = list.GetItem(i);
    if (e->State == kSchemeUsable || hiddenMode) items.push_back({e->GetDisplayName(), i});
  }
  std::stable_sort(items.begin(), items.end(), [](const SchemeItem& a, const SchemeItem& b) {
    const std::string la = platform::AsciiLower(a.Text);
    const std::string lb = platform::AsciiLower(b.Text);
    return la != lb ? la < lb : a.Text < b.Text;
  });
  return items;
}

// The copies are in list order, so EditedSchemeNames can pair copy i with item i.
std::vector<std::unique_ptr<ClassificationScheme>> SnapshotSchemes(const ClassificationSchemeList& list) {
  std::vector<std::unique_ptr<ClassificationScheme>> copies;
  for (int i = 0; i < list.GetCount(); ++i) copies.push_back(list.GetItem(i)->Scheme.Clone());
  return copies;
}

bool SchemeEdited(const ClassificationScheme& s, const ClassificationScheme& asRead) {
  return s.CompareHeader(&asRead) != 0 || s.CompareClasses(&asRead) != 0 ||
         s.CompareUnclassified(&asRead) != 0 || s.CompareRules(&asRead) != 0;
}

std::vector<std::string> EditedSchemeNames(const ClassificationSchemeList& list,
                                           const std::vector<std::unique_ptr<ClassificationScheme>>& asRead,
                                           int skipIndex) {
  std::vector<std::string> names;
  // Only indices present in both the list and the snapshot are compared, so a scheme added after
  // the snapshot is never reported.
  for (int i = 0; i < list.GetCount() && i < static_cast<int>(asRead.size()); ++i)
    if (i != skipIndex && SchemeEdited(list.GetItem(i)->Scheme, *asRead[i]))
      names.push_back(list.GetItem(i)->GetDisplayName());
  return names;
}

// ---------------------------------------------------------------------------------------------------
// Rule paths

namespace {

// Column layout of the path table.
constexpr int kColClass = 0;
constexpr int kColAxles = 1;
constexpr int kColGroups = 3;
constexpr int kColTotal = 5;
constexpr int kColSpecial = 7;
constexpr int kColSpacing = 8;       // 20 pairs
constexpr int kColGroupAxles = 50;   // 21 pairs (group 21 right after group 20)
constexpr int kColGroupSpacing = 92; // 20 pairs
constexpr int kColumns = kColGroupSpacing + 2 * RulePathState::kSpacings;

// Applies one rule's test to the state handed to it.
void ApplyTest(const RULE_DATA& r, RulePathState& t) {
  // Targets are 1-based. A test sets its range, replacing any range an ancestor set for the same
  // quantity. Else and Invert tests are marked Special because the columns cannot show them.
  const uint32_t k = r.Target;
  auto inSpacings = [k] { return k >= 1 && k <= RulePathState::kSpacings; };
  switch (r.TestType) {
    case kTestNumAxles: t.AxlesMin = r.Minimum; t.AxlesMax = r.Maximum; break;
    case kTestNumGroups: t.GroupsMin = r.Minimum; t.GroupsMax = r.Maximum; break;
    case kTestTotalAxleSpacing: t.TotalSpacingMin = r.Minimum; t.TotalSpacingMax = r.Maximum; break;
    case kTestAxleSpacing:
      if (inSpacings()) {
        t.AxleSpacingMin[k - 1] = r.Minimum;
        t.AxleSpacingMax[k - 1] = r.Maximum;
      } else {
        t.Special = true;  // no column shows this test
      }
      break;
    case kTestGroupSpacing:
      if (inSpacings()) {
        t.GroupSpacingMin[k - 1] = r.Minimum;
        t.GroupSpacingMax[k - 1] = r.Maximum;
      } else {
        t.Special = true;
      }
      break;
    case kTestNumAxlesInGroup:
      if (k >= 1 && k <= RulePathState::kGroups) {
        t.GroupAxlesMin[k - 1] = r.Minimum;
        t.GroupAxlesMax[k - 1] = r.Maximum;
      } else {
        t.Special = true;
      }
      break;
    case kTestSpacingFromFirst: t.Special = true; break;
    default: break;
  }
  if (r.ElseFlag || r.Invert) t.Special = true;
}

}  // namespace

// Only a rule without children ends a path, and its result fills Class or marks Special. Example:
// "Num Axles 2 to 2" with the children "Axle Spacing #1 0 to 300, Classify 3" and "Classify 4"
// gives two paths, both with 2 axles.
void ExportRulePaths(const RULE_DATA* rule, const RulePathState& state, std::vector<RulePathState>& paths) {
  // Depth-first with a stack of its own: a deep tree read from a file cannot exhaust the call stack.
  struct Level {
    const RULE_DATA* next;
    RulePathState handed;
  };
  std::vector<Level> levels{{rule, state}};
  while (!levels.empty()) {
    const RULE_DATA* r = levels.back().next;
    if (!r) {
      levels.pop_back();
      continue;
    }
    // The level advances to the sibling before any child level is pushed, so the walk resumes
    // there once the child level is popped.
    levels.back().next = r->NextSibling;
    RulePathState t = levels.back().handed;  // every rule of a level starts from what its parent handed down
    ApplyTest(*r, t);
    if (r->FirstChild) {
      levels.push_back({r->FirstChild, t});
      continue;
    }
    switch (r->ResultType) {
      case kResultClassify: t.Class = r->ResultValue; break;
      case kResultNotAVehicle: t.Class = 0; break;
      case kResultStopThisRule:
      case kResultJumpToRule: t.Special = true; break;
      default: continue;  // Continue Testing without sub-rules ends nowhere
    }
    paths.push_back(t);
  }
}

RulePathTable BuildRulePathTable(const RULE_DATA* root, int unit) {
  RulePathTable table;
  auto& h = table.Headers;
  h.assign(kColumns, std::string());
  h[kColClass] = "Class";
  h[kColAxles] = "Min Axles";
  h[kColAxles + 1] = "Max Axles";
  h[kColGroups] = "Min Groups";
  h[kColGroups + 1] = "Max Groups";
  h[kColTotal] = "Min Total Axle Spacing";
  h[kColTotal + 1] = "Max Total Axle Spacing";
  h[kColSpecial] = "Special Rules";
  for (int k = 1; k <= RulePathState::kSpacings; ++k) {
    const std::string n = std::to_string(k);
    h[kColSpacing + 2 * (k - 1)] = "Spacing " + n + " Min";
    h[kColSpacing + 2 * (k - 1) + 1] = "Spacing " + n + " Max";
    h[kColGroupSpacing + 2 * (k - 1)] = "Group Spacing " + n + " Min";
    h[kColGroupSpacing + 2 * (k - 1) + 1] = "Group Spacing " + n + " Max";
  }
  for (int k = 1; k <= RulePathState::kGroups; ++k) {
    const std::string n = std::to_string(k);
    h[kColGroupAxles + 2 * (k - 1)] = "# Axles in Group " + n + " Min";
    h[kColGroupAxles + 2 * (k - 1) + 1] = "# Axles in Group " + n + " Max";
  }

  std::vector<RulePathState> paths;
  if (root) ExportRulePaths(root, RulePathState{}, paths);

  auto length = [unit](uint32_t cm) { return CmToDisplay(static_cast<int>(cm), unit); };
  for (const RulePathState& p : paths) {
    std::vector<std::string> row(kColumns);
    // A pair whose min and max are both 0 stays blank, so a test of exactly 0 to 0 looks the same
    // as no test.
    auto pair = [&row](int col, int64_t min, int64_t max, bool any) {
      if (!any) return;
      row[col] = std::to_string(static_cast<int32_t>(min));
      row[col + 1] = std::to_string(static_cast<int32_t>(max));
    };
    row[kColClass] = std::to_string(p.Class);
    pair(kColAxles, p.AxlesMin, p.AxlesMax, p.AxlesMin || p.AxlesMax);
    pair(kColGroups, p.GroupsMin, p.GroupsMax, p.GroupsMin || p.GroupsMax);
    pair(kColTotal, length(p.TotalSpacingMin), length(p.TotalSpacingMax), p.TotalSpacingMin || p.TotalSpacingMax);
    if (p.Special) row[kColSpecial] = "*";
    for (int k = 0; k < RulePathState::kSpacings; ++k) {
      pair(kColSpacing + 2 * k, length(p.AxleSpacingMin[k]), length(p.AxleSpacingMax[k]),
           p.AxleSpacingMin[k] || p.AxleSpacingMax[k]);
      pair(kColGroupSpacing + 2 * k, length(p.GroupSpacingMin[k]), length(p.GroupSpacingMax[k]),
           p.GroupSpacingMin[k] || p.GroupSpacingMax[k]);
    }
    for (int k = 0; k < RulePathState::kGroups; ++k)
      pair(kColGroupAxles + 2 * k, p.GroupAxlesMin[k], p.GroupAxlesMax[k], p.GroupAxlesMin[k] || p.GroupAxlesMax[k]);
    table.Rows.push_back(std::move(row));
  }

  // Columns with something in them; the class column always, so that a file is never without one.
  table.Kept.assign(kColumns, false);
  table.Kept[kColClass] = true;
  for (const auto& row : table.Rows)
    for (int c = 0; c < kColumns; ++c)
      if (!row[c].empty()) table.Kept[c] = true;

  // A count whose min and max agree on every row becomes one column.
  auto fold = [&table](int col, const std::string& header) {
    for (const auto& row : table.Rows)
      if (row[col] != row[col + 1]) return;
    table.Headers[col] = header;
    table.Kept[col + 1] = false;
  };
  fold(kColAxles, "# Axles");
  fold(kColGroups, "# Groups");
  for (int k = 1; k <= RulePathState::kGroups; ++k)
    fold(kColGroupAxles + 2 * (k - 1), "# Axles in Group " + std::to_string(k));
  return table;
}

std::string RulePathCsv(const RulePathTable& table) {
  std::string out = "\xEF\xBB\xBF";
  // Only kept columns are written, each cell as it stands, separated by commas, with each line
  // ended by CR LF.
  auto line = [&](const std::vector<std::string>& cells) {
    bool first = true;
    for (size_t c = 0; c < cells.size(); ++c) {
      if (!table.Kept[c]) continue;
      if (!first) out += ',';
      out += cells[c];
      first = false;
    }
    out += "\r\n";
  };
  line(table.Headers);
  for (const auto& row : table.Rows) line(row);
  return out;
}

std::string RulePathFileName(const std::string& comboText) {
  std::string name = comboText;
  // Erases every "(*)" marker before trimming. Example: "Main (*)" becomes "Main" and then
  // "Main.csv" after CleanFileName.
  for (size_t p = 0; p + 3 <= name.size();) {
    if (name.compare(p, 3, "(*)") == 0)
      name.erase(p, 3);
    else
      ++p;
  }
  return CleanFileName(TrimText(name)) + ".csv";
}

}  // namespace lwb::schemeeditor
