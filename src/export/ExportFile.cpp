/*
 * Writes an export file through a hidden temporary file in the target's folder. Create opens it,
 * Write buffers bytes and flushes every 64 KiB, Overwrite patches bytes already written, and
 * Commit flushes, closes and renames the file over the target. The first error is kept in error_
 * and stops later writes. A file that was not committed is removed by the destructor, so an
 * unfinished export never replaces the target.
 */
#include "export/ExportFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/BinaryIO.h"

namespace lwb {
namespace {

constexpr size_t kBufferSize = 64 * 1024;

std::string Reason(int err) {
  return std::strerror(err);
}

// "/a/b.csv" gives "/a", "/b.csv" gives "/", and "b.csv" gives ".".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The start of the target's name for its temporary file: short enough that the temporary name fits
// wherever the target's name fits, cut on a character boundary.
std::string TempStem(const std::string& name) {
  constexpr size_t kMaxStem = 64;
  if (name.size() <= kMaxStem) return name;
  size_t cut = kMaxStem;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

}  // namespace

ExportFile::ExportFile(std::string path, std::string tempPath, int fd)
    : path_(std::move(path)), tempPath_(std::move(tempPath)), fd_(fd) {
  buffer_.reserve(kBufferSize);
}

std::unique_ptr<ExportFile> ExportFile::Create(const std::string& path, std::string* error) {
  static std::atomic<unsigned> counter{0};
  std::random_device random;
  const std::string folder = FolderOf(path);
  const std::string name = TempStem(NameOf(path));
  int lastError = 0;
  // A name the folder cannot take fails here, before anything is written, not at the rename.
  const long nameMax = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (nameMax > 0 && NameOf(path).size() > static_cast<size_t>(nameMax)) {
    if (error) *error = "Could not create " + path + ": " + Reason(ENAMETOOLONG);
    return nullptr;
  }
  // A hidden name beside the target; the mode lets the umask decide, as for any new file, and a file
  // that is replaced passes its mode (and owner where allowed) on.
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[48];
    // The process ID, a counter and a random value make clashes unlikely. O_EXCL refuses an
    // existing file, and only EEXIST leads to another of up to 100 tries.
    std::snprintf(suffix, sizeof suffix, ".%d-%u-%08x.part", static_cast<int>(getpid()), counter++,
                  static_cast<unsigned>(random()));
    std::string temp = folder + "/." + name + suffix;
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      platform::TakeModeOfExisting(fd, path);
      return std::unique_ptr<ExportFile>(new ExportFile(path, std::move(temp), fd));
    }
    lastError = errno;
    if (lastError != EEXIST) break;
  }
  if (error) *error = "Could not create " + path + ": " + Reason(lastError);
  return nullptr;
}

ExportFile::~ExportFile() {
  if (!committed_) Discard();
}

void ExportFile::Write(std::string_view bytes) {
  if (fd_ < 0 || Failed()) return;
  buffer_.append(bytes);
  // size_ counts buffered bytes too, so Overwrite's range check covers data not yet in the file.
  size_ += bytes.size();
  if (buffer_.size() >= kBufferSize) Flush();
}

void ExportFile::Overwrite(uint64_t offset, std::string_view bytes) {
  if (fd_ < 0 || Failed()) return;
  // Written as a subtraction so that a large offset plus length cannot wrap around.
  if (offset > size_ || bytes.size() > size_ - offset) {
    error_ = "Could not write " + path_ + ": a correction lies outside the written data";
    return;
  }
  // Buffered bytes must reach the file before pwrite patches them. pwrite leaves the file position
  // alone, so later writes still append at the end.
  Flush();
  size_t done = 0;
  while (done < bytes.size() && !Failed()) {
    const ssize_t n =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = "Could not write " + path_ + ": " + Reason(errno);
    } else {
      done += static_cast<size_t>(n);
    }
  }
}

void ExportFile::Flush() {
  size_t done = 0;
  while (done < buffer_.size() && !Failed()) {
    const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_ = "Could not write " + path_ + ": " + Reason(errno);
    } else {
      done += static_cast<size_t>(n);
    }
  }
  // The buffer is cleared even after a failed write; the error stays in error_.
  buffer_.clear();
}

bool ExportFile::Commit(std::string* error) {
  if (committed_) return true;
  if (fd_ >= 0) {
    Flush();
    // close can report a write error held back until then, so its result is checked; an earlier
    // error is kept instead.
    if (::close(fd_) != 0 && !Failed()) error_ = "Could not write " + path_ + ": " + Reason(errno);
    fd_ = -1;
  }
  // The temporary file lies in the target's folder, so rename replaces the target in one step.
  if (!Failed() && std::rename(tempPath_.c_str(), path_.c_str()) != 0)
    error_ = "Could not save " + path_ + ": " + Reason(errno);
  if (Failed()) {
    if (error) *error = error_;
    Discard();
    return false;
  }
  committed_ = true;
  return true;
}

void ExportFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Clearing the path makes a second Discard, such as the one from the destructor, do nothing.
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
}

}  // namespace lwb
