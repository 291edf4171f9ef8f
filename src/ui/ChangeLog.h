// The change log ("change_log.txt" beside the program data) as the help panel shows it: completely, or
// as the changes made after a chosen version.
//
// The file: lines are trimmed. A line starting with "Version" heads a version (newest first); its
// version is the rest after the first 8 characters, cut at "(" and trimmed. After a header, a line that
// starts with "+ ", "* ", "$ " or "! " starts an entry (purple, black, fuchsia, red); any other non-empty
// line continues the current entry. Lines before the first header are not shown.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lwb::changelog {

inline constexpr char kAllVersions[] = "All versions";

// One paragraph of the shown text. An empty text is an empty line.
struct Paragraph {
  std::string Text;
  uint32_t Rgb = 0;  // 0xRRGGBB
  bool Bold = false;
};

struct View {
  std::string Caption;                // of the help panel
  std::string Title;                  // the centred title above the text
  bool ShowVersions = false;          // the versions combo and its label
  std::vector<std::string> Versions;  // combo items: "All versions", then every version but the newest
  int SelectedVersion = 0;
  std::vector<Paragraph> Text;
};

// The version text of a header line ("Version 2.0 (12 May)" -> "2.0"); nothing for other lines.
std::optional<std::string> VersionOfLine(const std::string& trimmedLine);

// The view for `since` (empty or "All versions": the complete log). `lines` is the file's text, or
// nothing when there is no change log; `website` is named in the closing line.
View BuildView(const std::optional<std::vector<std::string>>& lines, const std::string& since,
               const std::string& website);

// The file's lines (UTF-8; a Windows-1252 file is converted); nothing when it cannot be read.
std::optional<std::vector<std::string>> ReadLines(const std::string& path);

}  // namespace lwb::changelog
