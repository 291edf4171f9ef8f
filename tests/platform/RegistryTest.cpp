/*
 * Tests Registry, the key and value settings API, and RegistryStore, the store behind it, which
 * keeps the keys in a text file in the registry-export format. That format is a "Windows Registry
 * Editor Version 5.00" header, bracketed HKEY_CURRENT_USER key lines and name=value lines. The
 * fixture tests each run in a TempHome, whose RegistryFile is that text file.
 * RegistryStore::ResetDefault drops the shared default store, so the next Registry reads the file
 * again as a new run would. Changes are saved when a key is closed or a Registry is destroyed,
 * while read-only use leaves the file untouched. The tests also cover failed saves, a second
 * process, two threads, hand-written and garbled files, and files that cannot be replaced.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "fixtures/TempHome.h"
#include "platform/BinaryIO.h"
#include "platform/Registry.h"

namespace lwb::platform {
namespace {

namespace fs = std::filesystem;

// A key path with a leading backslash. In the file it appears under HKEY_CURRENT_USER.
const char* const kKey = "\\SOFTWARE\\LarkspurWorkbook\\Test";

// Reads the file's bytes as they are. A missing file gives an empty string.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates the parent folders before writing, since the tests often start with no settings folder.
void WriteText(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class RegistryTest : public ::testing::Test {
 protected:
  // Turns the forced rename failure off again, so a test that stops early does not leave later
  // tests unable to save.
  void TearDown() override { FailAtomicRenamesForTesting(false); }
  // Each test gets its own home, so no settings file is shared between tests.
  lwb::testing::TempHome home;
};

// The string values cover quotes, backslashes, CR, LF and tab, multi-byte UTF-8 and control bytes.
// The last one looks like a key header and a value, so it checks that a string's content is never
// parsed as file structure.
const std::vector<std::string> kTexts = {
    "",
    "plain",
    "say \"hi\"",
    "C:\\Data\\Studies\\",
    "\\\\server\\share\\\"",
    "two\nlines\r\nand\ttab",
    "caf\xC3\xA9 \xE2\x82\xAC 5 \xF0\x9F\x9A\x97",
    std::string("ctl\x01\x7F\x1F", 6),
    "[HKEY_CURRENT_USER\\fake]\n\"x\"=dword:1",
};

TEST_F(RegistryTest, EveryValueTypeRoundTripsThroughTheFile) {
  // Negative zero, the smallest subnormal and infinity are included. They are compared bit for bit
  // with memcmp later, which tells -0.0 from 0.0.
  const std::vector<double> floats = {0.0,    -0.0,   1.0 / 3.0,
                                      -1e300, 5e-324, std::numeric_limits<double>::infinity()};
  std::vector<uint8_t> allBytes(256);
  for (int i = 0; i < 256; ++i) allBytes[i] = static_cast<uint8_t>(i);
  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger("Negative", -5);
    reg.WriteDword("Max", 0xFFFFFFFFu);
    reg.WriteBool("Flag", true);
    reg.WriteBool("Off", false);
    for (size_t i = 0; i < floats.size(); ++i) reg.WriteFloat("F" + std::to_string(i), floats[i]);
    for (size_t i = 0; i < kTexts.size(); ++i) reg.WriteString("T" + std::to_string(i), kTexts[i]);
    reg.WriteString("Name with \"quotes\" \\ and = sign", "odd name");
    // An empty byte list is written as hex: with nothing after it.
    reg.WriteBinaryData("Empty", {});
    reg.WriteBinaryData("All", allBytes);
    reg.CloseKey();
  }
  const std::string file = ReadText(home.RegistryFile());
  // The header must be the very first text. -5 is stored as the 32-bit two's complement fffffffb,
  // and the inner quotes of T2 are escaped with backslashes.
  EXPECT_EQ(file.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
  EXPECT_NE(file.find("\n[HKEY_CURRENT_USER\\SOFTWARE\\LarkspurWorkbook\\Test]\n"), std::string::npos);
  EXPECT_NE(file.find("\n\"Negative\"=dword:fffffffb\n"), std::string::npos);
  EXPECT_NE(file.find("\n\"T2\"=\"say \\\"hi\\\"\"\n"), std::string::npos);
  EXPECT_NE(file.find("\n\"Empty\"=hex:\n"), std::string::npos);

  // Without the reset, the reads below would come from the store still in memory rather than from
  // the file.
  RegistryStore::ResetDefault();  // as a new run of the program would
  Registry reg;
  // The key lookup ignores case and stray leading or trailing backslashes, and names are looked up
  // without regard to case.
  ASSERT_TRUE(reg.OpenKeyReadOnly("software\\LARKSPURWORKBOOK\\test\\"));  // any case, any slashes
  EXPECT_EQ(reg.ReadInteger("negative"), -5);
  EXPECT_EQ(reg.ReadDword("Max"), 0xFFFFFFFFu);
  EXPECT_TRUE(reg.ReadBool("Flag"));
  EXPECT_FALSE(reg.ReadBool("Off"));
  for (size_t i = 0; i < floats.size(); ++i) {
    const double d = reg.ReadFloat("F" + std::to_string(i));
    EXPECT_EQ(std::memcmp(&d, &floats[i], sizeof d), 0) << i;
  }
  for (size_t i = 0; i < kTexts.size(); ++i)
    EXPECT_EQ(reg.ReadString("T" + std::to_string(i)), kTexts[i]) << i;
  EXPECT_EQ(reg.ReadString("NAME WITH \"QUOTES\" \\ AND = SIGN"), "odd name");
  EXPECT_EQ(reg.ReadBinaryData("Empty"), std::vector<uint8_t>{});
  EXPECT_EQ(reg.ReadBinaryData("All"), allBytes);
  // Floats are stored as eight bytes of binary data, not as a string or a dword.
  EXPECT_EQ(reg.GetDataType("F1"), RegDataType::Binary);
  EXPECT_EQ(reg.GetDataType("T1"), RegDataType::Sz);
  EXPECT_EQ(reg.GetDataType("Missing"), RegDataType::None);
  // Names keep the case they were written with.
  const auto names = reg.GetValueNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "Negative"), names.end());
}

// A missing key is never created when it is opened read-only or with create false, and no file
// appears.
TEST_F(RegistryTest, ReadingNeverCreatesKeysNorWritesTheFile) {
  {
    Registry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly(kKey));
    EXPECT_FALSE(reg.OpenKey(kKey, false));
    EXPECT_FALSE(reg.KeyExists(kKey));
  }
  EXPECT_FALSE(fs::exists(home.RegistryFile()));

  {
    Registry reg;
    ASSERT_TRUE(reg.OpenKey(kKey, true));
    reg.WriteInteger("Interval", 60);
  }  // the destructor saves
  const std::string before = ReadText(home.RegistryFile());
  // Content, time stamp and inode are recorded so the checks below can show the file was not
  // rewritten. A replacement file would have another inode.
  const auto stampBefore = fs::last_write_time(home.RegistryFile());
  struct stat st1 {};
  ::stat(home.RegistryFile().c_str(), &st1);

  Registry reg;
  EXPECT_FALSE(reg.OpenKeyReadOnly("\\SOFTWARE\\LarkspurWorkbook\\Test\\Missing"));
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
  EXPECT_EQ(reg.ReadInteger("Interval"), 60);
  // Writing or deleting through a key opened read-only throws.
  EXPECT_THROW(reg.WriteInteger("Interval", 1), RegistryError);
  EXPECT_THROW(reg.DeleteValue("Interval"), RegistryError);
  // Opening an existing key for writing and closing it without a change does not save.
  ASSERT_TRUE(reg.OpenKey(kKey, true));  // an existing key: nothing to save
  reg.CloseKey();

  struct stat st2 {};
  ::stat(home.RegistryFile().c_str(), &st2);
  EXPECT_EQ(ReadText(home.RegistryFile()), before);
  EXPECT_EQ(fs::last_write_time(home.RegistryFile()), stampBefore);
  EXPECT_EQ(st1.st_ino, st2.st_ino);
}

// Every misuse throws RegistryError: a read or write with no key open, a value of another type,
// and a missing value.
TEST_F(RegistryTest, WrongTypeMissingValueAndClosedKeyRaise) {
  Registry reg;
  EXPECT_THROW(reg.ReadInteger("X"), RegistryError);  // no key open
  EXPECT_THROW(reg.WriteInteger("X", 1), RegistryError);
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("Text", "5");
  reg.WriteInteger("Number", 5);
  reg.WriteBinaryData("Four", {1, 2, 3, 4});
  EXPECT_THROW(reg.ReadInteger("Text"), RegistryError);
  EXPECT_THROW(reg.ReadBool("Text"), RegistryError);
  EXPECT_THROW(reg.ReadString("Number"), RegistryError);
  EXPECT_THROW(reg.ReadFloat("Number"), RegistryError);
  EXPECT_THROW(reg.ReadFloat("Four"), RegistryError);  // a float is exactly eight bytes
  EXPECT_THROW(reg.ReadBinaryData("Text"), RegistryError);
  EXPECT_THROW(reg.ReadString("Missing"), RegistryError);
  // Only the message is checked here, and only if the read throws as it did for the missing string
  // above.
  try {
    reg.ReadInteger("Missing");
  } catch (const RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find("Failed to get data for"), std::string::npos);
  }
  reg.CloseKey();
  EXPECT_THROW(reg.WriteString("Text", "x"), RegistryError);
}

TEST_F(RegistryTest, KeysValuesAndDeletion) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\LarkspurWorkbook\\SpeedBins", true));
  reg.WriteInteger("NumBins", 3);
  reg.WriteInteger("Gone", 1);
  // Deleting ignores case and reports whether the value existed, so the second delete returns
  // false.
  EXPECT_TRUE(reg.DeleteValue("GONE"));
  EXPECT_FALSE(reg.DeleteValue("Gone"));
  EXPECT_FALSE(reg.ValueExists("Gone"));
  EXPECT_TRUE(reg.ValueExists("numbins"));
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\LarkspurWorkbook\\Exporting\\CustomFilenameFormat", true));
  reg.WriteString("FormatString", "%D");
  // The parent key was created along with its child. GetKeyNames lists only the direct children,
  // in the case they were written with, and is sorted because no order is assumed.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\LarkspurWorkbook", false));  // created as a parent
  auto subKeys = reg.GetKeyNames();
  std::sort(subKeys.begin(), subKeys.end());
  EXPECT_EQ(subKeys, (std::vector<std::string>{"Exporting", "SpeedBins"}));
  reg.CloseKey();

  // The delete ignores case and takes the subkeys with it, as the reload below shows. A second
  // delete finds nothing and returns false.
  EXPECT_TRUE(reg.DeleteKey("\\software\\larkspurworkbook\\exporting"));
  EXPECT_FALSE(reg.DeleteKey("\\SOFTWARE\\LarkspurWorkbook\\Exporting"));
  RegistryStore::ResetDefault();
  Registry again;
  EXPECT_FALSE(again.KeyExists("\\SOFTWARE\\LarkspurWorkbook\\Exporting\\CustomFilenameFormat"));
  ASSERT_TRUE(again.OpenKeyReadOnly("\\SOFTWARE\\LarkspurWorkbook\\SpeedBins"));
  EXPECT_EQ(again.ReadInteger("NumBins"), 3);
  EXPECT_FALSE(again.ValueExists("Gone"));
}

TEST_F(RegistryTest, FileIsPrivate) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteString("DefaultUnitPassword", "scrambled");
  reg.CloseKey();
  struct stat st {};
  ASSERT_EQ(::stat(home.RegistryFile().c_str(), &st), 0);
  // The file is for the owner only (0600) and so is its folder (0700), since settings such as
  // passwords are stored there.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(home.RegistryFile().parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RegistryTest, FailedSaveKeepsTheOldFileAndRetries) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteInteger("Value", 1);
  reg.CloseKey();
  const std::string before = ReadText(home.RegistryFile());

  // While renames fail, CloseKey throws. The file on disk keeps the old text, and the folder holds
  // only the file and its lock.
  FailAtomicRenamesForTesting(true);
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteInteger("Value", 2);
  EXPECT_THROW(reg.CloseKey(), RegistryError);
  EXPECT_EQ(ReadText(home.RegistryFile()), before);
  for (const auto& entry : fs::directory_iterator(home.RegistryFile().parent_path()))
    EXPECT_TRUE(entry.path().filename() == "registry.reg" || entry.path().filename() == "registry.reg.lock")
        << entry.path();  // no temporary file left behind

  FailAtomicRenamesForTesting(false);
  // The value 2 stayed in the store in memory, so a later Save writes it once renames work again.
  RegistryStore::Default()->Save();  // the change was kept and is written now
  RegistryStore::ResetDefault();
  Registry again;
  ASSERT_TRUE(again.OpenKeyReadOnly(kKey));
  EXPECT_EQ(again.ReadInteger("Value"), 2);
}

TEST_F(RegistryTest, AnotherProcessSeesAndKeepsChanges) {
  Registry reg;
  ASSERT_TRUE(reg.OpenKey(kKey, true));
  reg.WriteInteger("FromParent", 1);
  reg.CloseKey();

  ASSERT_TRUE(reg.OpenKey(kKey, true));
  // This value is only in the parent's memory when the fork happens.
  reg.WriteInteger("Pending", 7);  // not yet saved while the other process saves

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int code = 0;
    try {
      // The child builds its own store on the same file instead of using the copy of the parent's
      // memory. So it must see FromParent from the file and not Pending. The exit codes 2 and 3
      // tell which check failed, and _exit leaves the child without running the parent's cleanup.
      auto store = std::make_shared<RegistryStore>(RegistryStore::Default()->File());
      Registry child(store);
      if (!child.OpenKey(kKey, false) || child.ReadInteger("FromParent") != 1 || child.ValueExists("Pending"))
        code = 2;
      child.WriteString("FromChild", "hello");
      child.CloseKey();
    } catch (...) {
      code = 3;
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  // Saving merges: the file ends up with both the child's FromChild and the parent's Pending. The
  // dword is written as eight zero-padded hex digits.
  reg.CloseKey();  // merges with what the child saved
  ASSERT_TRUE(reg.OpenKeyReadOnly(kKey));
  EXPECT_EQ(reg.ReadString("FromChild"), "hello");
  EXPECT_EQ(reg.ReadInteger("Pending"), 7);
  const std::string file = ReadText(home.RegistryFile());
  EXPECT_NE(file.find("\"FromChild\"=\"hello\""), std::string::npos);
  EXPECT_NE(file.find("\"Pending\"=dword:00000007"), std::string::npos);
}

// Two threads each do 25 rounds of write, close and read on their own key through the shared
// store. After a reload, each key holds its last value, 24, so neither thread's save lost the
// other's.
TEST_F(RegistryTest, TwoThreadsShareTheStore) {
  auto work = [](const std::string& key) {
    for (int i = 0; i < 25; ++i) {
      Registry reg;
      reg.OpenKey(key, true);
      reg.WriteInteger("Count", i);
      reg.CloseKey();
      reg.OpenKeyReadOnly(key);
      reg.ReadInteger("Count");
    }
  };
  std::thread a(work, "\\SOFTWARE\\LarkspurWorkbook\\A");
  std::thread b(work, "\\SOFTWARE\\LarkspurWorkbook\\B");
  a.join();
  b.join();
  RegistryStore::ResetDefault();
  Registry reg;
  for (const char* key : {"\\SOFTWARE\\LarkspurWorkbook\\A", "\\SOFTWARE\\LarkspurWorkbook\\B"}) {
    ASSERT_TRUE(reg.OpenKeyReadOnly(key));
    EXPECT_EQ(reg.ReadInteger("Count"), 24);
  }
}

TEST_F(RegistryTest, HandWrittenFileIsRead) {
  // Read from the file: a UTF-8 byte order mark, CRLF line ends, a ; comment, a lowercase root, @
  // as the value with the empty name, spaces around the name and =, a short hex dword (3C = 60),
  // and hex bytes in mixed case continued on the next line after a backslash.
  WriteText(home.RegistryFile(),
            "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
            "\r\n"
            "; settings edited by hand\r\n"
            "[hkey_current_user\\Software\\LarkspurWorkbook]\r\n"
            "@=\"default\"\r\n"
            "  \"Interval\" = dword:3C\r\n"
            "\"Bytes\"=hex:0A,0b,\\\r\n"
            "  ff\r\n");
  RegistryStore::ResetDefault();
  Registry reg;
  ASSERT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\LarkspurWorkbook"));
  EXPECT_EQ(reg.ReadString(""), "default");
  EXPECT_EQ(reg.ReadInteger("interval"), 60);
  EXPECT_EQ(reg.ReadBinaryData("Bytes"), (std::vector<uint8_t>{0x0A, 0x0B, 0xFF}));
  // A parent key counts as existing even though only a deeper key was written.
  EXPECT_TRUE(reg.KeyExists("\\SOFTWARE"));
}

TEST_F(RegistryTest, GarbledFileIsReportedAndNeverOverwritten) {
  // 300 bytes of i * 37 + 11, with no header and not text.
  std::string binary(300, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>(i * 37 + 11);
  const std::string header = "Windows Registry Editor Version 5.00\n";
  const std::vector<std::string> garbled = {
      binary,
      "REGEDIT4\n",
      header + "\"x\"=dword:1\n",                                  // value before any key
      header + "[HKEY_LOCAL_MACHINE\\SOFTWARE]\n",                 // another root
      header + "[HKEY_CURRENT_USER\\SOFTWARE\n",                   // no closing bracket
      header + "[HKEY_CURRENT_USER\\S]\n\"x\"=dword:123456789\n",  // nine digits
      header + "[HKEY_CURRENT_USER\\S]\n\"x\"=dword:\n",
      header + "[HKEY_CURRENT_USER\\S]\n\"x\"=dword:12g\n",
      header + "[HKEY_CURRENT_USER\\S]\n\"x\"=\"open\n",
      header + "[HKEY_CURRENT_USER\\S]\n\"x\"=\"bad \\q escape\"\n",
      header + "[HKEY_CURRENT_USER\\S]\n\"x\"=\"a\" trailing\n",
      header + "[HKEY_CURRENT_USER\\S]\n\"x\"=hex:1,,2\n",
      header + "[HKEY_CURRENT_USER\\S]\n\"x\"=hex:123\n",
      header + "[HKEY_CURRENT_USER\\S]\n\"x\"=hex:01,\\\n",
      header + "[HKEY_CURRENT_USER\\S]\n\"x\"=hex(2):41,00\n",
      header + "[HKEY_CURRENT_USER\\S]\n\"x\"\n",
      header + "[HKEY_CURRENT_USER\\S]\njunk\n",
  };
  for (const std::string& text : garbled) {
    SCOPED_TRACE(text.substr(0, 80));
    WriteText(home.RegistryFile(), text);
    RegistryStore::ResetDefault();
    // A store built on the garbled file gives a LoadError that names the file. The default store
    // behind the Registry is empty.
    RegistryStore store(home.RegistryFile());
    EXPECT_NE(store.LoadError().find("registry.reg"), std::string::npos) << store.LoadError();
    Registry reg;
    EXPECT_FALSE(reg.KeyExists(kKey));  // the store is empty: every reader takes its defaults
  }
  // A store that was fine when read refuses to save over a file garbled since.
  fs::remove(home.RegistryFile());
  // This store was read when no file existed. The file is then garbled under it, and Save must
  // throw, name the file and leave the garbage in place.
  RegistryStore store(home.RegistryFile());
  store.Set(kKey, "x", RegValue{RegDataType::Dword, 1, {}, {}});
  WriteText(home.RegistryFile(), "garbage");
  try {
    store.Save();
    ADD_FAILURE() << "saved over a garbled file";
  } catch (const RegistryError& e) {
    EXPECT_NE(std::string(e.what()).find("registry.reg"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadText(home.RegistryFile()), "garbage");
}

// A settings file that cannot be read never stops the program: the store starts empty (the defaults),
// says which file and why (the line for a text it cannot parse), and refuses to save until the file
// is mended; a file the user made read-only is read but never replaced. No file changes.
TEST_F(RegistryTest, BadSettingsFilesGiveDefaultsAndAreNeverReplaced) {
  // A file that can be read, setting v = 7 under SOFTWARE\X.
  const std::string good = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\SOFTWARE\\X]\n\"v\"=dword:00000007\n";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* loadError;  // expected in LoadError; empty: the file is read
    const char* saveError;  // expected in the refusal to save
  };
  const std::vector<Case> cases = {
      {"garbage", [](const fs::path& f) { WriteText(f, "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\S]\njunk\n"); },
       "line 3", "mended or removed"},
      {"folder", [](const fs::path& f) { fs::create_directories(f / "inside"); }, "folder", "mended or removed"},
      {"unreadable", [](const fs::path& f) { fs::create_symlink(f.filename(), f); },  // a link to itself
       "Cannot read", "mended or removed"},
      {"read-only",
       [&](const fs::path& f) {
         // This file can be read, so v is 7, but the save has to be refused as read-only.
         WriteText(f, good);
         fs::permissions(f, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "", "read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // remove_all, since an earlier case may have left a folder or a link at that path.
    fs::remove_all(home.RegistryFile());
    fs::create_directories(home.RegistryFile().parent_path());
    c.make(home.RegistryFile());
    // symlink_status looks at the link itself, so the self-link case is compared as a link
    // afterwards.
    const auto before = fs::symlink_status(home.RegistryFile());
    const std::string textBefore = fs::is_regular_file(before) ? ReadText(home.RegistryFile()) : "";
    RegistryStore::ResetDefault();

    auto store = RegistryStore::Default();
    const std::string loadError = store->LoadError();
    // When a load error is expected, it must hold the case's phrase and the full path of the file.
    if (*c.loadError) {
      EXPECT_NE(loadError.find(c.loadError), std::string::npos) << loadError;
      EXPECT_NE(loadError.find(home.RegistryFile().string()), std::string::npos) << loadError;
    } else {
      EXPECT_EQ(loadError, "");
    }
    Registry reg;
    // Opening with create still works on the empty store. The write stays in memory, and CloseKey
    // must then refuse to save.
    ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\X", true));
    if (!*c.loadError) {
      EXPECT_EQ(reg.ReadInteger("v"), 7);
    }
    reg.WriteInteger("v", 8);
    try {
      reg.CloseKey();
      ADD_FAILURE() << "saved";
    } catch (const RegistryError& e) {
      EXPECT_NE(std::string(e.what()).find(c.saveError), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(home.RegistryFile().string()), std::string::npos) << e.what();
    }
    // The file's type and mode are unchanged, and so are its contents when it is a regular file.
    const auto after = fs::symlink_status(home.RegistryFile());
    EXPECT_EQ(after.type(), before.type());
    EXPECT_EQ(after.permissions(), before.permissions());
    if (fs::is_regular_file(after)) {
      EXPECT_EQ(ReadText(home.RegistryFile()), textBefore);
    }
  }
  // Mended: the next save goes through.
  fs::remove_all(home.RegistryFile());
  // The default store is still the one loaded in the read-only case. With the file gone, its save
  // goes through and its LoadError becomes empty.
  Registry reg;
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\X", true));
  reg.WriteInteger("v", 9);
  EXPECT_NO_THROW(reg.CloseKey());
  EXPECT_EQ(RegistryStore::Default()->LoadError(), "");
}

TEST(RegistryStoreText, NormaliseKeyAndRejectControlCharacters) {
  // Leading and trailing backslashes are stripped and doubled ones collapse, so a lone backslash
  // gives the empty root. A control character in a key throws.
  EXPECT_EQ(RegistryStore::NormaliseKey("\\SOFTWARE\\\\X\\"), "SOFTWARE\\X");
  EXPECT_EQ(RegistryStore::NormaliseKey("\\"), "");
  EXPECT_THROW(RegistryStore::NormaliseKey("A\nB"), RegistryError);
}

}  // namespace
}  // namespace lwb::platform
