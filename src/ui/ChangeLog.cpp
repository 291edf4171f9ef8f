/*
 * Turns change-log lines into a View for the help panel, and reads those lines from disk.
 * BuildView walks the lines twice: first to fill the versions combo, then to write paragraphs
 * through a Writer that appends to the View's text. Each entry is held as one pending paragraph,
 * so continuation lines join it before it is written.
 */
#include "ui/ChangeLog.h"

#include <fstream>
#include <sstream>

#include "study/KmxHelperFunctions.h"
#include "ui/SchemeReconciliation.h"

namespace lwb::changelog {

namespace {

constexpr uint32_t kBlack = 0x000000;

struct Marker {
  const char* Text;
  uint32_t Rgb;
};
// Each marker is two characters long. MarkerOf compares exactly that many, and BuildView strips
// that many from the entry text.
constexpr Marker kMarkers[] = {{"+ ", 0x800080}, {"* ", kBlack}, {"$ ", 0xFF00FF}, {"! ", 0xFF0000}};

const Marker* MarkerOf(const std::string& line) {
  for (const Marker& m : kMarkers)
    if (line.compare(0, 2, m.Text) == 0) return &m;
  return nullptr;
}

class Writer {
 public:
  explicit Writer(std::vector<Paragraph>& out) : out_(out) {}
  void Line(const std::string& text, uint32_t rgb = kBlack, bool bold = false) { out_.push_back({text, rgb, bold}); }
  void Empty() { Line(""); }

 private:
  std::vector<Paragraph>& out_;
};

}  // namespace

std::optional<std::string> VersionOfLine(const std::string& line) {
  if (line.compare(0, 7, "Version") != 0) return std::nullopt;
  // The eight characters skipped are "Version" and the one after it. A header of eight characters
  // or fewer gives an empty version.
  std::string version = line.size() > 8 ? line.substr(8) : std::string();
  const size_t paren = version.find('(');
  if (paren != std::string::npos) version.erase(paren);
  return TrimText(version);
}

View BuildView(const std::optional<std::vector<std::string>>& lines, const std::string& sinceIn,
               const std::string& website) {
  View v;
  // Choosing "All versions" counts as no version, so the complete log is built.
  const std::string since = sinceIn == kAllVersions ? std::string() : sinceIn;
  Writer w(v.Text);
  bool content = false;
  bool sinceFound = false;

  if (!lines) {
    v.Caption = "Larkspur Workbook - Change Log";
    v.Title = "Change Log Error";
    w.Line("Error - No change log available.");
  } else {
    if (since.empty()) {
      v.Caption = "Larkspur Workbook - Change Log";
      v.Title = "Complete Change Log";
    } else {
      v.Caption = "Larkspur Workbook - What's New";
      v.Title = "Changes since version " + since;
    }
    v.ShowVersions = true;
    v.Versions.push_back(kAllVersions);
    bool first = true;
    for (const std::string& raw : *lines) {
      const auto version = VersionOfLine(TrimText(raw));
      if (!version) continue;
      // The first header is the newest version and is left out of the combo. SelectedVersion stays
      // 0 when since is empty or not listed.
      if (!first) {
        v.Versions.push_back(*version);
        if (*version == since) v.SelectedVersion = static_cast<int>(v.Versions.size()) - 1;
      }
      first = false;
    }

    if (!since.empty()) {
      w.Line("Changes since version " + since, kBlack, true);
      w.Empty();
    }
    bool inLog = false;          // after the first version header
    bool wroteEntries = false;   // entries since the last heading
    Paragraph pending;
    bool hasPending = false;
    // Writes the held entry and an empty line after it, and records that the current heading now
    // has entries.
    auto flush = [&] {
      if (!hasPending) return;
      w.Line(pending.Text, pending.Rgb);
      w.Empty();
      hasPending = false;
      wroteEntries = true;
    };
    for (const std::string& raw : *lines) {
      const std::string line = TrimText(raw);
      if (const auto version = VersionOfLine(line)) {
        flush();
        inLog = true;
        if (*version == since) {
          sinceFound = true;
          break;
        }
        if (since.empty()) {
          if (wroteEntries) w.Empty();
          w.Line("Changes in version " + *version, kBlack, true);
          w.Empty();
          wroteEntries = false;
        }
        continue;
      }
      // Lines before the first header and blank lines are skipped. Any other line sets content,
      // even a continuation with no entry to join, which is dropped.
      if (!inLog || line.empty()) continue;
      content = true;
      if (const Marker* m = MarkerOf(line)) {
        flush();
        pending = Paragraph{line.substr(2), m->Rgb, false};
        hasPending = true;
      } else if (hasPending) {
        pending.Text += " " + line;
      }
    }
    flush();
  }

  // Example: with since "1.5" and headers 2.0 then 1.5, the entries of 2.0 are shown and no
  // closing line is added. If 1.5 is the newest header, or no header matches, the web site line
  // follows.
  if (!content || (!since.empty() && !sinceFound)) {
    w.Empty();
    w.Line("For the notes on other versions, please visit the Larkspur Workbook web site at " + website + ".");
  }
  return v;
}

std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Removing a trailing carriage return makes CRLF files give the same lines as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(DisplayText(line));
  }
  // End of file ends the loop normally, and an empty file gives an empty list. Only a read error
  // gives nothing.
  if (in.bad()) return std::nullopt;
  return lines;
}

}  // namespace lwb::changelog
