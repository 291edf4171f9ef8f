// Small builders shared by the main-window command tests: a temporary folder, byte access at offsets,
// and classification schemes with chosen IDs and modification times.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "study/ClassificationScheme.h"

namespace lwb::testing {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lwb-ui-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Little-endian reads at offsets of a byte image.
struct Bytes {
  explicit Bytes(std::vector<uint8_t> b) : b(std::move(b)) {}
  uint32_t U32(size_t at) const {
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<uint32_t>(b.at(at + 3)) << 24;
  }
  float F32(size_t at) const {
    const uint32_t u = U32(at);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  double F64(size_t at) const {
    const uint64_t u = U32(at) | static_cast<uint64_t>(U32(at + 4)) << 32;
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
  bool Has(size_t at, const std::vector<uint8_t>& part) const {
    return at + part.size() <= b.size() && std::memcmp(b.data() + at, part.data(), part.size()) == 0;
  }
  std::vector<uint8_t> b;
};

// A small scheme (three classes, one rule) with that ID and every modification time `time`, its
// checksum stored.
inline ClassificationScheme MakeScheme(uint32_t id, double time) {
  ClassificationScheme s;
  s.MaxAxleSpacing = 1000;
  s.GroupAxleSpacing = 200;
  s.SetClassCount(3);
  RULE_DATA rule{};
  rule.TestType = kTestNumAxles;
  rule.ResultType = kResultClassify;
  rule.Minimum = rule.Maximum = 2;
  rule.ResultValue = 2;
  s.AddRule(rule, nullptr, nullptr);
  s.SchemeId = id;
  s.HeaderTime = s.UnclassifiedTime = s.RulesTime = s.ClassesTime = time;
  s.Checksum = ClassificationScheme::ComputeChecksum(s);
  return s;
}

}  // namespace lwb::testing
