/*
 * Converts text between Windows-1252 bytes and UTF-8, and changes letter case without any locale.
 * Cp1252ToUtf8 maps each byte through the high table or through its own value, then encodes the
 * code point with AppendUtf8. Utf8ToCp1252 walks the input with DecodeUtf8 and maps each code
 * point back with ToCp1252, writing '?' for anything that has no byte. The three case helpers copy
 * their input and change single bytes in place, so their output is always exactly as long as their
 * input.
 */
#include "platform/Text.h"

#include <cstdint>

namespace lwb::platform {

namespace {

// Unicode code points of the Windows-1252 bytes 0x80 to 0x9F; 0 marks the five undefined bytes.
constexpr char32_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98-9F
};

// Encodes one code point as 1 to 4 bytes, choosing the form by range. For example, U+00E9 is below
// 0x800, so it becomes 0xC0|(0xE9>>6) = 0xC3 followed by 0x80|0x29 = 0xA9. There is no range check
// here; in this file it only receives table values, 0xFFFD or values below 0x100.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is malformed (overlong,
// surrogate, beyond U+10FFFF, truncated or a stray continuation byte).
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len;
  char32_t min;
  if (c < 0x80) {
    cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // The subtraction cannot wrap while i < s.size(), which the caller's loop keeps true. A lead
  // byte whose sequence would run past the end counts as malformed.
  if (s.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits. For C3 A9 the lead gives 0x03, then (0x03 << 6) | 0x29
    // = 0xE9.
    cp = (cp << 6) | (d & 0x3F);
  }
  // The min bound rejects overlong forms. For example, C1 81 decodes to 0x41, which is below 0x80,
  // so it fails.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Returns the byte for a code point, or -1 when there is none. Code points below 0x80 and from
// 0xA0 to 0xFF are their own byte. Others are looked up by a linear search of the 32 table
// entries, skipping the zero slots.
int ToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] != 0 && kHigh[i] == cp) return 0x80 + i;
  // The C1 controls at the undefined positions map back to their byte.
  if (cp >= 0x80 && cp <= 0x9F && kHigh[cp - 0x80] == 0) return static_cast<int>(cp);
  return -1;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  // Reserves a quarter extra because bytes from 0x80 up expand to two or three UTF-8 bytes; the
  // string still grows beyond that when needed.
  out.reserve(cp1252.size() + cp1252.size() / 4);
  for (char ch : cp1252) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x80)
      out.push_back(ch);
    else if (c < 0xA0)
      AppendUtf8(out, kHigh[c - 0x80] != 0 ? kHigh[c - 0x80] : 0xFFFD);
    else
      AppendUtf8(out, c);
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    const size_t len = DecodeUtf8(utf8, i, cp);
    // A malformed sequence costs exactly one input byte and one '?', so decoding resumes at the
    // very next byte instead of skipping the length the lead byte claimed.
    if (len == 0) {
      out.push_back('?');
      ++i;
      continue;
    }
    const int b = ToCp1252(cp);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
    i += len;
  }
  return out;
}

std::string AsciiLower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string AsciiUpper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// Lowers byte by byte. ASCII capitals and 0xC0 to 0xDE (except 0xD7) move up by 32. Three high
// letters move up by 0x10, so 0x8A becomes 0x9A, and 0x9F becomes 0xFF. Every other byte, 0xDF
// included, is left as it is.
std::string Cp1252Lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out) {
    const unsigned char c = static_cast<unsigned char>(ch);
    unsigned char l = c;
    if (c >= 'A' && c <= 'Z')
      l = c + 32;
    else if (c >= 0xC0 && c <= 0xDE && c != 0xD7)  // accented capitals, not the multiplication sign
      l = c + 32;
    else if (c == 0x8A || c == 0x8C || c == 0x8E)  // S, OE, Z with caron / ligature
      l = c + 0x10;
    else if (c == 0x9F)  // Y with diaeresis
      l = 0xFF;
    ch = static_cast<char>(l);
  }
  return out;
}

}  // namespace lwb::platform
