// Typed key/value settings store with the semantics the program's settings code relies on:
// keys below the current user's root, DWORD / SZ / BINARY values, read-only opens that never create
// a key, a value-exists test, an error on a wrong type, create on write, delete of values and keys.
//
// All keys and values live in one human-readable text file in .reg syntax under
// $XDG_CONFIG_HOME/LarkspurWorkbook/ (mode 0600, replaced atomically on every save).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace lwb::platform {

// Raised for a value of the wrong type, a missing value read, or a failed write.
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raised when a stored value has another type (or, for a float, another size) than the read asks for;
// names the key and the value so that a caller can pass over just that value.
class RegistryTypeError : public RegistryError {
 public:
  RegistryTypeError(const std::string& key, const std::string& name)
      : RegistryError("Invalid data type for \"" + name + "\""), key(key), name(name) {}
  std::string key;
  std::string name;
};

enum class RegDataType { None, Dword, Sz, Binary };

struct RegValue {
  RegDataType type = RegDataType::None;
  uint32_t dword = 0;
  std::string text;           // Sz: UTF-8
  std::vector<uint8_t> data;  // Binary
};

// The whole store as one file. Key paths are compared case-insensitively (ASCII), as are value names;
// the case they were created with is kept.
//
// Changes made through the store are applied at once in memory and remembered until they are saved.
// Reloading and saving re-read the file and apply the unsaved changes on top, so that what another
// process saved in the meantime is kept. Saving holds a lock file beside the store for that moment.
class RegistryStore {
 public:
  // Reads the file (a missing file is an empty store). A file that cannot be read or parsed (or is
  // not a file) leaves the store empty, so that every reader takes its defaults, and is named by
  // LoadError; saving is then refused until the file is mended or removed.
  explicit RegistryStore(std::filesystem::path file);

  // The process-wide store at $XDG_CONFIG_HOME/LarkspurWorkbook/registry.reg
  // (or ~/.config/...); the path is taken from the environment at the first call after Reset.
  static std::shared_ptr<RegistryStore> Default();
  // Forgets the default store, so that the next Default() reads the environment again (tests).
  static void ResetDefault();

  const std::filesystem::path& File() const { return file_; }

  // Reads the file again (a missing file is an empty store). A file that cannot be read keeps what the
  // store held and sets LoadError.
  void Reload();
  // Reloads only when the file changed on disk since it was last read or written.
  void Refresh();
  // Why the file could not be read at the last reload or save (its name, and the line for a text that
  // cannot be parsed); empty when it was read.
  std::string LoadError() const;
  // Writes the file atomically (temporary file + rename, mode 0600). Throws RegistryError on failure,
  // and leaves the old file as it was: also for a file that cannot be read (LoadError) and for a file
  // the user made read-only, which is never replaced. Does nothing when there is nothing unsaved.
  void Save();
  bool HasUnsavedChanges() const;

  // Direct access for Registry; key paths are normalised ("A\\B", no leading or trailing backslash).
  bool HasKey(const std::string& key) const;
  void CreateKey(const std::string& key);  // and its parents
  bool DeleteKey(const std::string& key);  // and its sub-keys
  const RegValue* Find(const std::string& key, const std::string& name) const;
  // Makes a value look absent to every reader until ShowAllValues (the file keeps it); used to read
  // settings past a value of the wrong type, which then takes its default.
  void HideValue(const std::string& key, const std::string& name);
  void ShowAllValues();
  void Set(const std::string& key, const std::string& name, RegValue value);  // creates the key
  bool DeleteValue(const std::string& key, const std::string& name);
  std::vector<std::string> ValueNames(const std::string& key) const;
  std::vector<std::string> SubKeyNames(const std::string& key) const;

  // "\\SOFTWARE\\X\\" -> "SOFTWARE\\X"; throws RegistryError for a name with control characters.
  static std::string NormaliseKey(const std::string& key);

  std::recursive_mutex& Mutex() { return mutex_; }

  // The store as file text, and the text read into a store (throws RegistryError, naming the line).
  struct Key {
    std::string name;                                                // as created
    std::map<std::string, std::pair<std::string, RegValue>> values;  // lower-case name -> (name, value)
  };
  using KeyMap = std::map<std::string, Key>;  // lower-case normalised path -> key
  static std::string Serialise(const KeyMap& keys);
  static KeyMap Parse(const std::string& text);

 private:
  enum class OpKind { CreateKey, DeleteKey, Set, DeleteValue };
  struct Op {
    OpKind kind;
    std::string key, name;
    RegValue value;
  };
  struct FileStamp {
    bool exists = false;
    uint64_t inode = 0, size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
  };
  static void Apply(KeyMap& keys, const Op& op);
  KeyMap ReadFile(FileStamp& stamp) const;
  FileStamp Stamp() const;
  void Record(Op op);

  std::filesystem::path file_;
  KeyMap keys_;
  std::vector<Op> unsaved_;
  std::vector<std::pair<std::string, std::string>> hidden_;  // lower-case normalised key, lower-case name
  FileStamp stamp_;
  std::string loadError_;
  mutable std::recursive_mutex mutex_;
};

// A handle on one open key, as settings code uses it: open, read or write values, close.
// Writes are kept in the store and saved to the file on CloseKey (and by the destructor, which cannot
// report a failure: callers that must know call CloseKey themselves).
class Registry {
 public:
  Registry();  // the default store
  explicit Registry(std::shared_ptr<RegistryStore> store);
  ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Paths are relative to the current user's root, with backslashes ("\\SOFTWARE\\LarkspurWorkbook").
  // OpenKey re-reads the file first so that another process's changes are seen.
  bool OpenKey(const std::string& key, bool canCreate);
  bool OpenKeyReadOnly(const std::string& key);
  void CloseKey();  // saves pending writes; throws RegistryError when the file cannot be written
  bool KeyExists(const std::string& key) const;
  bool DeleteKey(const std::string& key);
  const std::string& CurrentPath() const { return current_; }

  bool ValueExists(const std::string& name) const;
  RegDataType GetDataType(const std::string& name) const;
  std::vector<std::string> GetValueNames() const;
  std::vector<std::string> GetKeyNames() const;
  bool DeleteValue(const std::string& name);

  // Reads throw RegistryError when the value is missing or of another type.
  int32_t ReadInteger(const std::string& name) const;                  // DWORD
  uint32_t ReadDword(const std::string& name) const;                   // DWORD
  bool ReadBool(const std::string& name) const;                        // DWORD, true when not 0
  double ReadFloat(const std::string& name) const;                     // BINARY of 8 bytes, IEEE 754 double
  std::string ReadString(const std::string& name) const;               // SZ, UTF-8
  std::vector<uint8_t> ReadBinaryData(const std::string& name) const;  // BINARY, any size

  // Writes throw RegistryError when no key is open for writing.
  void WriteInteger(const std::string& name, int32_t value);
  void WriteDword(const std::string& name, uint32_t value);
  void WriteBool(const std::string& name, bool value);
  void WriteFloat(const std::string& name, double value);
  void WriteString(const std::string& name, const std::string& value);
  void WriteBinaryData(const std::string& name, const std::vector<uint8_t>& value);

 private:
  const RegValue& Get(const std::string& name, RegDataType type) const;
  void Put(const std::string& name, RegValue value);

  std::shared_ptr<RegistryStore> store_;
  std::string current_;
  bool open_ = false;
  bool writable_ = false;
  bool dirty_ = false;
};

}  // namespace lwb::platform
