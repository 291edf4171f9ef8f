/*
 * Checks the conversions between Windows-1252 bytes and UTF-8, including how Utf8ToCp1252 puts '?'
 * in place of what the code page cannot hold, and the byte-wise case helpers.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Text.h"

namespace lwb::platform {
namespace {

TEST(Text, Cp1252HighTableAndRoundTrip) {
  EXPECT_EQ(Cp1252ToUtf8("\x80"), "\xE2\x82\xAC");  // euro sign
  EXPECT_EQ(Cp1252ToUtf8("\x8A\x9F"), "\xC5\xA0\xC5\xB8");
  EXPECT_EQ(Cp1252ToUtf8("\x99"), "\xE2\x84\xA2");  // trade mark
  EXPECT_EQ(Cp1252ToUtf8("\xE9"), "\xC3\xA9");
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xEF\xBF\xBD");  // undefined
  EXPECT_EQ(Cp1252ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));

  // Every defined byte survives the round trip.
  for (int b = 1; b < 256; ++b) {
    // These are the positions Windows-1252 leaves undefined; like 0x81 above, they become the
    // replacement character, not a character of their own.
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    const std::string one(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(one)), one) << b;
  }
}

TEST(Text, Utf8ToCp1252ReplacesWhatItCannotShow) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"\xE2\x82\xAC"
       "5",
       "\x80"
       "5"},
      {"\xE2\x80\x9C"
       "q"
       "\xE2\x80\x9D",
       "\x93q\x94"},
      {"\xE4\xB8\xAD", "?"},      // CJK
      {"\xF0\x9F\x98\x80", "?"},  // emoji, beyond the basic plane
      {"\xC3", "?"},              // truncated
      {"\xC0\xAF", "??"},         // overlong
      {"\xED\xA0\x80", "???"},    // surrogate
      {"\xFF"
       "a",
       "?a"},
      {"\xC2\x81", "\x81"},  // the C1 control at an undefined position
  };
  // A well-formed character outside the code page becomes one '?', however many bytes it takes,
  // while malformed input becomes one '?' per bad byte: the overlong pair gives two, the encoded
  // surrogate three.
  for (const auto& c : cases) EXPECT_EQ(Utf8ToCp1252(c.in), c.out) << c.in;
}

TEST(Text, CaseConversions) {
  EXPECT_EQ(AsciiLower("AbC\xC9z"), "abc\xC9z");
  EXPECT_EQ(AsciiUpper("aBc\xE9Z"), "ABC\xE9Z");
  // Only Cp1252Lower shifts accented capitals, each by 0x20 (0xC0 to 0xE0, 0xDE to 0xFE), and it
  // keeps 0xD7 inside that range; the ASCII helpers leave every byte above 0x7F alone.
  EXPECT_EQ(Cp1252Lower("\xC0\xD6\xD7\xD8\xDE Q"), "\xE0\xF6\xD7\xF8\xFE q");
}

}  // namespace
}  // namespace lwb::platform
