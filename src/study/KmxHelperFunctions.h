// Small free functions shared across the program: bit masks, file names, trimming, byte fields as
// text, byte counts, padding, a one-button message box, the stored unit-password scrambling, numbers
// in words and lower-casing. None keeps state or changes its arguments.
//
// "8-bit" texts are std::string of Windows-1252 bytes; the other texts are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/UiServices.h"

namespace lwb {

// The number of the single set bit of a mask (2 -> 1 ... 0x80000000 -> 31); 0 for 0, 1 and any mask
// with more than one bit set.
int32_t BitIndex(uint32_t mask);

// A text made usable as a file name: trimmed, control characters and <>:"/\|?* replaced by '-', and a
// final '.' replaced by '-'. Windows-1252 in and out.
std::string CleanFileName(const std::string& text);

// The text without leading and trailing characters of code 32 and below.
std::string TrimText(const std::string& text);

// A fixed-size byte field (such as a unit's serial number) as readable text: the printable characters
// when the field is text padded with NULs, else "0x" and every byte as two upper-case hex digits.
std::string BytesToText(const void* bytes, size_t count);

// A byte count in the largest fitting unit: "512 Bytes", "1.5KB", "2MB", "1GB", "4GB" (NAND memories
// reach 4 GiB and more, so the count is 64 bits wide).
std::string ByteCountText(uint64_t count);

// Pads a UTF-8 text to `width` characters with the Windows-1252 character `fill`, on the left or the
// right; `quote` encloses the result in double quotes (which count towards the width). Never cuts.
std::string PadText(const std::string& text, int width, bool padLeft, bool quote, char fill);
std::string PadLeft(const std::string& text, int width, char fill);

// A modal message box with a single OK button.
void ShowMessageBox(platform::UiServices& ui, const std::string& text, const std::string& caption);

// The form in which the default unit password is kept in the settings store, and back. Letters and
// digits are rotated within their class; every other character is kept. The length never changes.
std::string ScramblePassword(const std::string& text);
std::string UnscramblePassword(const std::string& text);

// A number in English words, each word capitalised ("Two hundred Fifty Five").
std::string NumberToWords(uint8_t number);

// The Windows-1252 text in lower case (ASCII letters and the accented capitals of the code page).
std::string LowerCaseText(const std::string& text);

}  // namespace lwb
