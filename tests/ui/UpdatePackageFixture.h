// The update package of the update tests, made the way a maintainer makes one: CPack's package of this
// build, signed by the minisign tool with a key made for the tests (scripts/make-update-package.sh).
// It is made once into the build tree and shared by the test processes (a lock file keeps them from
// making it twice at once); a rebuilt program makes it again.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace lwb::testing {

// Runs a program with arguments (no shell); its exit code, its output in *out.
inline int RunTool(const QString& program, const QStringList& args, std::string* out = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  if (!p.waitForStarted(10000)) return -1;
  p.closeWriteChannel();
  if (!p.waitForFinished(180000)) {
    p.kill();
    p.waitForFinished();
    return -1;
  }
  if (out) *out = p.readAll().toStdString();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

inline std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

inline std::string Sha256Hex(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

// Signs `file` with minisign into `file`.minisig, with the trusted comment `comment`; the legacy form
// with `legacy`.
inline void MinisignSign(const std::filesystem::path& file, const std::filesystem::path& secretKey,
                         bool legacy = false, const std::string& comment = "test package") {
  std::filesystem::remove(file.string() + ".minisig");
  QStringList args{"-S", "-s", QString::fromStdString(secretKey.string()), "-m", QString::fromStdString(file.string()),
                   "-t", QString::fromStdString(comment)};
  if (legacy) args << "-l";
  std::string out;
  if (RunTool("minisign", args, &out) != 0) throw std::runtime_error("minisign -S failed: " + out);
}

struct TestUpdatePackage {
  std::filesystem::path Folder;     // the build tree's folder of the test package
  std::filesystem::path Package;    // the .tar.gz
  std::filesystem::path Control;    // the control file the script wrote
  std::filesystem::path SecretKey;  // the test key that signed the package
  std::filesystem::path OtherSecretKey;
  std::string PublicKey;  // minisign's public-key text of SecretKey
  std::filesystem::path PublicKeyFile;
};

// Runs scripts/make-update-package.sh on this build; its exit code, its output in *log.
inline int RunPackageScript(const QStringList& args, std::string* log) {
  return RunTool("bash", QStringList{LWB_TEST_SOURCE_DIR "/scripts/make-update-package.sh"} + args, log);
}

inline const TestUpdatePackage& MadeTestUpdatePackage() {
  namespace fs = std::filesystem;
  static const TestUpdatePackage made = [] {
    TestUpdatePackage t;
    t.Folder = fs::path(LWB_TEST_BINARY_DIR) / "update-test";
    fs::create_directories(t.Folder);
    const int lock = open((t.Folder / ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) throw std::runtime_error("no lock on the test package folder");
    t.SecretKey = t.Folder / "test.key";
    t.OtherSecretKey = t.Folder / "other.key";
    t.PublicKeyFile = t.Folder / "test.pub";
    const fs::path out = t.Folder / "out";
    const fs::path program = fs::path(LWB_TEST_BINARY_DIR) / "app" / "larkspur-workbook";
    t.Control = out / "LarkspurWorkbook_update.INF";
    auto findPackage = [&] {
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(out, ec))
        if (e.path().string().ends_with(".tar.gz")) return e.path();
      return fs::path();
    };
    t.Package = findPackage();
    std::error_code ec;
    const bool fresh = !t.Package.empty() && fs::exists(t.Control) && fs::exists(t.OtherSecretKey) &&
                       fs::last_write_time(t.Package, ec) > fs::last_write_time(program, ec);
    if (!fresh) {
      fs::remove_all(out);
      for (const char* name : {"test", "other"}) {
        const fs::path key = t.Folder / (std::string(name) + ".key");
        fs::remove(key);
        fs::remove(t.Folder / (std::string(name) + ".pub"));
        std::string log;
        if (RunTool("minisign", {"-G", "-W", "-p", QString::fromStdString((t.Folder / (std::string(name) + ".pub")).string()),
                                 "-s", QString::fromStdString(key.string())},
                    &log) != 0)
          throw std::runtime_error("minisign -G failed: " + log);
      }
      std::string log;
      // The clients of the tests verify with the test key, whatever key this build has.
      if (RunPackageScript({"-p", QString::fromStdString(t.PublicKeyFile.string()), LWB_TEST_BINARY_DIR,
                            QString::fromStdString(out.string()), QString::fromStdString(t.SecretKey.string()),
                            "http://127.0.0.1/update", "http://127.0.0.1/download"},
                           &log) != 0)
        throw std::runtime_error("make-update-package.sh failed: " + log);
      t.Package = findPackage();
    }
    t.PublicKey = ReadAll(t.PublicKeyFile);
    flock(lock, LOCK_UN);
    close(lock);
    if (t.Package.empty()) throw std::runtime_error("no test package was made");
    return t;
  }();
  return made;
}

}  // namespace lwb::testing
