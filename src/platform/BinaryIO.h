// Little-endian field-by-field reading and writing of byte-exact records, with short reads and
// writes reported instead of ignored. Records are never copied into files as whole structs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lwb::platform {

// Reads from a byte span. Every read checks the bounds; a read past the end sets !ok() and yields zeros.
class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  size_t position() const { return pos_; }
  size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }
  void seek(size_t pos) {
    if (pos > bytes_.size())
      ok_ = false;
    else
      pos_ = pos;
  }
  void skip(size_t n) {
    if (!check(n)) return;
    pos_ += n;
  }

  template <typename T>
  T read() {
    static_assert(std::is_arithmetic_v<T>);
    T v{};
    if (!check(sizeof(T))) return v;
    if constexpr (std::is_floating_point_v<T>) {
      using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
      U u = load<U>();
      std::memcpy(&v, &u, sizeof v);
    } else {
      v = static_cast<T>(load<std::make_unsigned_t<T>>());
    }
    pos_ += sizeof(T);
    return v;
  }
  uint8_t u8() { return read<uint8_t>(); }
  uint16_t u16() { return read<uint16_t>(); }
  uint32_t u32() { return read<uint32_t>(); }
  uint64_t u64() { return read<uint64_t>(); }
  int8_t i8() { return read<int8_t>(); }
  int16_t i16() { return read<int16_t>(); }
  int32_t i32() { return read<int32_t>(); }
  int64_t i64() { return read<int64_t>(); }
  float f32() { return read<float>(); }
  double f64() { return read<double>(); }
  // Copies n bytes into dst (zeros on a short read).
  void bytes(void* dst, size_t n) {
    if (!check(n)) {
      std::memset(dst, 0, n);
      return;
    }
    std::memcpy(dst, bytes_.data() + pos_, n);
    pos_ += n;
  }

 private:
  bool check(size_t n) {
    if (!ok_ || n > bytes_.size() - pos_) {
      ok_ = false;
      return false;
    }
    return true;
  }
  template <typename U>
  U load() const {
    U u = 0;
    for (size_t i = 0; i < sizeof(U); ++i) u |= static_cast<U>(bytes_[pos_ + i]) << (8 * i);
    return u;
  }
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Appends little-endian fields to a byte vector.
class ByteWriter {
 public:
  template <typename T>
  void write(T v) {
    static_assert(std::is_arithmetic_v<T>);
    using U = std::conditional_t<
        sizeof(T) == 1, uint8_t,
        std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    U u;
    std::memcpy(&u, &v, sizeof u);
    for (size_t i = 0; i < sizeof(U); ++i) buf_.push_back(static_cast<uint8_t>(u >> (8 * i)));
  }
  void u8(uint8_t v) { write(v); }
  void u16(uint16_t v) { write(v); }
  void u32(uint32_t v) { write(v); }
  void u64(uint64_t v) { write(v); }
  void i8(int8_t v) { write(v); }
  void i16(int16_t v) { write(v); }
  void i32(int32_t v) { write(v); }
  void i64(int64_t v) { write(v); }
  void f32(float v) { write(v); }
  void f64(double v) { write(v); }
  void bytes(const void* src, size_t n) {
    auto p = static_cast<const uint8_t*>(src);
    buf_.insert(buf_.end(), p, p + n);
  }
  void zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }
  size_t size() const { return buf_.size(); }
  const std::vector<uint8_t>& data() const { return buf_; }
  std::vector<uint8_t>& data() { return buf_; }

 private:
  std::vector<uint8_t> buf_;
};

// The CRC-32 of zip files and PNG pictures, which the program's own file formats use as their checksum.
uint32_t Crc32(std::span<const uint8_t> bytes);

// Reads a whole regular file of at most `maxBytes` bytes; false when it cannot be opened or read, is
// not a regular file (a pipe, device or folder is refused at once, never waited on) or is larger.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out,
                   uint64_t maxBytes = 256ull << 20);

// The mode WriteFileAtomically gives by default: a file it replaces keeps its mode (and its owner and
// group where the user may set them); a new file gets 0666 less the umask, as any program's new file.
inline constexpr unsigned kModeOfExisting = ~0u;

// Gives the open file `fd` (a replacement being written) the mode of the existing regular file
// `target`, and its owner and group as far as the user may set them. False when there is no such
// target (the replacement then keeps the mode it was created with).
bool TakeModeOfExisting(int fd, const std::filesystem::path& target);
// The same for a file already written (a replacement written after the old file was moved aside).
bool TakeModeOfExisting(const std::filesystem::path& file, const std::filesystem::path& target);

// Writes a file so that the old copy survives any failure: the bytes go to a temporary file in the same
// folder, which is flushed, closed and renamed over the target only when every step succeeded.
// Returns false (and leaves the target untouched, the temporary removed) on any failure.
// `mode`: kModeOfExisting, or a fixed mode for the new file (0600 for the settings store).
bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                         unsigned mode = kModeOfExisting);
inline bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text,
                                unsigned mode = kModeOfExisting) {
  return WriteFileAtomically(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                             mode);
}

// Tests: makes every following WriteFileAtomically fail at its final rename (as a full disk or a
// crash at that moment would), until switched off again.
void FailAtomicRenamesForTesting(bool fail);

}  // namespace lwb::platform
