/*
 * Implements the shared helpers declared in the header. Bit and byte conversions are done with
 * plain loops. Code-page conversion and the file-name rule are handed to the platform text
 * routines and the file-name template. Private helpers measure UTF-16 length and round byte counts
 * to tenths, for PadText and ByteCountText.
 */
#include "study/KmxHelperFunctions.h"

#include <cstdio>

#include "filenameformat/CustomFilenameFormat.h"
#include "platform/Text.h"

namespace lwb {

int32_t BitIndex(uint32_t mask) {
  // mask & (mask - 1) clears the lowest set bit, so it is non-zero exactly when two or more bits
  // are set; 0x10 gives 4, and 1 gives 0 through the loop.
  if (mask == 0 || (mask & (mask - 1)) != 0) return 0;
  int32_t index = 0;
  while (mask > 1) {
    mask >>= 1;
    ++index;
  }
  return index;
}

std::string TrimText(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && static_cast<unsigned char>(text[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(text[last - 1]) <= 32) --last;
  return text.substr(first, last - first);
}

// The file-name template keeps the one copy of this rule, since it sits below this library.
std::string CleanFileName(const std::string& text) { return CustomFilenameFormat::CleanValue(text); }

std::string BytesToText(const void* bytes, size_t count) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  std::string text;
  bool hex = false;
  unsigned char previous = 0;
  // The first pass decides the form. Printable bytes are kept and NULs end the text; a printable
  // byte after a NUL, or any other byte, switches to hex. "AB\0\0" gives "AB", "A\0B" gives
  // "0x410042", and an all-NUL field gives an empty text.
  for (size_t i = 0; i < count && !hex; ++i) {
    const unsigned char b = p[i];
    if (b >= 0x20 && b <= 0x7E) {
      if (i > 0 && previous == 0)
        hex = true;
      else
        text.push_back(static_cast<char>(b));
    } else if (b != 0) {
      hex = true;
    }
    previous = b;
  }
  if (!hex) return text;
  static const char kDigits[] = "0123456789ABCDEF";
  // The hex form starts over from every byte, replacing any text already collected.
  text = "0x";
  text.reserve(2 + 2 * count);
  for (size_t i = 0; i < count; ++i) {
    text.push_back(kDigits[p[i] >> 4]);
    text.push_back(kDigits[p[i] & 0x0F]);
  }
  return text;
}

namespace {

// count / unit as "##0.#": rounded to tenths (halves away from zero), no ".0", decimal point '.'.
std::string Tenths(uint64_t count, uint64_t unit) {
  // Rounded integer tenths without floating point: 1536 / 1024 gives 10 + 5 = 15, printed "1.5";
  // 2047 / 1024 gives 10 + 10 = 20, printed "2".
  const uint64_t tenths = count / unit * 10 + (count % unit * 10 + unit / 2) / unit;
  char buf[32];
  if (tenths % 10 == 0)
    std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(tenths / 10));
  else
    std::snprintf(buf, sizeof buf, "%llu.%llu", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned long long>(tenths % 10));
  return buf;
}

// Length of a UTF-8 text in UTF-16 code units (characters beyond the basic plane count twice).
int Utf16Length(const std::string& text) {
  int length = 0;
  for (unsigned char c : text) {
    // Every byte that is not a continuation byte (10xxxxxx) starts a character, and four-byte
    // leads (0xF0 and up) need a surrogate pair.
    if ((c & 0xC0) != 0x80) ++length;
    if (c >= 0xF0) ++length;
  }
  return length;
}

constexpr int kLowerShift = 11;
constexpr int kUpperShift = 17;
constexpr int kDigitShift = 7;

std::string Rotate(const std::string& text, bool back) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') {
      // The reverse uses the complementary shift, so unscrambling undoes scrambling: 'a' moves
      // forward 11 to 'l', and 'l' moves on 15 back to 'a'.
      const int s = back ? 26 - kLowerShift : kLowerShift;
      c = static_cast<char>('a' + (c - 'a' + s) % 26);
    } else if (c >= 'A' && c <= 'Z') {
      const int s = back ? 26 - kUpperShift : kUpperShift;
      c = static_cast<char>('A' + (c - 'A' + s) % 26);
    } else if (c >= '0' && c <= '9') {
      const int s = back ? 10 - kDigitShift : kDigitShift;
      c = static_cast<char>('0' + (c - '0' + s) % 10);
    }
  }
  return out;
}

}  // namespace

std::string ByteCountText(uint64_t count) {
  constexpr uint64_t kKilo = 1024, kMega = kKilo * 1024, kGiga = kMega * 1024;
  // Units are powers of 1024; only the plain byte count has a space before its unit name.
  if (count < kKilo) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llu Bytes", static_cast<unsigned long long>(count));
    return buf;
  }
  if (count < kMega) return Tenths(count, kKilo) + "KB";
  if (count < kGiga) return Tenths(count, kMega) + "MB";
  return Tenths(count, kGiga) + "GB";
}

std::string PadText(const std::string& text, int width, bool padLeft, bool quote, char fill) {
  // Width is measured in UTF-16 units with the two quotes reserved from it; an n of zero or less
  // leaves the text as it is.
  const long long n = static_cast<long long>(width) - Utf16Length(text) - (quote ? 2 : 0);
  std::string result = text;
  if (n > 0) {
    // The fill is one Windows-1252 byte but may take several UTF-8 bytes, so padding repeats its
    // converted form; "abc" at width 6, left and quoted, gets one fill inside the quotes.
    const std::string fillText = platform::Cp1252ToUtf8(std::string_view(&fill, 1));
    std::string padding;
    padding.reserve(static_cast<size_t>(n) * fillText.size());
    for (long long i = 0; i < n; ++i) padding += fillText;
    result = padLeft ? padding + text : text + padding;
  }
  if (quote) result = "\"" + result + "\"";
  return result;
}

std::string PadLeft(const std::string& text, int width, char fill) {
  return PadText(text, width, true, false, fill);
}

void ShowMessageBox(platform::UiServices& ui, const std::string& text, const std::string& caption) {
  ui.ShowMessage(text, caption, platform::MessageButtons::Ok, platform::MessageIcon::None);
}

std::string ScramblePassword(const std::string& text) {
  return Rotate(text, false);
}

std::string UnscramblePassword(const std::string& text) {
  return Rotate(text, true);
}

std::string NumberToWords(uint8_t number) {
  static const char* const kOnes[20] = {"Zero",    "One",     "Two",       "Three",    "Four",
                                        "Five",    "Six",     "Seven",     "Eight",    "Nine",
                                        "Ten",     "Eleven",  "Twelve",    "Thirteen", "Fourteen",
                                        "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
  // The tens words are spelled as the program has always shown them.
  static const char* const kTens[10] = {"",      "",      "Twenty",  "Thrity", "Fourty",
                                        "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};
  std::string words;
  unsigned r = number;
  // Only the hundreds digit is spelled before "hundred", with a space before any rest: 255 gives
  // "Two hundred Fifty Five", 100 gives "One hundred" and 105 gives "One hundred Five".
  if (number >= 100) {
    words = std::string(kOnes[number / 100]) + " hundred";
    if (number % 100 == 0) return words;
    words += ' ';
    r = number % 100;
  }
  // Below 20 the word comes straight from one table: 13 is "Thirteen" and 0 is "Zero".
  if (r < 20) return words + kOnes[r];
  words += kTens[r / 10];
  if (r % 10 != 0) {
    words += ' ';
    words += kOnes[r % 10];
  }
  return words;
}

std::string LowerCaseText(const std::string& text) {
  return platform::Cp1252Lower(text);
}

}  // namespace lwb
