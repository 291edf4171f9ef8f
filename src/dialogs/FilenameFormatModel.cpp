/*
 * Computes the sample file name the format dialog previews, as plain functions the dialog and its
 * tests share. SampleFilename copies the template, replaces the running-number tag with "001" both
 * in the format string and in every sample value, and expands the copy with the values from
 * SampleValues. SampleValues fills fixed station, ID and location samples, the direction from
 * SampleDirectionCode and the date parts from the given day.
 */
#include "dialogs/FilenameFormatModel.h"

#include <cstdio>

namespace lwb::filenamedialog {

namespace {

// The 16-byte buffer holds any value formatted here: a 16-bit year is at most 5 digits.
std::string Format(const char* pattern, unsigned value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, pattern, value);
  return buf;
}

// An empty `what` would match at every position, so it returns the text unchanged. The next search
// starts after the inserted text, so a replacement that contains `what` is not replaced again.
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
  if (what.empty()) return text;
  for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size()))
    text.replace(pos, what.size(), with);
  return text;
}

}  // namespace

// Leaves the caller's choices alone once a direction name exists; the defaults are only a
// fallback.
void FillSampleDefaults(SampleSource& source) {
  if (!source.DirectionName.empty()) return;
  source.DirectionName = "Eastbound";
  source.DirectionChoice = 0;
  source.ExportType = 2;
}

// Export types 5 and 6 pick their code from the direction choice alone. Every other type maps the
// name's first byte N, E, S, W to '0' to '3', and anything else, an empty name included, to 'X'.
// Type 3 moves a matched code up one, e.g. "Southbound" gives '2', and '3' under type 3.
std::string SampleDirectionCode(const SampleSource& source) {
  if (source.ExportType == 5) return source.DirectionChoice != 0 ? "F" : "E";
  if (source.ExportType == 6) return source.DirectionChoice != 0 ? "3" : "1";
  const char first = source.DirectionName.empty() ? '\0' : source.DirectionName.front();
  char code = 'X';
  switch (first) {
    case 'N':
      code = '0';
      break;
    case 'E':
      code = '1';
      break;
    case 'S':
      code = '2';
      break;
    case 'W':
      code = '3';
      break;
    default:
      break;
  }
  if (source.ExportType == 3 && code != 'X') ++code;
  return std::string(1, code);
}

CustomFilenameFormat::Values SampleValues(const CustomFilenameFormat& format, const SampleSource& source,
                                          const KMDateTime& today) {
  using F = CustomFilenameFormat;
  uint16_t y;
  uint8_t m, d;
  today.DecodeDate(&y, &m, &d);
  F::Values v;
  v[F::kStation] = "00123456";
  v[F::kIdNum] = "022229";
  v[F::kLocation] = "100 Sample Place";
  // Only the first byte is taken; an empty name gives an empty value.
  v[F::kDirName] = source.DirectionName.substr(0, 1);
  v[F::kDirCode] = SampleDirectionCode(source);
  // The preview always shows the first direction text and the first type text.
  v[F::kDirText] = format.DirText[0];
  v[F::kTypeText] = format.TypeText[0];
  v[F::kYYYY] = Format("%04u", y);
  v[F::kMM] = Format("%02u", m);
  v[F::kDD] = Format("%02u", d);
  // The last two digits of the year, zero padded.
  v[F::kYY] = Format("%02u", y % 100u);
  v[F::kM] = Format("%u", m);
  v[F::kD] = Format("%u", d);
  return v;
}

std::string SampleFilename(const CustomFilenameFormat& format, const SampleSource& source,
                           const KMDateTime& today) {
  // The running number is put in first, also inside the texts the template takes in, so the expansion
  // never looks for existing files.
  CustomFilenameFormat preview(format);
  // The tag text is taken from the template's copy, so the replacement follows whatever text that
  // template uses for the running number.
  const std::string& autoTag = preview.Tag(CustomFilenameFormat::kAutoInc);
  preview.FormatString = ReplaceAll(preview.FormatString, autoTag, "001");
  CustomFilenameFormat::Values values = SampleValues(format, source, today);
  // Values such as the direction and type texts are user input and may hold the tag themselves, so
  // they get the same replacement.
  for (std::string& value : values) value = ReplaceAll(value, autoTag, "001");
  return preview.Expand(std::string(), values);
}

}  // namespace lwb::filenamedialog
