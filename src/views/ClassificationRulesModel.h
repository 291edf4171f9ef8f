// What the classification scheme editor shows and what it stores, as plain functions the tests call:
// the display unit of lengths, the rule texts of the tree, the checks of every number field, the file
// names of schemes, the list of schemes the scheme combo offers and the rule-path table of "Export
// Scheme to CSV". No widget header here.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "study/ClassificationScheme.h"

namespace lwb {

class ClassificationSchemeList;

namespace schemeeditor {

// Display units of the editor (index of the unit combo).
inline constexpr int kInches = 0;
inline constexpr int kCentimetres = 1;

// A stored length in the display unit: inches are truncated (91 cm shows as 35).
int CmToDisplay(int cm, int unit);
// A length typed in the display unit, in centimetres: inches are rounded (36 in is 91 cm).
int DisplayToCm(int value, int unit);

// A stored length of 4294967295 has no upper limit.
inline constexpr uint32_t kNoLengthLimit = 0xFFFFFFFFu;
// A stored length as an edit shows it: empty for no limit, else in the display unit.
std::string LengthText(uint32_t cm, int unit);

// The text of a rule's node in the tree, lengths in the display unit.
std::string RuleText(const RULE_DATA& rule, int unit);

// ---- number fields ----
// What a number field holds after a check: the value to store, or why the text is refused.
struct FieldValue {
  bool Ok = false;
  uint32_t Value = 0;
  std::string Message;  // set when refused
};

// The whole text as a decimal integer (blanks around it allowed); nothing for anything else.
std::optional<int64_t> ReadInteger(std::string_view text);

// A length typed in the display unit: a whole number whose centimetres fit the stored field.
FieldValue CheckLength(std::string_view text, int unit, const std::string& fieldName);
// A maximum length typed in the display unit: empty means no limit; else as CheckLength.
FieldValue CheckMaxLength(std::string_view text, int unit, const std::string& fieldName);
// A count that is stored in one byte: 0 to 255.
FieldValue CheckByte(std::string_view text, const std::string& fieldName);
// A 32-bit count (rule target, min and max of a count test).
FieldValue CheckCount(std::string_view text, const std::string& fieldName);
// A class table percentage: empty marks the row empty (0xFF); numbers are held to 0..100.
FieldValue CheckPercent(std::string_view text);
// The number of classes: unreadable becomes 1, below 1 becomes 1, above 255 becomes 255.
uint8_t ClassCountOf(std::string_view text);
// A scheme ID typed as shown (signed 32-bit decimal).
FieldValue CheckSchemeId(std::string_view text, const std::string& fieldName);
// The divisor of the divide method: a decimal number above 0.
struct DivisorValue {
  bool Ok = false;
  float Value = 0;
  std::string Message;
};
DivisorValue CheckDivisor(std::string_view text);
// The divisor as shown ("#0.###": 7 shows as 7, 2.5 as 2.5).
std::string DivisorText(float divisor);

// The caption of every refusal of a number.
inline constexpr char kInvalidNumberCaption[] = "Invalid number";

// ---- scheme files ----
// A free file name (without extension) in the schemes folder for a wanted name: the name made usable
// (CleanFileName), then "(1)", "(2)" ... appended until no file of that name plus ".lwq" exists.
std::string UniqueSchemeFileName(const std::string& schemesFolder, const std::string& wanted);
// Why a cleaned scheme name cannot be a file name (empty, or too long with its extension); empty
// when it can.
std::string SchemeFileNameProblem(const std::string& cleanedName);

// One item of the scheme combo: the entry's display name and its index in the list.
struct SchemeItem {
  std::string Text;
  int Index = 0;
};
// The sound entries of the list (every entry in hidden mode), sorted by display name as the combo
// shows them (letter case ignored).
std::vector<SchemeItem> SchemeComboItems(const ClassificationSchemeList& list, bool hiddenMode);

// Copies of every entry's scheme as read, to tell later which entries hold unsaved edits.
std::vector<std::unique_ptr<ClassificationScheme>> SnapshotSchemes(const ClassificationSchemeList& list);
// Whether a scheme differs from its copy as read in any part the editor changes (header, classes,
// class table and unclassified handling, rules).
bool SchemeEdited(const ClassificationScheme& scheme, const ClassificationScheme& asRead);
// The display names of the entries that hold unsaved edits, leaving out `skipIndex`.
std::vector<std::string> EditedSchemeNames(const ClassificationSchemeList& list,
                                           const std::vector<std::unique_ptr<ClassificationScheme>>& asRead,
                                           int skipIndex);

// ---- "Export Scheme to CSV" ----
// The bounds collected along one path of the rule tree.
struct RulePathState {
  static constexpr int kSpacings = 20;
  static constexpr int kGroups = 21;
  int32_t Class = 0;
  uint32_t AxlesMin = 0, AxlesMax = 0;
  uint32_t GroupsMin = 0, GroupsMax = 0;
  uint32_t TotalSpacingMin = 0, TotalSpacingMax = 0;
  uint32_t GroupAxlesMin[kGroups] = {}, GroupAxlesMax[kGroups] = {};
  uint32_t AxleSpacingMin[kSpacings] = {}, AxleSpacingMax[kSpacings] = {};
  uint32_t GroupSpacingMin[kSpacings] = {}, GroupSpacingMax[kSpacings] = {};
  bool Special = false;
};

// Walks the rules of one level from `rule` on, each rule starting from `state` (the state its parent
// handed down), and appends one finished state per path that ends in a result.
void ExportRulePaths(const RULE_DATA* rule, const RulePathState& state, std::vector<RulePathState>& paths);

// The table of paths: headers and one row of cells per path, and which columns the file keeps.
struct RulePathTable {
  std::vector<std::string> Headers;
  std::vector<std::vector<std::string>> Rows;
  std::vector<bool> Kept;
};
RulePathTable BuildRulePathTable(const RULE_DATA* root, int unit);
// The table as the file holds it: UTF-8 with byte-order mark, comma-separated, CR LF, kept columns only.
std::string RulePathCsv(const RulePathTable& table);
// The CSV file's name for the text of the scheme combo: "(*)" removed, trimmed, made usable, ".csv".
std::string RulePathFileName(const std::string& comboText);

}  // namespace schemeeditor
}  // namespace lwb
