// Pieces of the CSV export text: quoted fields, key/value lines and numbers. Every text here is
// Windows-1252; numbers never depend on the user's locale (a decimal point, no grouping).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lwb::csv {

inline constexpr std::string_view kLineEnd = "\r\n";

// The text in double quotes, each quote inside doubled, so that any text reads back as one field.
std::string Quoted(std::string_view text);
// "key","value" and the line end.
std::string KeyValueLine(std::string_view key, std::string_view value);
// A C text of a fixed-size record field: the bytes up to the first NUL, at most `size`.
std::string FieldText(const char* field, size_t size);

// Decimal integer.
std::string Int(int64_t value);
// Fixed notation with six decimals ("%lf" in the C locale).
std::string Fixed6(double value);

}  // namespace lwb::csv
