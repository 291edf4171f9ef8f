// An Intel HEX firmware text cut into the blocks the boot loader writes.
//
// The data records are laid into an image of the given size (extended segment and linear address
// records, types 02 and 04, move the base of the records after them). The image is then cut into
// blocks in ascending address order: each block starts at the lowest data byte that no earlier block
// covers and spans `block size` bytes, so it carries every data byte inside that span; bytes of the
// span without data stay 0xFF. Blocks therefore never overlap, and the padding of one block never
// lands on data that another block writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lwb {

class HexFile {
 public:
  static constexpr uint32_t kDefaultImageSize = 2097152;
  static constexpr uint32_t kDefaultBlockSize = 1024;

  struct Block {
    uint32_t start = 0;          // address of the block's first byte
    uint32_t fill = 0;           // data bytes the file places inside the block
    std::vector<uint8_t> bytes;  // block-size bytes, 0xFF where the file places nothing
  };

  // 0 parsed; -1 the file cannot be opened; 111 it is empty; else Parse's result.
  int LoadFromFile(const std::filesystem::path& path, uint32_t imageSize, uint32_t blockSize);
  // The program carries no built-in firmware images: always 1, and the file stays empty.
  int LoadBuiltIn(int model, uint32_t imageSize, uint32_t blockSize);
  // Takes a HEX text and parses it; 111 when it is empty.
  int LoadFromText(std::string_view text, uint32_t imageSize, uint32_t blockSize);
  // Parses the loaded text. Either size 0 selects 2 MB images of 1024-byte blocks.
  // 0 parsed; 1 a parse error (bad digit or checksum, record cut short, an address record of the
  // wrong length, data beyond the image, two records placing the same address, text after the last
  // line break that is not a record); on error no block is kept.
  int Parse(uint32_t imageSize, uint32_t blockSize);
  void Clear();

  // 2 or 4 hex digits as a number (0 for any other width); -1 when a character is not a hex digit.
  static int HexValue(const char* chars, int width);
  // '0'-'9', 'A'-'F', 'a'-'f' as 0 to 15; -1 otherwise.
  static int HexDigit(char c);

  uint32_t ImageSize() const { return imageSize_; }
  uint32_t BlockSize() const { return blockSize_; }
  uint32_t BlockCapacity() const { return blockSize_ ? imageSize_ / blockSize_ : 0; }
  uint32_t DataBytes() const { return dataBytes_; }
  uint32_t BlocksUsed() const { return static_cast<uint32_t>(blocks_.size()); }
  uint32_t ByteSum() const { return byteSum_; }
  const std::vector<Block>& Blocks() const { return blocks_; }

 private:
  std::string text_;
  uint32_t imageSize_ = 0;
  uint32_t blockSize_ = 0;
  uint32_t dataBytes_ = 0;
  uint32_t byteSum_ = 0;
  std::vector<Block> blocks_;
};

}  // namespace lwb
