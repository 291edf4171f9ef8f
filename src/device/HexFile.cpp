/*
 * Parses Intel HEX text into an image of a fixed size and cuts the placed bytes into fixed-size
 * blocks. LoadFromFile reads the whole file, and LoadFromText copies the text into text_ before
 * Parse runs. Parse checks each record's checksum, places data records at the current extended
 * base, and then builds blocks_ together with the data-byte count and the byte sum. Each load
 * clears the previous result first, and a nonzero return marks a failed load.
 */
#include "device/HexFile.h"

#include <fstream>
#include <iterator>

namespace lwb {

int HexFile::HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

int HexFile::HexValue(const char* chars, int width) {
  // A non-hex digit gives -1, which every caller in Parse treats as a bad record.
  if (width != 2 && width != 4) return 0;
  int value = 0;
  for (int i = 0; i < width; ++i) {
    int d = HexDigit(chars[i]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

void HexFile::Clear() {
  text_.clear();
  imageSize_ = blockSize_ = dataBytes_ = byteSum_ = 0;
  blocks_.clear();
}

int HexFile::LoadFromFile(const std::filesystem::path& path, uint32_t imageSize, uint32_t blockSize) {
  Clear();
  std::ifstream in(path, std::ios::binary);
  if (!in) return -1;
  // Binary mode passes line endings to Parse unchanged; Parse accepts CR, LF or a pair of them.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return -1;
  return LoadFromText(text, imageSize, blockSize);
}

int HexFile::LoadBuiltIn(int /*model*/, uint32_t /*imageSize*/, uint32_t /*blockSize*/) {
  Clear();
  return 1;
}

int HexFile::LoadFromText(std::string_view text, uint32_t imageSize, uint32_t blockSize) {
  Clear();
  // Empty text fails with 111 before anything is stored.
  if (text.empty()) return 111;
  text_.assign(text);
  return Parse(imageSize, blockSize);
}

int HexFile::Parse(uint32_t imageSize, uint32_t blockSize) {
  blocks_.clear();
  dataBytes_ = byteSum_ = 0;
  // A zero for either size selects both defaults; FirmwareList passes 0, 0 to get them.
  if (imageSize == 0 || blockSize == 0) {
    imageSize = kDefaultImageSize;
    blockSize = kDefaultBlockSize;
  }
  imageSize_ = imageSize;
  blockSize_ = blockSize;
  // Bytes past the last whole block are not usable: an image of 1000 bytes with blocks of 256
  // keeps 768.
  const uint32_t capacity = imageSize / blockSize;
  const uint64_t usable = uint64_t{capacity} * blockSize;  // whole blocks only

  std::vector<uint8_t> image;
  std::vector<bool> placed;
  try {
    image.assign(usable, 0xFF);
    placed.assign(usable, false);
  } catch (const std::bad_alloc&) {
    return 1;
  }

  const char* p = text_.data();
  const size_t n = text_.size();
  size_t pos = 0;
  uint32_t base = 0;  // from the last extended address record
  uint32_t dataBytes = 0;
  while (pos < n) {
    char c = p[pos];
    if (c == '\r' || c == '\n') {
      ++pos;
      // A CR LF or LF CR pair counts as one line break.
      if (pos < n && (p[pos] == '\r' || p[pos] == '\n')) ++pos;
      continue;
    }
    if (c != ':') {
      // Text outside a record (a comment, a stray blank) is skipped to the end of its line.
      while (pos < n && p[pos] != '\r' && p[pos] != '\n') ++pos;
      // A non-record line that runs to the end of the text without a line break fails the load.
      if (pos >= n) return 1;
      continue;
    }
    ++pos;
    auto take = [&](int width) -> int {
      if (pos + static_cast<size_t>(width) > n) return -1;
      int v = HexValue(p + pos, width);
      pos += static_cast<size_t>(width);
      return v;
    };
    int count = take(2);
    int address = take(4);
    int type = take(2);
    if (count < 0 || address < 0 || type < 0) return 1;
    uint8_t data[255];
    uint32_t sum = static_cast<uint32_t>(count) + (static_cast<uint32_t>(address) >> 8) +
                   (static_cast<uint32_t>(address) & 0xFF) + static_cast<uint32_t>(type);
    for (int i = 0; i < count; ++i) {
      int b = take(2);
      if (b < 0) return 1;
      data[i] = static_cast<uint8_t>(b);
      sum += static_cast<uint32_t>(b);
    }
    int check = take(2);
    if (check < 0) return 1;
    // The check byte is the two's complement of the sum's low byte. Example: ":0100000041BE" sums
    // 01 + 00 + 00 + 00 + 41 = 0x42, and 0x100 − 0x42 = 0xBE.
    if (static_cast<uint8_t>(-static_cast<int>(sum & 0xFF)) != static_cast<uint8_t>(check)) return 1;

    switch (type) {
      case 0x00: {
        uint64_t at = uint64_t{base} + static_cast<uint32_t>(address);
        // A record that reaches past the usable image fails. A byte placed twice also fails, so
        // overlapping records are refused.
        if (at + static_cast<uint32_t>(count) > usable) return 1;
        for (int i = 0; i < count; ++i) {
          if (placed[at + i]) return 1;
          placed[at + i] = true;
          image[at + i] = data[i];
        }
        dataBytes += static_cast<uint32_t>(count);
        break;
      }

      case 0x02:  // extended segment address: base = value × 16
        if (count != 2) return 1;
        // Example: data 12 34 gives base 0x12340.
        base = ((uint32_t{data[0]} << 8) | data[1]) << 4;
        break;
      case 0x04:  // extended linear address: the upper 16 bits
        if (count != 2) return 1;
        // Example: data 00 01 gives base 0x10000.
        base = ((uint32_t{data[0]} << 8) | data[1]) << 16;
        break;
      default:  // end of file, start addresses: nothing to place
        break;
    }
  }

  // Cut the image into blocks, lowest address first.
  std::vector<Block> blocks;
  uint32_t byteSum = 0;
  uint64_t at = 0;
  // Each block starts at the first placed byte not yet covered, not at a multiple of blockSize.
  // Example: with blockSize 256 and data at 0x1234, the block covers 0x1234 to 0x1333. Unplaced
  // bytes inside it stay 0xFF, are not summed, and are not counted in fill.
  while (at < usable) {
    if (!placed[at]) {
      ++at;
      continue;
    }
    uint64_t start = at;
    uint64_t end = start + blockSize;
    if (end > usable) end = usable;  // a run near the end of the image keeps its window inside it
    Block block;
    block.start = static_cast<uint32_t>(start);
    // Every block holds blockSize bytes, and the part past a clipped end stays 0xFF.
    block.bytes.assign(blockSize, 0xFF);
    for (uint64_t a = start; a < end; ++a) {
      block.bytes[a - start] = image[a];
      if (placed[a]) {
        ++block.fill;
        byteSum += image[a];
      }
    }
    blocks.push_back(std::move(block));
    at = end;
  }
  // Results are stored only on success. After an earlier failure, blocks_ stays empty and the
  // counts stay 0 from the start of Parse.
  blocks_ = std::move(blocks);
  dataBytes_ = dataBytes;
  byteSum_ = byteSum;
  return 0;
}

}  // namespace lwb
