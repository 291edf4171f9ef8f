// The file-name template of the PRN exports: a format text in which fourteen tags written between
// percent signs ("%STATION%", "%AUTOINC%", ...) stand for values of one export, plus the direction and
// type texts that two of the tags are replaced with. The export settings, the range selection, the
// range dialog, the preferences screen and the file-name format dialog each hold one by value.
//
// Texts are UTF-8. The custom text of the ready-made formats comes from the settings records as
// Windows-1252 and is converted where it is inserted.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace lwb {

class CustomFilenameFormat {
 public:
  static constexpr int kTagCount = 14;
  // Index of the tags, and of the values a caller puts into the parallel value array.
  enum TagIndex {
    kAutoInc = 0,  // filled by Expand itself: a three-digit counter
    kStation,      // the "Station Number" text of the export
    kIdNum,        // the "ID Number" text of the export
    kLocation,     // the location text
    kDirName,      // first letter of the direction name
    kDirCode,      // PRN direction code of the direction
    kDirText,      // the DirText entry of the direction
    kTypeText,     // the TypeText entry of the exported data type
    kYYYY,         // starting year, four digits
    kMM,           // starting month, two digits
    kDD,           // starting day, two digits
    kYY,           // starting year, two digits
    kM,            // starting month without leading zero
    kD,            // starting day without leading zero
  };
  // The drop-down position that stands for the user's own template.
  static constexpr int kCustomPreset = 16;
  static constexpr int kPresetCount = 17;

  using Values = std::array<std::string, kTagCount>;

  CustomFilenameFormat();
  CustomFilenameFormat(const CustomFilenameFormat& other);
  CustomFilenameFormat& operator=(const CustomFilenameFormat& other);
  ~CustomFilenameFormat() = default;

  // Sets the fourteen tags and clears the format, the flag and the direction and type texts.
  void InitTags();
  // Copies everything but the tags.
  void Assign(const CustomFilenameFormat& other);

  // Builds the format of one ready-made pattern (0..15), "CUSTOM" for 16 and "INVALIDFORMAT.prn" for any
  // other index; stores it in FormatString and returns it. `customText` is Windows-1252.
  std::string SetPresetFormat(int presetIndex, const std::string& customText);

  // Expands the template into one file name (without folder). Values 1 and 2 (station, ID) lose their
  // leading zeros in the caller's array when RemoveLeadingZeros is set; value 0 receives the running
  // number when the template holds "%AUTOINC%", which counts up from 001 until no file of that name
  // exists in `folder`. Every inserted value is cleaned as a file name first (no separators, no control
  // characters). A result that still holds a path separator, or is "." or "..", could leave the folder
  // and is refused: the result is then empty, as it is for an empty template.
  std::string Expand(const std::string& folder, Values& values) const;
  // The same, the running number also stepping past every name for which `taken` is true (names that
  // the caller has claimed but not yet written).
  std::string Expand(const std::string& folder, Values& values,
                     const std::function<bool(const std::string& name)>& taken) const;

  // Registry storage under `keyPath` (relative to the user's root). Loading a missing key changes
  // nothing; missing values become empty or false. Both return 0; a wrong value type or a failed write
  // raises lwb::platform::RegistryError.
  int LoadFromRegistry(const std::string& keyPath);
  int SaveToRegistry(const std::string& keyPath) const;

  const std::string& Tag(int index) const { return tags_.at(static_cast<size_t>(index)); }

  // The list item texts of the ready-made formats, by preset index 0..16.
  static const char* PresetName(int presetIndex);
  // A file name that stays inside its folder: not empty, not "." or "..", no '/' or '\\'.
  static bool IsSafeFileName(std::string_view name);
  // The value text with its leading zeros removed, as RemoveLeadingZeros does: "00123456" gives
  // "123456", "000" gives "0", a text that is not a whole number gives "0".
  static std::string WholeNumberText(std::string_view text);
  // A value made usable inside a file name: trimmed of blanks and control characters at both ends,
  // control characters and < > : " / \ | ? * replaced by '-', and a final '.' replaced by '-'.
  static std::string CleanValue(std::string_view text);

  std::string FormatString;
  bool RemoveLeadingZeros = false;
  std::array<std::string, 4> DirText;   // entries 0 and 1 are used and stored
  std::array<std::string, 4> TypeText;  // volume, class, speed, All-In-One

 private:
  std::array<std::string, kTagCount> tags_;
};

}  // namespace lwb
