/*
 * Pins the exact output of small text and number helpers with table-driven cases. These include
 * bit indexing, trimming and file-name cleaning, byte-buffer rendering, byte-count units, padding,
 * password scrambling, number words and lower-casing. One case shows, through
 * platform::RecordingUiServices, that a message box is raised with a single Ok button. Each test
 * stands alone with no shared state.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "study/KmxHelperFunctions.h"

namespace lwb {
namespace {

// BitIndex gives the position of the lowest set bit, for example 6 gives 0. A mask of 0 also gives
// 0, the same as 1.
TEST(KmxHelpers, BitIndex) {
  const struct {
    uint32_t mask;
    int32_t index;
  } cases[] = {
      {0, 0},           {1, 0},           {2, 1},          {4, 2}, {6, 0}, {0x40, 6}, {0x80000000u, 31},
      {0x80000001u, 0}, {0xFFFFFFFFu, 0}, {0x00010000, 16}};
  for (const auto& c : cases) EXPECT_EQ(BitIndex(c.mask), c.index) << std::hex << c.mask;
}

TEST(KmxHelpers, TrimAndCleanFileName) {
  // Blanks, control bytes and NUL are stripped from both ends only; the inner space stays.
  EXPECT_EQ(TrimText(" \t\r\n a b \x01\x1f "), "a b");
  EXPECT_EQ(TrimText("\xA0x\xA0"), "\xA0x\xA0");  // bytes above 0x80 are text, not blanks
  EXPECT_EQ(TrimText(std::string("\0x\0", 3)), "x");
  EXPECT_EQ(TrimText("   "), "");

  // CleanFileName trims first, then turns reserved characters and tabs into '-'. A single trailing
  // '.' also becomes '-', so " . " trims to "." and ends as "-". Bytes above 0x7F are kept.
  const struct {
    std::string in, out;
  } cases[] = {
      {"  my:scheme?  ", "my-scheme-"},
      {"scheme.", "scheme-"},
      {"scheme..", "scheme.-"},
      {"a\tb", "a-b"},
      {"<>:\"/\\|?*", "---------"},
      {"caf\xE9 \x80", "caf\xE9 \x80"},
      {" . ", "-"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanFileName(c.in), c.out) << c.in;
}

// Trailing NULs are ignored. If what is left is printable ASCII it is returned as text, otherwise
// the whole buffer, trailing zeros included, is given in hex after "0x"; a newline alone forces
// hex.
TEST(KmxHelpers, BytesToText) {
  const struct {
    std::vector<uint8_t> bytes;
    std::string text;
  } cases[] = {
      {{'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0}, "ABC"},
      {std::vector<uint8_t>(10, 0), ""},
      {{}, ""},
      {{'A', 'B', 0, 'C'}, "0x41420043"},
      {{0x00, 0x41}, "0x0041"},
      {{'A', 0x80, 'B'}, "0x418042"},
      {{'1', '2', 0x0A}, "0x31320A"},
      {{0xFF, 0x00}, "0xFF00"},
  };
  for (const auto& c : cases) EXPECT_EQ(BytesToText(c.bytes.data(), c.bytes.size()), c.text);
}

// Below 1024 the count is given in Bytes. Above that the largest unit the count reaches is used,
// up to GB, with one decimal rounded half up and dropped when it is 0. For example 1075/1024 =
// 1.05 gives "1KB", and 1048575 stays "1024KB" because it is below 1 MB.
TEST(KmxHelpers, ByteCountText) {
  const struct {
    uint64_t count;
    const char* text;
  } cases[] = {
      {4294967296ull, "4GB"},  {0x180000000ull, "6GB"},  {4398046511104ull, "4096GB"},
      {0, "0 Bytes"},       {512, "512 Bytes"},     {1023, "1023 Bytes"},
      {1024, "1KB"},        {1536, "1.5KB"},        {1280, "1.3KB"},  // 1.25 rounds up
      {1075, "1KB"},        {1048575, "1024KB"},    {1048576, "1MB"},
      {2097152, "2MB"},     {1073741823, "1024MB"}, {1073741824, "1GB"},
      {0xFFFFFFFFu, "4GB"}, {3221225472u, "3GB"},   {1610612736u, "1.5GB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteCountText(c.count), c.text) << c.count;
}

// Width counts characters, not bytes, and includes the quotes; longer text is never cut and a
// negative width pads nothing. The fill byte comes out in its UTF-8 form.
TEST(KmxHelpers, PadText) {
  const struct {
    std::string text;
    int width;
    bool left, quote;
    char fill;
    std::string out;
  } cases[] = {
      {"12", 6, true, false, '0', "000012"},
      {"12", 6, false, false, ' ', "12    "},
      {"1234567", 6, true, false, '0', "1234567"},
      {"ab", 4, true, true, ' ', "\"ab\""},
      {"abcdef", 4, false, true, ' ', "\"abcdef\""},
      {"ab", 6, false, true, '.', "\"ab..\""},
      {"", 3, true, false, 'x', "xxx"},
      {"x", -5, true, false, '0', "x"},
      {"\xC3\xA9", 3, true, false, '0', "00\xC3\xA9"},  // one character, two bytes
      {"1", 3, true, false, '\xB7',
       "\xC2\xB7\xC2\xB7"
       "1"},  // a Windows-1252 fill character
  };
  for (const auto& c : cases)
    EXPECT_EQ(PadText(c.text, c.width, c.left, c.quote, c.fill), c.out) << c.text << " " << c.width;
  EXPECT_EQ(PadLeft("7", 6, '0'), "000007");
  EXPECT_EQ(PadLeft("1234567", 6, '0'), "1234567");
}

// The recorded answer is Cancel, yet only the text, caption and Ok-only button set are checked.
TEST(KmxHelpers, ShowMessageBoxShowsOneOkButton) {
  platform::RecordingUiServices ui;
  ui.answer = platform::MessageResult::Cancel;
  ShowMessageBox(ui, "Error renaming log file!", "Error");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Error renaming log file!");
  EXPECT_EQ(ui.messages[0].caption, "Error");
  EXPECT_EQ(ui.messages[0].buttons, platform::MessageButtons::Ok);
}

// Scrambling keeps the length and each character's class, leaves other characters as they are, and
// is undone by UnscramblePassword in either order.
TEST(KmxHelpers, PasswordScrambling) {
  EXPECT_EQ(ScramblePassword(""), "");
  EXPECT_EQ(UnscramblePassword(""), "");
  EXPECT_EQ(ScramblePassword(" !-_.,@"), " !-_.,@");

  const std::string all = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 pass-Word_42!";
  const std::string scrambled = ScramblePassword(all);
  ASSERT_EQ(scrambled.size(), all.size());
  EXPECT_NE(scrambled, all);
  EXPECT_EQ(UnscramblePassword(scrambled), all);
  EXPECT_EQ(ScramblePassword(UnscramblePassword(all)), all);
  for (size_t i = 0; i < all.size(); ++i) {  // each character stays within its class
    const char a = all[i], s = scrambled[i];
    if (a >= 'a' && a <= 'z')
      EXPECT_TRUE(s >= 'a' && s <= 'z');
    else if (a >= 'A' && a <= 'Z')
      EXPECT_TRUE(s >= 'A' && s <= 'Z');
    else if (a >= '0' && a <= '9')
      EXPECT_TRUE(s >= '0' && s <= '9');
    else
      EXPECT_EQ(s, a);
  }
  // Texts beyond ASCII pass through unharmed.
  EXPECT_EQ(UnscramblePassword(ScramblePassword("K\xC3\xA9y9")), "K\xC3\xA9y9");
}

// The input is a uint8_t, so 0..255 is the whole range, and the expected strings are matched
// exactly as written.
TEST(KmxHelpers, NumberToWords) {
  const struct {
    uint8_t n;
    const char* words;
  } cases[] = {
      {0, "Zero"},
      {4, "Four"},
      {7, "Seven"},
      {19, "Nineteen"},
      {20, "Twenty"},
      {30, "Thrity"},
      {45, "Fourty Five"},
      {99, "Ninety Nine"},
      {100, "One hundred"},
      {101, "One hundred One"},
      {200, "Two hundred"},
      {215, "Two hundred Fifteen"},
      {230, "Two hundred Thrity"},
      {255, "Two hundred Fifty Five"},
      {112, "One hundred Twelve"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberToWords(c.n), c.words) << int(c.n);
}

// ASCII letters are lowered, while digits, spaces and dots stay. Single bytes above 0x7F are
// mapped byte for byte as the expected string shows, so the length does not change.
TEST(KmxHelpers, LowerCaseText) {
  EXPECT_EQ(LowerCaseText("DATA.LWB"), "data.lwb");
  EXPECT_EQ(LowerCaseText("\xC9T\xC9 \xD7 \xDE\xDF \x8A\x8C\x8E\x9F"),
            "\xE9t\xE9 \xD7 \xFE\xDF \x9A\x9C\x9E\xFF");
  EXPECT_EQ(LowerCaseText("already lower 123"), "already lower 123");
}

}  // namespace
}  // namespace lwb
