/*
 * Formats the pieces of CSV export text, with numbers converted by std::to_chars independent of
 * the locale.
 */
#include "export/CsvText.h"

#include <charconv>
#include <cstring>

namespace lwb::csv {

std::string Quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    // Each quote is doubled, so a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

std::string KeyValueLine(std::string_view key, std::string_view value) {
  std::string line = Quoted(key);
  line += ',';
  line += Quoted(value);
  line += kLineEnd;
  return line;
}

std::string FieldText(const char* field, size_t size) {
  return std::string(field, strnlen(field, size));
}

std::string Int(int64_t value) {
  // 24 bytes hold the longest int64 text, which is 20 characters with the minus sign.
  char buf[24];
  auto result = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, result.ptr);
}

std::string Fixed6(double value) {
  char buf[400];  // room for the largest double in fixed notation
  auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
  // On a conversion error the field reads as zero rather than failing the line.
  if (result.ec != std::errc()) return "0.000000";
  return std::string(buf, result.ptr);
}

}  // namespace lwb::csv
