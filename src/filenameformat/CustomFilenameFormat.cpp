/*
 * Turns the file-name template into one export file name and keeps the template's settings.
 * SetPresetFormat writes a ready-made pattern into FormatString. Expand then replaces each tag
 * from station onward with its cleaned value, refuses a result that could leave the folder, and
 * fills "%AUTOINC%" last with the first free three-digit number. The tag texts are set by InitTags
 * in each constructor and are never copied by Assign. The registry pair stores and restores the
 * format, the flag and the direction and type texts, but not the tags.
 */
#include "filenameformat/CustomFilenameFormat.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/Registry.h"
#include "platform/Text.h"

namespace lwb {

namespace {

// Looked up by TagIndex in Expand and Tag, so the order here must follow the enum.
constexpr std::array<const char*, CustomFilenameFormat::kTagCount> kTags = {
    "%AUTOINC%",  "%STATION%", "%IDNUM%", "%LOCATION%", "%DIRNAME%", "%DIRCODE%", "%DIRTEXT%",
    "%TYPETEXT%", "%YYYY%",    "%MM%",    "%DD%",       "%YY%",      "%M%",       "%D%"};

// List texts by preset index; entries 0..15 name the patterns SetPresetFormat builds for the same
// index, and entry 16 is kCustomPreset.
constexpr std::array<const char*, CustomFilenameFormat::kPresetCount> kPresetNames = {
    "<YYMMDD>_<###>",
    "<YYMMDD>_<Station>_<###>",
    "<YYMMDD>_<Station>_<ID>_<###>",
    "<Text>_<###>",
    "<Text>_<YYMMDD>_<###>",
    "<Text>_<YYMMDD>_<Station>_<###>",
    "<Text>_<YYMMDD>_<Station>_<ID>_<###>",
    "<YYMMDD>_<Text>_<###>",
    "<YYMMDD>_<Station>_<Text>_<###>",
    "<YYMMDD>_<Station>_<ID>_<Text>_<###>",
    "<Station>_<###>",
    "<Text>_<Station>_<###>",
    "<Station>_<ID>_<###>",
    "<Text>_<Station>_<ID>_<###>",
    "<ID>_<###>",
    "<Text>_<ID>_<###>",
    "- CUSTOM FILENAME FORMAT -"};

// Replaces every occurrence of `from`, scanning on after each inserted text, so an inserted value is
// never searched again for the same tag.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
  // An empty `from` would match at every position without advancing, so the text comes back
  // unchanged.
  if (from.empty()) return text;
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(from, pos);
    if (hit == std::string::npos) break;
    out.append(text, pos, hit - pos);
    out += to;
    // The search resumes in `text` past the match, so ReplaceAll("%A%%A%", "%A%", "x") gives "xx".
    pos = hit + from.size();
  }
  out.append(text, pos, std::string::npos);
  return out;
}

bool FileExists(const std::filesystem::path& p) {
  std::error_code ec;
  // A dangling link counts as taken: writing through it would create a file elsewhere.
  auto st = std::filesystem::symlink_status(p, ec);
  // Any error, such as a folder without search permission, gives false, so the name is treated as
  // free.
  return !ec && st.type() != std::filesystem::file_type::not_found &&
         st.type() != std::filesystem::file_type::none;
}

}  // namespace

CustomFilenameFormat::CustomFilenameFormat() {
  InitTags();
}

// The tags come from InitTags, never from `other`; Assign then copies the rest.
CustomFilenameFormat::CustomFilenameFormat(const CustomFilenameFormat& other) {
  InitTags();
  Assign(other);
}

CustomFilenameFormat& CustomFilenameFormat::operator=(const CustomFilenameFormat& other) {
  if (this != &other) Assign(other);
  return *this;
}

void CustomFilenameFormat::InitTags() {
  for (int i = 0; i < kTagCount; ++i) tags_[static_cast<size_t>(i)] = kTags[static_cast<size_t>(i)];
  FormatString.clear();
  RemoveLeadingZeros = false;
  for (auto& t : DirText) t.clear();
  for (auto& t : TypeText) t.clear();
}

void CustomFilenameFormat::Assign(const CustomFilenameFormat& other) {
  if (this == &other) return;
  RemoveLeadingZeros = other.RemoveLeadingZeros;
  FormatString = other.FormatString;
  DirText = other.DirText;
  TypeText = other.TypeText;
}

const char* CustomFilenameFormat::PresetName(int presetIndex) {
  // An index out of range gives an empty text rather than failing.
  if (presetIndex < 0 || presetIndex >= kPresetCount) return "";
  return kPresetNames[static_cast<size_t>(presetIndex)];
}

std::string CustomFilenameFormat::SetPresetFormat(int presetIndex, const std::string& customText) {
  // The converted text goes into the format as it is, uncleaned, so a '/' or '\\' in it makes
  // every later Expand of this format return empty.
  const std::string t = platform::Cp1252ToUtf8(customText);
  // Two-digit year, month and day run together, the <YYMMDD> of the preset names.
  const std::string date = "%YY%%MM%%DD%";
  std::string f;
  switch (presetIndex) {
    case 0:
      f = date + "_%AUTOINC%";
      break;
    case 1:
      f = date + "_%STATION%_%AUTOINC%";
      break;
    case 2:
      f = date + "_%STATION%_%IDNUM%_%AUTOINC%";
      break;
    case 3:
      f = t + "_%AUTOINC%";
      break;
    case 4:
      f = t + "_" + date + "_%AUTOINC%";
      break;
    case 5:
      f = t + "_" + date + "_%STATION%_%AUTOINC%";
      break;
    case 6:
      f = t + "_" + date + "_%STATION%_%IDNUM%_%AUTOINC%";
      break;
    case 7:
      f = date + "_" + t + "_%AUTOINC%";
      break;
    case 8:
      f = date + "_%STATION%_" + t + "_%AUTOINC%";
      break;
    case 9:
      f = date + "_%STATION%_%IDNUM%_" + t + "_%AUTOINC%";
      break;
    case 10:
      f = "%STATION%_%AUTOINC%";
      break;
    case 11:
      f = t + "_%STATION%_%AUTOINC%";
      break;
    case 12:
      f = "%STATION%_%IDNUM%_%AUTOINC%";
      break;
    case 13:
      f = t + "_%STATION%_%IDNUM%_%AUTOINC%";
      break;
    case 14:
      f = "%IDNUM%_%AUTOINC%";
      break;
    case 15:
      f = t + "_%IDNUM%_%AUTOINC%";
      break;
    case kCustomPreset:
      f = "CUSTOM";
      break;
    default:
      f = "INVALIDFORMAT";
      break;
  }
  // Every index but the custom one, invalid ones included, ends in ".prn": preset 3 with text
  // "Site" gives "Site_%AUTOINC%.prn".
  if (presetIndex != kCustomPreset) f += ".prn";
  FormatString = f;
  return f;
}

// Only leading blanks are skipped. A trailing blank makes the text not a whole number: " -007"
// gives "-7", but "7 " gives "0".
std::string CustomFilenameFormat::WholeNumberText(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return "0";
  for (size_t j = i; j < text.size(); ++j)
    if (text[j] < '0' || text[j] > '9') return "0";
  while (i + 1 < text.size() && text[i] == '0') ++i;
  std::string digits(text.substr(i));
  // Returned without a sign, so "-000" gives "0" rather than "-0".
  if (digits == "0") return digits;
  return negative ? "-" + digits : digits;
}

std::string CustomFilenameFormat::CleanValue(std::string_view text) {
  // Bytes up to 32 are trimmed; bytes of 128 and above count as unsigned and stay, so UTF-8
  // letters survive.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  std::string out(text.substr(b, e - b));
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' ||
        c == '?' || c == '*')
      c = '-';
  }
  // Only the last character is changed: "a.." becomes "a.-".
  if (!out.empty() && out.back() == '.') out.back() = '-';
  return out;
}

bool CustomFilenameFormat::IsSafeFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos;
}

std::string CustomFilenameFormat::Expand(const std::string& folder, Values& values) const {
  return Expand(folder, values, {});
}

std::string CustomFilenameFormat::Expand(const std::string& folder, Values& values,
                                         const std::function<bool(const std::string& name)>& taken) const {
  std::string work = FormatString;
  // The caller's array is rewritten, so the caller sees the stripped station and ID after the
  // call.
  if (RemoveLeadingZeros) {
    values[kStation] = WholeNumberText(values[kStation]);
    values[kIdNum] = WholeNumberText(values[kIdNum]);
  }
  // Starts at kStation, so "%AUTOINC%" stays in place for the numbering below.
  for (int i = kStation; i < kTagCount; ++i) {
    const auto idx = static_cast<size_t>(i);
    work = ReplaceAll(work, tags_[idx], CleanValue(values[idx]));
  }
  // Checked before numbering; the number adds only digits, so the check also holds for every
  // candidate. An empty template fails it and gives an empty result.
  if (!IsSafeFileName(work)) return {};
  const std::string& autoTag = tags_[kAutoInc];
  // Without the tag, the name is returned even when a file of that name exists.
  if (work.find(autoTag) == std::string::npos) return work;
  const std::filesystem::path dir(folder);
  // "%03lu" pads to three digits and widens past 999: 1 gives "001" and 1000 gives "1000". The
  // loop ends only at a free name, which stays in values[kAutoInc] for the caller.
  for (unsigned long n = 1;; ++n) {
    char number[24];
    std::snprintf(number, sizeof number, "%03lu", n);
    values[kAutoInc] = number;
    std::string candidate = ReplaceAll(work, autoTag, values[kAutoInc]);
    // An empty `taken` is not called, so only the folder decides.
    if (!FileExists(dir / candidate) && !(taken && taken(candidate))) return candidate;
  }
}

int CustomFilenameFormat::LoadFromRegistry(const std::string& keyPath) {
  platform::Registry reg;
  // A missing key returns before any field is touched, so the object keeps its previous values.
  if (!reg.OpenKeyReadOnly(keyPath)) return 0;
  FormatString = reg.ValueExists("FormatString") ? reg.ReadString("FormatString") : std::string();
  RemoveLeadingZeros = reg.ValueExists("RemoveLeadingZeros") ? reg.ReadBool("RemoveLeadingZeros") : false;
  // Only DirText1 and DirText2 exist, filling entries 0 and 1. TypeText1..4 fill all four entries.
  for (int k = 1; k <= 2; ++k) {
    const std::string name = "DirText" + std::to_string(k);
    DirText[static_cast<size_t>(k - 1)] = reg.ValueExists(name) ? reg.ReadString(name) : std::string();
  }
  for (int k = 1; k <= 4; ++k) {
    const std::string name = "TypeText" + std::to_string(k);
    TypeText[static_cast<size_t>(k - 1)] = reg.ValueExists(name) ? reg.ReadString(name) : std::string();
  }
  reg.CloseKey();
  return 0;
}

int CustomFilenameFormat::SaveToRegistry(const std::string& keyPath) const {
  platform::Registry reg;
  reg.OpenKey(keyPath, true);
  reg.WriteString("FormatString", FormatString);
  reg.WriteBool("RemoveLeadingZeros", RemoveLeadingZeros);
  for (int k = 1; k <= 2; ++k)
    reg.WriteString("DirText" + std::to_string(k), DirText[static_cast<size_t>(k - 1)]);
  for (int k = 1; k <= 4; ++k)
    reg.WriteString("TypeText" + std::to_string(k), TypeText[static_cast<size_t>(k - 1)]);
  reg.CloseKey();
  return 0;
}

}  // namespace lwb
