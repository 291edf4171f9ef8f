// One export file being written. The bytes go to a temporary file beside the target; only a complete
// file is renamed onto the target's name, so an export never leaves a half-written file under the name
// of a finished one. A file that is dropped (an error, an exception, a writer that gives up) takes its
// temporary file with it and leaves an older file of the same name untouched.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lwb {

class ExportFile {
 public:
  // Opens a new temporary file in the folder of `path`. Null, with a readable reason in *error, when
  // the folder cannot take one.
  static std::unique_ptr<ExportFile> Create(const std::string& path, std::string* error);
  ~ExportFile();
  ExportFile(const ExportFile&) = delete;
  ExportFile& operator=(const ExportFile&) = delete;

  // Appends bytes as they are (the writers give Windows-1252 text with CR LF line ends). A failed write
  // is remembered; the file then cannot be committed.
  void Write(std::string_view bytes);
  bool Failed() const { return !error_.empty(); }
  // Bytes written so far.
  uint64_t Size() const { return size_; }
  // Replaces bytes already written, from `offset` on (a count in a header that is known only at the
  // end). The bytes must lie inside what was written; otherwise the file fails.
  void Overwrite(uint64_t offset, std::string_view bytes);

  // Writes out what is buffered, closes the file and renames it onto the target. False, with the
  // reason in *error, when anything failed; the temporary file is removed then.
  bool Commit(std::string* error);

  const std::string& Path() const { return path_; }

 private:
  ExportFile(std::string path, std::string tempPath, int fd);
  void Flush();
  void Discard();

  std::string path_;
  std::string tempPath_;
  int fd_ = -1;
  std::string buffer_;
  uint64_t size_ = 0;
  std::string error_;
  bool committed_ = false;
};

}  // namespace lwb
