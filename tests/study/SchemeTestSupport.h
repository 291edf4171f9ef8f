// Test support for scheme and scheme-list files: a byte builder that places values at fixed offsets,
// temporary folders, whole-file reading and writing, and a checksum computed straight from the bytes
// of a scheme file (independent of the scheme code).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lwb::test {

struct FixtureBytes {
  std::vector<uint8_t> bytes;
  explicit FixtureBytes(size_t size) : bytes(size, 0) {}
  void u8(size_t at, uint32_t v) { bytes.at(at) = static_cast<uint8_t>(v); }
  void u32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
  }
  void f32(size_t at, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    u32(at, u);
  }
  void f64(size_t at, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    u32(at, static_cast<uint32_t>(u));
    u32(at + 4, static_cast<uint32_t>(u >> 32));
  }
  void text(size_t at, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) bytes.at(at + i) = static_cast<uint8_t>(s[i]);
  }
};

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "lwb-test-XXXXXX").string();
    path = mkdtemp(templ.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::filesystem::path& p, const std::vector<uint8_t>& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

inline uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The checksum of a version-1 scheme file (magic included) with `classes` classes: the record without
// the from-default byte, the checksum, the unclassified block, the times and the address words; the
// unclassified block's five pieces; every class and table byte; every rule byte but the working word
// and the links.
inline int32_t FileChecksum(const std::vector<uint8_t>& file, size_t classes) {
  const size_t rec = 27;
  uint32_t sum = 0;
  for (size_t i = 0; i < 1136; ++i)
    if (i != 80 && !(i >= 88 && i < 224) && i < 1096) sum += file[rec + i];
  sum += file[rec + 92];
  for (size_t i = 96; i < 206; ++i) sum += file[rec + i];
  for (size_t i = 208; i < 220; ++i) sum += file[rec + i];
  size_t at = rec + 1136;
  for (size_t i = 0; i < classes * (356 + 12); ++i) sum += file[at + i];
  at += classes * (356 + 12);
  if (Word(file, rec + 1132) != 0) {
    for (bool first = true; at + 88 <= file.size(); at += 88, first = false) {
      const bool links =
          Word(file, at + 72) || Word(file, at + 76) || Word(file, at + 80) || Word(file, at + 84);
      if (!first && !links) break;
      for (size_t i = 0; i < 72; ++i)
        if (i < 36 || i >= 40) sum += file[at + i];
    }
  }
  return static_cast<int32_t>(sum);
}

}  // namespace lwb::test
