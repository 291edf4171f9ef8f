// Intel HEX firmware files: parsed for a few image and block sizes; whatever parses lies inside the
// image, in ascending blocks of the block size.
#include <string_view>

#include "FuzzSupport.h"
#include "device/HexFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const uint32_t kSizes[][2] = {{0, 0}, {65536, 1024}, {4096, 256}, {1000, 3}};
  const auto& sizes = kSizes[data[0] % 4];
  lwb::HexFile hex;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (hex.LoadFromText(text, sizes[0], sizes[1]) != 0) return 0;
  uint32_t previous = 0;
  bool first = true;
  for (const lwb::HexFile::Block& b : hex.Blocks()) {
    if (b.bytes.size() != hex.BlockSize()) lwb::fuzz::Fail("a block of the wrong size");
    if (!first && b.start <= previous) lwb::fuzz::Fail("blocks out of order");
    if (b.start >= hex.ImageSize()) lwb::fuzz::Fail("a block outside the image");
    previous = b.start;
    first = false;
  }
  return 0;
}
