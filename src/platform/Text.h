// 8-bit texts of records, data files, export files and the log are Windows-1252; texts at the Qt
// boundary, in the settings store and in "wide" strings of the program are UTF-8 std::string.
#pragma once

#include <string>
#include <string_view>

namespace lwb::platform {

// Windows-1252 bytes to UTF-8. The five undefined bytes (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+FFFD.
std::string Cp1252ToUtf8(std::string_view cp1252);
// UTF-8 to Windows-1252; characters without a Windows-1252 form and malformed sequences become '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// ASCII-only lower and upper case (never locale dependent).
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);
// Lower case of a Windows-1252 text: ASCII letters and the accented capitals of the code page.
std::string Cp1252Lower(std::string_view s);

}  // namespace lwb::platform
