/*
 * Keeps all settings in one .reg-style text file, with RegistryStore holding the parsed keys in
 * memory and Registry acting as a handle on one open key. Every change goes through Record, which
 * applies it to keys_ at once and appends it to unsaved_. Reload and Save read the file again
 * through ReadFile and Parse, then replay unsaved_ on top, so changes another process saved are
 * kept. Save does this under an exclusive flock on a lock file and then writes the result with
 * Serialise. The store's recursive mutex guards keys_, unsaved_, hidden_, stamp_ and loadError_,
 * and Registry holds that same mutex across several store calls.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/BinaryIO.h"
#include "platform/Environment.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace lwb::platform {

namespace {

// Parse requires this as the first line that is neither blank nor a comment, and Serialise writes
// it first.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00";
// Every section line names this root; Parse strips it and rejects sections under any other root.
constexpr const char* kRoot = "HKEY_CURRENT_USER";
// A settings file is a few kilobytes; anything near this is not one.
constexpr uint64_t kMaxFileSize = 64ull << 20;

// Escapes backslash, quote, newline, carriage return and tab as letters, and other control bytes
// and 0x7F as \xHH. Bytes from 0x80 up are copied unchanged. For example, a tab followed by byte
// 0x01 becomes "\t\x01" inside quotes. Unquote reverses exactly these escapes.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));  // UTF-8 kept as it is
        }
    }
  }
  return out + "\"";
}

// Gives 0 to 15 for a hex digit in either case and -1 for anything else; callers treat -1 as a
// parse error.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Used only inside the parser; Parse turns it into a RegistryError that names the line.
struct ParseError {
  std::string what;
};

// Reads a quoted text starting at s[pos] == '"'; leaves pos after the closing quote.
std::string Unquote(const std::string& s, size_t& pos) {
  std::string out;
  // Steps over the opening quote, which the caller has already checked.
  ++pos;
  while (pos < s.size()) {
    const char c = s[pos++];
    if (c == '"') return out;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // A backslash as the last character falls through to the unterminated error.
    if (pos >= s.size()) break;
    const char e = s[pos++];
    switch (e) {
      case '\\':
        out.push_back('\\');
        break;
      case '"':
        out.push_back('"');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'x': {
        // Needs two characters left after the 'x'. For "\x4" at the end of the text, hi becomes
        // -1, lo stays -1, and the escape is rejected.
        const int hi = pos + 1 < s.size() ? HexDigit(s[pos]) : -1;
        const int lo = hi >= 0 ? HexDigit(s[pos + 1]) : -1;
        if (lo < 0) throw ParseError{"bad \\x escape"};
        out.push_back(static_cast<char>(hi * 16 + lo));
        pos += 2;
        break;
      }
      default:
        throw ParseError{std::string("unknown escape \\") + e};
    }
  }
  throw ParseError{"unterminated quoted text"};
}

// Only spaces and tabs are removed; Parse has already cut a trailing carriage return.
std::string TrimBlanks(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Closes the lock file when saving ends, however it ends.
struct LockFile {
  // Holds the descriptor of the flock'd lock file; closing it also releases the lock.
  int fd = -1;
  ~LockFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// ---- RegistryStore ----------------------------------------------------------------------------------

RegistryStore::RegistryStore(fs::path file) : file_(std::move(file)) {
  // A file that cannot be read does not throw out of the constructor, because Reload catches the
  // error and records it in loadError_.
  Reload();
}

namespace {
// Guards gDefault only; each store has its own mutex.
std::mutex gDefaultMutex;
std::shared_ptr<RegistryStore> gDefault;
}  // namespace

// Created lazily on the first call, so the environment is read then and not at program start.
std::shared_ptr<RegistryStore> RegistryStore::Default() {
  std::lock_guard lock(gDefaultMutex);
  if (!gDefault)
    gDefault = std::make_shared<RegistryStore>(ConfigHome() / "LarkspurWorkbook" / "registry.reg");
  return gDefault;
}

// Callers that already hold the old store keep using it through their shared_ptr.
void RegistryStore::ResetDefault() {
  std::lock_guard lock(gDefaultMutex);
  gDefault.reset();
}

// Drops leading, trailing and doubled separators. For example, "\\SOFTWARE\\\\X\\" becomes
// "SOFTWARE\\X", and a name made only of backslashes becomes "", which stands for the root.
std::string RegistryStore::NormaliseKey(const std::string& key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      throw RegistryError("Invalid registry key name: control character in \"" + key + "\"");
    if (c == '\\' && (out.empty() || out.back() == '\\')) continue;  // leading or doubled separator
    out.push_back(c);
  }
  if (!out.empty() && out.back() == '\\') out.pop_back();
  return out;
}

// Expects a normalised key, with no leading backslash, and does nothing that can fail, so
// replaying unsaved_ onto a fresh map always succeeds.
void RegistryStore::Apply(KeyMap& keys, const Op& op) {
  const std::string lower = AsciiLower(op.key);
  switch (op.kind) {
    case OpKind::CreateKey:
    case OpKind::Set: {
      // The key and every parent that is missing.
      size_t end = 0;
      // Walks the prefixes at each separator. For "A\\B\\C", end goes 1, then 3, then npos, giving
      // "A", "A\\B" and "A\\B\\C". The empty root key skips the loop.
      while (!op.key.empty()) {
        end = op.key.find('\\', end + (end ? 1 : 0));
        const std::string part = op.key.substr(0, end);
        auto& k = keys[AsciiLower(part)];
        // A key that already exists keeps the case it was first created with.
        if (k.name.empty()) k.name = part;
        if (end == std::string::npos) break;
      }
      if (op.kind == OpKind::Set) {
        auto& k = keys[lower];
        if (k.name.empty()) k.name = op.key;
        auto [it, fresh] = k.values.try_emplace(AsciiLower(op.name), op.name, op.value);
        if (!fresh) it->second.second = op.value;  // an existing value keeps the case of its name
      }
      break;
    }
    case OpKind::DeleteKey: {
      // The root is never deleted.
      if (lower.empty()) break;
      keys.erase(lower);
      const std::string prefix = lower + "\\";
      // The map is ordered, so every descendant, "a\\..." for key "a", sits in one run from
      // lower_bound. "ab" is outside that run and survives.
      for (auto it = keys.lower_bound(prefix);
           it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
        it = keys.erase(it);
      break;
    }
    case OpKind::DeleteValue: {
      // A missing key or value is a no-op, so replaying a delete after another process already
      // removed the value is harmless.
      auto it = keys.find(lower);
      if (it != keys.end()) it->second.values.erase(AsciiLower(op.name));
      break;
    }
  }
}

// Remembering the op is what lets Reload and Save re-apply the change to a newly read file.
void RegistryStore::Record(Op op) {
  Apply(keys_, op);
  unsaved_.push_back(std::move(op));
}

// A missing file gives the default stamp, so a file that appears or disappears counts as a change.
// The inode also reveals a file that was replaced by rename with the same size and mtime.
RegistryStore::FileStamp RegistryStore::Stamp() const {
  struct stat st {};
  FileStamp s;
  if (::stat(file_.c_str(), &st) != 0) return s;
  s.exists = true;
  s.inode = st.st_ino;
  s.size = static_cast<uint64_t>(st.st_size);
  s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

RegistryStore::KeyMap RegistryStore::ReadFile(FileStamp& stamp) const {
  // The stamp is reset first so that a missing file leaves it at the not-exists default.
  stamp = FileStamp{};
  // Non-blocking: a named pipe in the file's place is refused, not waited on.
  const int fd = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    throw RegistryError("Cannot read the settings file " + file_.string() + ": " + std::strerror(errno));
  }
  struct stat st {};
  std::string problem;
  std::string text;
  if (::fstat(fd, &st) != 0)
    problem = std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    problem = "it is a folder, not a file";
  else if (!S_ISREG(st.st_mode))
    problem = "it is not a regular file";
  else if (static_cast<uint64_t>(st.st_size) > kMaxFileSize)
    problem = "it is far too large for a settings file";
  // The size limit is checked again while reading, because the file can grow after fstat.
  if (problem.empty()) {
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) problem = std::strerror(errno);
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
      if (text.size() > kMaxFileSize) {
        problem = "it is far too large for a settings file";
        break;
      }
    }
  }
  ::close(fd);
  if (!problem.empty()) throw RegistryError("Cannot read the settings file " + file_.string() + ": " + problem);
  // The stamp comes from fstat on the descriptor that was read, so it describes exactly the text
  // that was parsed.
  stamp.exists = true;
  stamp.inode = st.st_ino;
  stamp.size = static_cast<uint64_t>(st.st_size);
  stamp.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  try {
    return Parse(text);
  } catch (const RegistryError& e) {
    throw RegistryError("Settings file " + file_.string() + ": " + e.what());
  }
}

// Holds the mutex itself; Refresh and the constructor call it, and the recursive mutex allows the
// nested lock.
void RegistryStore::Reload() {
  std::lock_guard lock(mutex_);
  FileStamp stamp;
  KeyMap fresh;
  try {
    fresh = ReadFile(stamp);
  } catch (const RegistryError& e) {
    // The program goes on with what it had (the defaults at start); saving is refused until the
    // file is mended or removed, and the next reload after a change of the file tries again.
    loadError_ = e.what();
    // The broken file's stamp is recorded, so Refresh does not parse it again until it changes.
    stamp_ = Stamp();
    return;
  }
  loadError_.clear();
  // Unsaved changes survive a reload; only a successful Save clears them.
  for (const Op& op : unsaved_) Apply(fresh, op);
  keys_ = std::move(fresh);
  stamp_ = stamp;
}

void RegistryStore::Refresh() {
  std::lock_guard lock(mutex_);
  // Compares the file's current stamp with the one taken at the last read or write; this costs one
  // stat when nothing changed.
  if (Stamp() != stamp_) Reload();
}

std::string RegistryStore::LoadError() const {
  std::lock_guard lock(mutex_);
  return loadError_;
}

bool RegistryStore::HasUnsavedChanges() const {
  std::lock_guard lock(mutex_);
  return !unsaved_.empty();
}

void RegistryStore::Save() {
  std::lock_guard lock(mutex_);
  if (unsaved_.empty()) return;
  // A settings file the user made read-only is theirs to keep: it is never replaced.
  struct stat st {};
  // The file counts as read-only when it has no write bits at all or when access denies writing.
  // Only an existing regular file is checked.
  if (::stat(file_.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ((st.st_mode & 0222) == 0 || ::access(file_.c_str(), W_OK) != 0))
    throw RegistryError("The settings file " + file_.string() +
                        " is read-only; make it writable to save the settings");
  const fs::path folder = file_.parent_path().empty() ? fs::path(".") : file_.parent_path();
  std::error_code ec;
  // Parents are made with default modes, and then the last folder is made with mkdir at 0700.
  // EEXIST is tolerated for a folder created meanwhile.
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder.parent_path().empty() ? fs::path(".") : folder.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      throw RegistryError("Cannot create the settings folder " + folder.string() + ": " +
                          std::strerror(errno));
  }
  // Another process may save at the same moment: merge under the lock, so neither loses its changes.
  LockFile lockFile;
  const fs::path lockPath = file_.string() + ".lock";
  lockFile.fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFile.fd < 0)
    throw RegistryError("Cannot lock the settings file " + lockPath.string() + ": " + std::strerror(errno));
  // The lock is released when lockFile closes its descriptor, on return or on throw.
  while (::flock(lockFile.fd, LOCK_EX) != 0) {
    if (errno != EINTR) throw RegistryError("Cannot lock the settings file " + lockPath.string());
  }
  FileStamp stamp;
  KeyMap merged;
  try {
    // Read again under the lock, so that whatever another process saved just before is merged in.
    merged = ReadFile(stamp);  // a file that cannot be read is reported, never overwritten
  } catch (const RegistryError& e) {
    loadError_ = e.what();
    throw RegistryError(std::string(e.what()) +
                        "; the settings are not saved until the file is mended or removed");
  }
  loadError_.clear();
  // keys_ and unsaved_ change only after the write succeeds, so a failed save leaves both as they
  // were for a retry.
  for (const Op& op : unsaved_) Apply(merged, op);
  if (!WriteFileAtomically(file_, Serialise(merged), 0600))
    throw RegistryError("Failed to save the settings file " + file_.string());
  keys_ = std::move(merged);
  unsaved_.clear();
  // Stamping the file just written keeps the next Refresh from reloading this process's own save.
  stamp_ = Stamp();
}

bool RegistryStore::HasKey(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const std::string k = NormaliseKey(key);
  // The empty root key always counts as existing.
  return k.empty() || keys_.count(AsciiLower(k)) != 0;
}

void RegistryStore::CreateKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  const std::string k = NormaliseKey(key);
  // Nothing is recorded for an existing key or for the root, so opening an existing key with
  // canCreate creates no unsaved change.
  if (k.empty() || keys_.count(AsciiLower(k))) return;
  Record({OpKind::CreateKey, k, {}, {}});
}

bool RegistryStore::DeleteKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  const std::string k = NormaliseKey(key);
  if (k.empty() || !keys_.count(AsciiLower(k))) return false;
  Record({OpKind::DeleteKey, k, {}, {}});
  return true;
}

void RegistryStore::HideValue(const std::string& key, const std::string& name) {
  std::lock_guard lock(mutex_);
  hidden_.emplace_back(AsciiLower(NormaliseKey(key)), AsciiLower(name));
}

void RegistryStore::ShowAllValues() {
  std::lock_guard lock(mutex_);
  hidden_.clear();
}

// The returned pointer points into keys_. A reload or save that replaces keys_ invalidates it, so
// callers hold the mutex while they use it.
const RegValue* RegistryStore::Find(const std::string& key, const std::string& name) const {
  std::lock_guard lock(mutex_);
  const std::string lowerKey = AsciiLower(NormaliseKey(key));
  if (!hidden_.empty() &&
      std::find(hidden_.begin(), hidden_.end(), std::make_pair(lowerKey, AsciiLower(name))) != hidden_.end())
    return nullptr;
  auto it = keys_.find(lowerKey);
  if (it == keys_.end()) return nullptr;
  auto v = it->second.values.find(AsciiLower(name));
  return v == it->second.values.end() ? nullptr : &v->second.second;
}

void RegistryStore::Set(const std::string& key, const std::string& name, RegValue value) {
  std::lock_guard lock(mutex_);
  // The value name is kept as given, and its lower-case form is the lookup key.
  Record({OpKind::Set, NormaliseKey(key), name, std::move(value)});
}

bool RegistryStore::DeleteValue(const std::string& key, const std::string& name) {
  std::lock_guard lock(mutex_);
  // Uses Find, so a hidden value counts as absent and is not deleted.
  if (!Find(key, name)) return false;
  Record({OpKind::DeleteValue, NormaliseKey(key), name, {}});
  return true;
}

std::vector<std::string> RegistryStore::ValueNames(const std::string& key) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  auto it = keys_.find(AsciiLower(NormaliseKey(key)));
  if (it != keys_.end())
    for (const auto& [lower, v] : it->second.values) names.push_back(v.first);
  return names;
}

std::vector<std::string> RegistryStore::SubKeyNames(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const std::string k = AsciiLower(NormaliseKey(key));
  // For the root, the prefix is empty and every key matches.
  const std::string prefix = k.empty() ? std::string() : k + "\\";
  std::vector<std::string> names;
  for (auto it = keys_.lower_bound(prefix); it != keys_.end(); ++it) {
    if (it->first.compare(0, prefix.size(), prefix) != 0) break;
    // Skips the key itself and deeper descendants. For "a", "a\\b" gives "b" and "a\\b\\c" is
    // passed over.
    if (it->first.size() == prefix.size() || it->first.find('\\', prefix.size()) != std::string::npos)
      continue;
    names.push_back(it->second.name.substr(prefix.size()));
  }
  return names;
}

std::string RegistryStore::Serialise(const KeyMap& keys) {
  std::string out = std::string(kHeader) + "\n";
  for (const auto& [lower, key] : keys) {
    // The root section is written only when it holds values, as a bare "[HKEY_CURRENT_USER]".
    if (lower.empty() && key.values.empty()) continue;
    out += "\n[";
    out += kRoot;
    if (!key.name.empty()) out += "\\" + key.name;
    out += "]\n";
    for (const auto& [lowerName, entry] : key.values) {
      const auto& [name, v] = entry;
      // The value with an empty name is written as @, which Parse reads back as the empty name.
      out += name.empty() ? std::string("@") : Quote(name);
      out += '=';
      char buf[16];
      switch (v.type) {
        case RegDataType::Dword:
          // Always eight hex digits; 42 becomes "dword:0000002a".
          std::snprintf(buf, sizeof buf, "dword:%08x", v.dword);
          out += buf;
          break;
        case RegDataType::Sz:
          out += Quote(v.text);
          break;
        case RegDataType::Binary:
        // A None value is written as an empty or plain hex list, so it reads back as Binary.
        case RegDataType::None:
          out += "hex:";
          for (size_t i = 0; i < v.data.size(); ++i) {
            // Bytes {1, 255} become "hex:01,ff".
            std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
            out += buf;
          }
          break;
      }
      out += '\n';
    }
  }
  return out;
}

RegistryStore::KeyMap RegistryStore::Parse(const std::string& text) {
  std::vector<std::string> lines;
  // A leading three-byte marker is skipped when present.
  size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  // Using <= makes text that ends in a newline yield a final empty line, and empty text yield one
  // empty line; both are skipped as blank.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }

  KeyMap keys;
  bool headerSeen = false;
  std::string current;
  bool inKey = false;
  for (size_t n = 0; n < lines.size(); ++n) {
    const size_t lineNo = n + 1;
    try {
      std::string line = TrimBlanks(lines[n]);
      if (line.empty() || line[0] == ';') continue;
      if (!headerSeen) {
        if (line != kHeader)
          throw ParseError{"not a settings file (the first line must be \"" + std::string(kHeader) + "\")"};
        headerSeen = true;
        continue;
      }
      if (line[0] == '[') {
        if (line.back() != ']') throw ParseError{"key line without a closing ]"};
        std::string path = line.substr(1, line.size() - 2);
        const size_t rootLen = std::strlen(kRoot);
        // The root is compared without regard to case, and it must end there or be followed by a
        // backslash, so "HKEY_CURRENT_USERX" is rejected.
        if (AsciiUpper(path.substr(0, rootLen)) != kRoot || (path.size() > rootLen && path[rootLen] != '\\'))
          throw ParseError{"key outside " + std::string(kRoot)};
        // NormaliseKey can throw RegistryError, which the handler below tags with the line number.
        current = NormaliseKey(path.substr(rootLen));
        // Creating the key here keeps a section that holds no values.
        Apply(keys, {OpKind::CreateKey, current, {}, {}});
        inKey = true;
        continue;
      }
      if (line[0] != '"' && line[0] != '@') throw ParseError{"unexpected text"};
      if (!inKey) throw ParseError{"value before the first key"};
      size_t pos = 0;
      std::string name;
      if (line[0] == '@')
        pos = 1;
      else
        name = Unquote(line, pos);
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
      // Blanks are allowed on both sides of the '='.
      if (pos >= line.size() || line[pos] != '=') throw ParseError{"value without ="};
      ++pos;
      while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
      RegValue v;
      const std::string rest = line.substr(pos);
      if (!rest.empty() && rest[0] == '"') {
        size_t p = 0;
        v.type = RegDataType::Sz;
        v.text = Unquote(rest, p);
        // Only blanks may follow the closing quote of a text value.
        if (!TrimBlanks(rest.substr(p)).empty()) throw ParseError{"text after the closing quote"};
      } else if (AsciiLower(rest.substr(0, 6)) == "dword:") {
        const std::string digits = TrimBlanks(rest.substr(6));
        // At most eight digits, so the value fits into 32 bits; "dword:ff" gives 255.
        if (digits.empty() || digits.size() > 8) throw ParseError{"bad dword value"};
        uint32_t d = 0;
        for (char c : digits) {
          const int h = HexDigit(c);
          if (h < 0) throw ParseError{"bad dword value"};
          d = d * 16 + static_cast<uint32_t>(h);
        }
        v.type = RegDataType::Dword;
        v.dword = d;
      } else if (AsciiLower(rest.substr(0, 4)) == "hex:") {
        // Long binary values may continue on the next lines after a trailing backslash.
        std::string list = TrimBlanks(rest.substr(4));
        // Each continuation advances n, so the outer loop skips the lines consumed here, while
        // errors still name the line where the value began.
        while (!list.empty() && list.back() == '\\') {
          list.pop_back();
          if (++n >= lines.size()) throw ParseError{"binary value continues past the end"};
          list += TrimBlanks(lines[n]);
        }
        v.type = RegDataType::Binary;
        // "hex:" with no items gives empty data.
        if (!list.empty()) {
          size_t p = 0;
          for (;;) {
            const size_t comma = list.find(',', p);
            const std::string item =
                TrimBlanks(list.substr(p, comma == std::string::npos ? std::string::npos : comma - p));
            // Each item is one or two hex digits, so "hex:1,ab" gives {0x01, 0xab}; an empty item,
            // as in "1,,2", is rejected.
            if (item.empty() || item.size() > 2) throw ParseError{"bad binary value"};
            int b = 0;
            for (char c : item) {
              const int h = HexDigit(c);
              if (h < 0) throw ParseError{"bad binary value"};
              b = b * 16 + h;
            }
            v.data.push_back(static_cast<uint8_t>(b));
            if (comma == std::string::npos) break;
            p = comma + 1;
          }
        }
      } else {
        throw ParseError{"unsupported value type"};
      }
      Apply(keys, {OpKind::Set, current, name, std::move(v)});
    } catch (const ParseError& e) {
      throw RegistryError("line " + std::to_string(lineNo) + ": " + e.what);
    } catch (const RegistryError& e) {
      throw RegistryError("line " + std::to_string(lineNo) + ": " + e.what());
    }
  }
  // Text with content but no header is rejected, for example a file that holds only comments;
  // blank text is an empty store.
  if (!headerSeen && !TrimBlanks(text).empty()) throw RegistryError("not a settings file");
  return keys;
}

// ---- Registry --------------------------------------------------------------------------------------

Registry::Registry() : store_(RegistryStore::Default()) {}

Registry::Registry(std::shared_ptr<RegistryStore> store) : store_(std::move(store)) {}

// Saves writes that were never followed by CloseKey, including those left when a CloseKey threw.
Registry::~Registry() {
  if (!dirty_) return;
  try {
    store_->Save();
  } catch (...) {
    // A destructor cannot report it; callers that must know call CloseKey.
  }
}

bool Registry::OpenKey(const std::string& key, bool canCreate) {
  // Closing first saves any pending writes of the previously open key, and that save may throw.
  CloseKey();
  // Holding the store's mutex across Refresh, HasKey and CreateKey keeps another thread's reload
  // out of that sequence.
  std::lock_guard lock(store_->Mutex());
  const std::string path = RegistryStore::NormaliseKey(key);
  store_->Refresh();
  if (!store_->HasKey(path)) {
    if (!canCreate) return false;
    store_->CreateKey(path);
    // Key creation is an unsaved change too, so it is saved at CloseKey.
    dirty_ = true;
  }
  current_ = path;
  open_ = true;
  writable_ = true;
  return true;
}

bool Registry::OpenKeyReadOnly(const std::string& key) {
  CloseKey();
  std::lock_guard lock(store_->Mutex());
  const std::string path = RegistryStore::NormaliseKey(key);
  store_->Refresh();
  // Never creates; a missing key leaves the handle closed.
  if (!store_->HasKey(path)) return false;
  current_ = path;
  open_ = true;
  writable_ = false;
  return true;
}

void Registry::CloseKey() {
  // The handle is closed before saving, so it is closed even when Save throws. dirty_ then stays
  // set, and the destructor tries again.
  open_ = false;
  writable_ = false;
  current_.clear();
  if (dirty_) {
    store_->Save();
    dirty_ = false;
  }
}

bool Registry::KeyExists(const std::string& key) const {
  std::lock_guard lock(store_->Mutex());
  store_->Refresh();
  return store_->HasKey(key);
}

bool Registry::DeleteKey(const std::string& key) {
  std::lock_guard lock(store_->Mutex());
  store_->Refresh();
  if (!store_->DeleteKey(key)) return false;
  // Unlike value writes, a key deletion is saved at once.
  store_->Save();
  return true;
}

bool Registry::ValueExists(const std::string& name) const {
  std::lock_guard lock(store_->Mutex());
  return open_ && store_->Find(current_, name) != nullptr;
}

RegDataType Registry::GetDataType(const std::string& name) const {
  std::lock_guard lock(store_->Mutex());
  const RegValue* v = open_ ? store_->Find(current_, name) : nullptr;
  // A missing value, or no open key, reports None.
  return v ? v->type : RegDataType::None;
}

std::vector<std::string> Registry::GetValueNames() const {
  return open_ ? store_->ValueNames(current_) : std::vector<std::string>{};
}

std::vector<std::string> Registry::GetKeyNames() const {
  return open_ ? store_->SubKeyNames(current_) : std::vector<std::string>{};
}

bool Registry::DeleteValue(const std::string& name) {
  if (!open_ || !writable_)
    throw RegistryError("Failed to delete value \"" + name + "\": no key open for writing");
  if (!store_->DeleteValue(current_, name)) return false;
  dirty_ = true;
  return true;
}

// Returns a reference into the store, so each caller locks the mutex before calling and copies the
// part it needs.
const RegValue& Registry::Get(const std::string& name, RegDataType type) const {
  const RegValue* v = open_ ? store_->Find(current_, name) : nullptr;
  if (!v) throw RegistryError("Failed to get data for \"" + name + "\"");
  if (v->type != type) throw RegistryTypeError(current_, name);
  return *v;
}

int32_t Registry::ReadInteger(const std::string& name) const {
  // Reinterprets the bits, so a stored 0xffffffff reads as -1.
  return static_cast<int32_t>(ReadDword(name));
}

uint32_t Registry::ReadDword(const std::string& name) const {
  std::lock_guard lock(store_->Mutex());
  return Get(name, RegDataType::Dword).dword;
}

bool Registry::ReadBool(const std::string& name) const {
  return ReadDword(name) != 0;
}

double Registry::ReadFloat(const std::string& name) const {
  std::lock_guard lock(store_->Mutex());
  const RegValue& v = Get(name, RegDataType::Binary);
  // Only an 8-byte binary counts as a float; any other size is a type error.
  if (v.data.size() != sizeof(double)) throw RegistryTypeError(current_, name);
  ByteReader r(v.data);
  return r.f64();
}

std::string Registry::ReadString(const std::string& name) const {
  std::lock_guard lock(store_->Mutex());
  return Get(name, RegDataType::Sz).text;
}

std::vector<uint8_t> Registry::ReadBinaryData(const std::string& name) const {
  std::lock_guard lock(store_->Mutex());
  return Get(name, RegDataType::Binary).data;
}

// A handle opened with OpenKeyReadOnly refuses every write.
void Registry::Put(const std::string& name, RegValue value) {
  if (!open_ || !writable_)
    throw RegistryError("Failed to set data for \"" + name + "\": no key open for writing");
  store_->Set(current_, name, std::move(value));
  dirty_ = true;
}

void Registry::WriteInteger(const std::string& name, int32_t value) {
  // The inverse of ReadInteger; -1 is stored as dword:ffffffff.
  WriteDword(name, static_cast<uint32_t>(value));
}

void Registry::WriteDword(const std::string& name, uint32_t value) {
  RegValue v;
  v.type = RegDataType::Dword;
  v.dword = value;
  Put(name, std::move(v));
}

void Registry::WriteBool(const std::string& name, bool value) {
  // Stored as DWORD 1 or 0; ReadBool accepts any nonzero value as true.
  WriteDword(name, value ? 1 : 0);
}

// Stored as the 8-byte binary that ByteWriter produces, which ReadFloat reads back with
// ByteReader.
void Registry::WriteFloat(const std::string& name, double value) {
  ByteWriter w;
  w.f64(value);
  RegValue v;
  v.type = RegDataType::Binary;
  v.data = w.data();
  Put(name, std::move(v));
}

void Registry::WriteString(const std::string& name, const std::string& value) {
  RegValue v;
  v.type = RegDataType::Sz;
  v.text = value;
  Put(name, std::move(v));
}

void Registry::WriteBinaryData(const std::string& name, const std::vector<uint8_t>& value) {
  RegValue v;
  v.type = RegDataType::Binary;
  v.data = value;
  Put(name, std::move(v));
}

}  // namespace lwb::platform
