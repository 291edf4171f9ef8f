// Program updates end to end against a local HTTP server: the package made by the project's own
// packaging and signed by the minisign tool is downloaded, verified and installed into a temporary
// prefix, and the installed program runs; every refused package leaves the prefix as it was; a prefix
// the user may not change, or a program that is not installed, keeps the verified package in the
// documents folder; the update panel, Abort and Exit during a download; the automatic check.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QAction>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <filesystem>
#include <algorithm>
#include <map>
#include <optional>

#include "fixtures/Screenshots.h"
#include "fixtures/TempHome.h"
#include "platform/Version.h"
#include "ui/MainWindowRig.h"
#include "ui/UiTestFixtures.h"
#include "ui/UpdateCommands.h"
#include "ui/UpdateDownload.h"
#include "ui/UpdatePackage.h"
#include "ui/UpdatePackageFixture.h"
#include "ui/UpdateServer.h"
#include "widgets/BitmapButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using testing::MadeTestUpdatePackage;
using testing::ReadAll;
using testing::Sha256Hex;
using testing::UpdateServer;

// Every entry under `root` with its type, mode and content (or link target).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // The map is keyed by path relative to `root`, and each value is the mode plus a link target or
  // the file content. Two equal snapshots therefore mean that no entry was added, removed, given
  // other permissions or rewritten. lstat describes a link itself instead of what it points to.
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    lstat(it->path().c_str(), &st);
    std::string v = std::to_string(st.st_mode);
    if (S_ISLNK(st.st_mode))
      v += " -> " + fs::read_symlink(it->path()).string();
    else if (S_ISREG(st.st_mode))
      v += " " + ReadAll(it->path());
    out[fs::relative(it->path(), root).string()] = v;
  }
  return out;
}

// An installed tree of an older version.
fs::path MakePrefix(const fs::path& at) {
  // An older installed tree: a shell script as the program and a change log that the package must
  // replace. user-notes.txt is not in the package and must survive an install, and
  // share/larkspur-workbook/default must exist afterwards.
  fs::create_directories(at / "bin");
  fs::create_directories(at / "share" / "larkspur-workbook" / "default");
  fs::create_directories(at / "share" / "applications");
  std::ofstream(at / "bin" / "larkspur-workbook") << "#!/bin/sh\necho old program\n";
  fs::permissions(at / "bin" / "larkspur-workbook", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  std::ofstream(at / "share" / "larkspur-workbook" / "change_log.txt") << "Version 0.9\n* old\n";
  std::ofstream(at / "share" / "larkspur-workbook" / "user-notes.txt") << "kept";
  return at;
}

// A read-only tree loses owner write on every folder, but not on files, so nothing can be created,
// removed or renamed inside it. Folder links are skipped so permissions outside `root` are not
// touched. Callers must make the tree writable again before TempHome removes it.
void SetWritable(const fs::path& root, bool writable) {
  const auto folderPerms = writable ? fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                          fs::perms::others_read | fs::perms::others_exec
                                    : fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(root, folderPerms);
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_directory() && !e.is_symlink()) fs::permissions(e.path(), folderPerms);
}

// A .tar.gz with the given entries: path, type ('f' file, 'l' link, 'c' device), content or target.
QByteArray MakeArchive(const fs::path& file, const std::vector<std::tuple<std::string, char, std::string>>& entries) {
  // Builds archives with any entries, including ones the package check must refuse. Every entry
  // gets mode 0755, and only regular files carry a size and data. The bytes of the written file
  // are returned so they can be served and signed.
  archive* a = archive_write_new();
  archive_write_add_filter_gzip(a);
  archive_write_set_format_pax_restricted(a);
  archive_write_open_filename(a, file.c_str());
  for (const auto& [path, type, data] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, path.c_str());
    archive_entry_set_perm(e, 0755);
    if (type == 'l') {
      archive_entry_set_filetype(e, AE_IFLNK);
      archive_entry_set_symlink(e, data.c_str());
    } else if (type == 'c') {
      archive_entry_set_filetype(e, AE_IFCHR);
      archive_entry_set_rdev(e, makedev(1, 3));
    } else {
      archive_entry_set_filetype(e, AE_IFREG);
      archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    }
    archive_write_header(a, e);
    // Links and device entries have no data to write after their header.
    if (type == 'f') archive_write_data(a, data.data(), data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return QByteArray::fromStdString(ReadAll(file));
}

struct Outcome {
  std::string Kind;  // "success", "failed", "kept", "cancelled"
  std::string Text;  // the failure's message, or the kept package's reason
  std::string Path;  // where a kept package went
};

// The version text `v` with `add` added to its last part.
std::string Bumped(const std::string& v, int add) {
  const size_t dot = v.rfind('.');
  return v.substr(0, dot + 1) + std::to_string(std::stoi(v.substr(dot + 1)) + add);
}

Outcome RunUpdate(WebUpdate& w, const UpdateResult& u, const std::string& publicKey, const UpdatePlace& place,
                  const std::string& running = "0.9.0.0") {
  std::optional<Outcome> out;
  QEventLoop loop;
  auto done = [&](Outcome o) {
    out = o;
    loop.quit();
  };
  // Each lambda is connected with `loop` as its context, so the connections end when the loop is
  // destroyed on return, and a late signal cannot reach these finished locals.
  QObject::connect(&w, &WebUpdate::Success, &loop, [&] { done({"success", "", ""}); });
  QObject::connect(&w, &WebUpdate::Cancelled, &loop, [&] { done({"cancelled", "", ""}); });
  QObject::connect(&w, &WebUpdate::Failed, &loop, [&](const QString& m) { done({"failed", m.toStdString(), ""}); });
  QObject::connect(&w, &WebUpdate::Kept, &loop,
                   [&](const QString& p, const QString& r) { done({"kept", r.toStdString(), p.toStdString()}); });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  EXPECT_TRUE(w.DoUpdate(u, *ParseMinisignPublicKey(publicKey), place, "Larkspur Workbook Updater", running));
  if (!out) loop.exec();
  return out.value_or(Outcome{"timed out", "", ""});
}

class UpdateInstall : public ::testing::Test {
 protected:
  // The package and its .minisig are produced once for the whole program by MadeTestUpdatePackage.
  // The cache, documents and prefix folders all live under the temporary home.
  void SetUp() override {
    package_ = QByteArray::fromStdString(ReadAll(pkg_.Package));
    signature_ = QByteArray::fromStdString(ReadAll(pkg_.Package.string() + ".minisig"));
    place_.CacheFolder = (home_.Root() / "cache" / "LarkspurWorkbook" / "update").string();
    place_.DocumentsFolder = (home_.Root() / "Documents" / "LarkspurWorkbook").string();
    place_.Prefix = MakePrefix(home_.Root() / "prefix").string();
  }
  // An update of `body` as the control file would announce it.
  UpdateResult Announce(const QByteArray& body, const std::string& name = "lwb.tar.gz") const {
    // Announces `body` as the control file would, with this build's version, a URL on the test
    // server, and the body's size and SHA-256. The announcement therefore matches the body unless
    // a case changes a field.
    UpdateResult u;
    u.Outcome = UpdateOutcome::NewVersion;
    u.Version = version::kText;
    u.Package = server_.Base() + "/update/" + name;
    u.Size = body.size();
    u.Sha256 = Sha256Hex(body);
    return u;
  }
  // Signs `bytes` with the test key (or the other key) as the package of `comment` and serves both under
  // /update/<name>.
  void ServeSigned(const std::string& name, const QByteArray& bytes, bool otherKey = false,
                   const std::string& comment = std::string("larkspur-workbook ") + version::kText) {
    // The bytes are written to a file, signed there with the minisign tool, and the package and
    // its .minisig are served. By default the signed comment names "larkspur-workbook <version>",
    // which is the version the updater reads from the signature.
    const fs::path file = home_.Root() / name;
    std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
    testing::MinisignSign(file, otherKey ? pkg_.OtherSecretKey : pkg_.SecretKey, false, comment);
    server_["/update/" + name].body = bytes;
    server_["/update/" + name + ".minisig"].body = QByteArray::fromStdString(ReadAll(file.string() + ".minisig"));
  }
  // A cache folder that does not exist counts as empty. The error_code form of is_empty gives
  // false instead of throwing.
  bool CacheIsEmpty() const {
    std::error_code ec;
    return !fs::exists(place_.CacheFolder) || fs::is_empty(place_.CacheFolder, ec);
  }

  // Members are built in declaration order, so the application exists before the server that needs
  // its event loop.
  QApplication& app_ = testing::UiApp();  // before the server, which needs its event loop
  testing::TempHome home_;
  const testing::TestUpdatePackage& pkg_ = MadeTestUpdatePackage();
  QByteArray package_, signature_;
  UpdateServer server_;
  UpdatePlace place_;
};

TEST_F(UpdateInstall, TheProjectsPackageInstallsAndTheInstalledProgramRuns) {
  // The script's control file announces the package it made.
  const UpdateAnswer control = ParseUpdateAnswer(ReadAll(pkg_.Control));
  EXPECT_EQ(control.Version, version::kText);
  EXPECT_EQ(control.Size, package_.size());
  EXPECT_EQ(control.Sha256, Sha256Hex(package_));
  EXPECT_EQ(control.Package, "http://127.0.0.1/update/" + pkg_.Package.filename().string());
  EXPECT_EQ(control.Page, "http://127.0.0.1/download");

  server_["/update/lwb.tar.gz"].body = package_;
  server_["/update/lwb.tar.gz.minisig"].body = signature_;
  place_.LogFile = (home_.Root() / "WUPDATE.LOG").string();

  // A move that fails at the last file puts back every file and folder moved before it.
  const PackageCheck check = CheckUpdatePackage(pkg_.Package.string());
  const auto files = std::count_if(check.Entries.begin(), check.Entries.end(),
                                   [](const PackageEntry& e) { return e.Type != PackageEntry::Kind::Folder; });
  ASSERT_GT(files, 3);
  const auto before = Snapshot(place_.Prefix);
  FailUpdateMoveForTests(static_cast<int>(files));
  {
    WebUpdate w;
    const Outcome o = RunUpdate(w, Announce(package_), pkg_.PublicKey, place_);
    // Turned off right away so the next run installs normally.
    FailUpdateMoveForTests(0);
    EXPECT_EQ(o.Kind, "failed");
    EXPECT_NE(o.Text.find("could not be replaced"), std::string::npos) << o.Text;
    // An equal snapshot shows that the rollback restored every entry of the old tree.
    EXPECT_EQ(Snapshot(place_.Prefix), before);
  }

  WebUpdate w;
  const Outcome o = RunUpdate(w, Announce(package_), pkg_.PublicKey, place_);
  ASSERT_EQ(o.Kind, "success") << o.Text;

  const fs::path prefix = place_.Prefix;
  std::string out;
  // Runs the installed program with /help. Its output naming this build's version shows the built
  // program replaced the old script.
  EXPECT_EQ(testing::RunTool(QString::fromStdString((prefix / "bin" / "larkspur-workbook").string()), {"/help"}, &out), 0)
      << out;
  EXPECT_NE(out.find(std::string("Larkspur Workbook ") + version::kText), std::string::npos) << out;
  EXPECT_TRUE(fs::exists(prefix / "share" / "larkspur-workbook" / "default"));
  EXPECT_TRUE(fs::exists(prefix / "share" / "applications" / "larkspur-workbook.desktop"));
  EXPECT_NE(ReadAll(prefix / "share" / "larkspur-workbook" / "change_log.txt"), "Version 0.9\n* old\n");
  EXPECT_EQ(ReadAll(prefix / "share" / "larkspur-workbook" / "user-notes.txt"), "kept");  // not the package's
  for (const auto& e : fs::directory_iterator(prefix))  // no staging folder is left
    EXPECT_TRUE(e.path().filename() == "bin" || e.path().filename() == "share") << e.path();
  EXPECT_TRUE(CacheIsEmpty());
  const std::string log = ReadAll(place_.LogFile);
  EXPECT_NE(log.find("verified"), std::string::npos) << log;
  EXPECT_NE(log.find("installed"), std::string::npos) << log;
}

TEST_F(UpdateInstall, ARefusedPackageLeavesThePrefixAsItWas) {
  // Flips one bit in the middle byte: the size is kept, and the announcement is made from the
  // flipped bytes, so only the signature check can refuse it.
  QByteArray flipped = package_;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x20);
  // Signed archives that the archive check refuses.
  const std::string program = "#!/bin/sh\necho new\n";
  // Each archive has a valid program plus one bad entry: a path climbing out with "..", an
  // absolute path, a link pointing out of the tree, a device file, and a file in a top-level
  // folder other than bin and share. They are signed with the test key, so only the archive check
  // refuses them.
  ServeSigned("escape.tar.gz", MakeArchive(home_.Root() / "e.tgz", {{"bin/larkspur-workbook", 'f', program},
                                                                     {"share/larkspur-workbook/../../../escaped", 'f', "x"}}));
  ServeSigned("absolute.tar.gz", MakeArchive(home_.Root() / "a.tgz", {{"bin/larkspur-workbook", 'f', program},
                                                                       {"/tmp/lwb-absolute", 'f', "x"}}));
  ServeSigned("link.tar.gz", MakeArchive(home_.Root() / "l.tgz", {{"bin/larkspur-workbook", 'f', program},
                                                                   {"share/larkspur-workbook/etc", 'l', "../../../etc"}}));
  ServeSigned("device.tar.gz", MakeArchive(home_.Root() / "d.tgz", {{"bin/larkspur-workbook", 'f', program},
                                                                     {"share/larkspur-workbook/null", 'c', ""}}));
  ServeSigned("outside.tar.gz", MakeArchive(home_.Root() / "o.tgz", {{"bin/larkspur-workbook", 'f', program},
                                                                      {"etc/profile.d/x.sh", 'f', "x"}}));
  // The real package signed with the other key tests the key check alone.
  ServeSigned("other-key.tar.gz", package_, true);

  // Each case gives the resource to serve, the announcement, and a piece of the expected failure
  // text. `unsigned_` serves a 404 for the .minisig.
  struct Case {
    const char* what;
    std::string name;
    UpdateServer::Resource package;
    UpdateResult announced;
    std::string expected;
    bool unsigned_ = false;
  };
  auto served = [&](const QByteArray& body) {
    UpdateServer::Resource r;
    r.body = body;
    return r;
  };
  auto announced = [&](const QByteArray& body, const std::string& name, auto change) {
    UpdateResult u = Announce(body, name);
    change(u);
    return u;
  };
  auto same = [](UpdateResult&) {};
  // Cases that serve the real package get its real signature below, so they pass the signature
  // check and fail on size or digest. A size announced one byte short fails as more data than
  // announced. The truncated download serves half the bytes, and the failure text says the package
  // is incomplete.
  std::vector<Case> cases = {
      {"bad signature", "flipped.tar.gz", served(flipped), Announce(flipped, "flipped.tar.gz"), "signature of the package does not match"},
      {"other key", "other-key.tar.gz", server_["/update/other-key.tar.gz"], Announce(package_, "other-key.tar.gz"), "another key"},
      {"size announced smaller", "small.tar.gz", served(package_),
       announced(package_, "small.tar.gz", [](UpdateResult& u) { --u.Size; }), "more than the announced"},
      {"SHA-256 mismatch", "sha.tar.gz", served(package_),
       announced(package_, "sha.tar.gz", [&](UpdateResult& u) { u.Sha256 = Sha256Hex(flipped); }), "SHA-256"},
      {"truncated download", "cut.tar.gz", UpdateServer::Resource{200, package_.left(package_.size() / 2), package_.size(), 0, 0, {}},
       Announce(package_, "cut.tar.gz"), "incomplete"},
      {"oversize answer", "big.tar.gz", UpdateServer::Resource{200, package_ + QByteArray(1 << 20, 'x'), -2, 0, 0, {}},
       Announce(package_, "big.tar.gz"), "more than the announced"},
      {"no signature", "nosig.tar.gz", served(package_), Announce(package_, "nosig.tar.gz"), "404", true},
      {"path out of the tree", "escape.tar.gz", server_["/update/escape.tar.gz"],
       announced(server_["/update/escape.tar.gz"].body, "escape.tar.gz", same), "leaves its folder"},
      {"absolute path", "absolute.tar.gz", server_["/update/absolute.tar.gz"],
       announced(server_["/update/absolute.tar.gz"].body, "absolute.tar.gz", same), "leaves its folder"},
      {"link out of the tree", "link.tar.gz", server_["/update/link.tar.gz"],
       announced(server_["/update/link.tar.gz"].body, "link.tar.gz", same), "points out"},
      {"device file", "device.tar.gz", server_["/update/device.tar.gz"],
       announced(server_["/update/device.tar.gz"].body, "device.tar.gz", same), "device"},
      {"folder outside the program's", "outside.tar.gz", server_["/update/outside.tar.gz"],
       announced(server_["/update/outside.tar.gz"].body, "outside.tar.gz", same), "outside the program's folders"},
  };
  const auto before = Snapshot(place_.Prefix);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resources stay on the server across cases. A case with no signature of its own gets the real
    // package's signature, and the size check keeps ServeSigned's signatures from being
    // overwritten.
    server_["/update/" + c.name] = c.package;
    if (!c.unsigned_ && !server_["/update/" + c.name + ".minisig"].body.size())
      server_["/update/" + c.name + ".minisig"].body = signature_;
    if (c.unsigned_) server_["/update/" + c.name + ".minisig"].status = 404;
    WebUpdate w;
    const Outcome o = RunUpdate(w, c.announced, pkg_.PublicKey, place_);
    EXPECT_EQ(o.Kind, "failed");
    EXPECT_NE(o.Text.find(c.expected), std::string::npos) << o.Text;
    // After every refusal the old tree is unchanged and the cache holds nothing.
    EXPECT_EQ(Snapshot(place_.Prefix), before);
    EXPECT_TRUE(CacheIsEmpty());
  }
  // The absolute-path entry was not written anywhere on the system.
  EXPECT_FALSE(fs::exists("/tmp/lwb-absolute"));
}

// Two rounds: the prefix is made read-only, or it is cleared as for a program not run from an
// installed tree. Either way the verified package and its signature are kept in the documents
// folder with the reason, and the tree is unchanged.
TEST_F(UpdateInstall, APrefixTheUserMayNotChangeOrNoInstalledTreeKeepsThePackage) {
  server_["/update/lwb.tar.gz"].body = package_;
  server_["/update/lwb.tar.gz.minisig"].body = signature_;
  const auto before = Snapshot(place_.Prefix);
  for (const bool installed : {true, false}) {
    SCOPED_TRACE(installed ? "read-only prefix" : "not an installed tree");
    UpdatePlace place = place_;
    if (installed)
      SetWritable(place.Prefix, false);
    else
      place.Prefix.clear();
    WebUpdate w;
    const Outcome o = RunUpdate(w, Announce(package_), pkg_.PublicKey, place);
    // Write access is restored right after the run, before the ASSERT, so a failing assertion does
    // not leave a tree that cannot be removed.
    if (installed) SetWritable(place_.Prefix, true);
    ASSERT_EQ(o.Kind, "kept") << o.Text;
    EXPECT_NE(o.Text.find(installed ? "You may not change the folder " + place_.Prefix : "not run from an installed"),
              std::string::npos)
        << o.Text;
    // The kept package goes directly into the documents folder.
    EXPECT_EQ(fs::path(o.Path).parent_path(), place_.DocumentsFolder);
    EXPECT_EQ(ReadAll(o.Path), package_.toStdString());
    EXPECT_EQ(ReadAll(o.Path + ".minisig"), signature_.toStdString());
    EXPECT_EQ(Snapshot(place_.Prefix), before);
    EXPECT_TRUE(CacheIsEmpty());
  }
}

// The version the signature names decides: a package signed as another version than the announced one,
// or as one not newer than the running program, is refused before anything is unpacked, and the log
// says why (an older package announced as newer was once installed and logged as the newer version).
TEST_F(UpdateInstall, APackageSignedAsAnotherOrAnOlderVersionIsRefused) {
  // The version named by the signed comment decides. Announced Bumped(built, 9) with running
  // Bumped(built, 1) is refused because it is signed as `built`. Announced and running both
  // `built` is refused as not newer. The comments "test package" and "larkspur-workbook 1.x" name
  // no version. Every refusal must leave the tree and cache untouched.
  const std::string built = version::kText;
  place_.LogFile = (home_.Root() / "WUPDATE.LOG").string();
  ServeSigned("untagged.tar.gz", package_, false, "test package");
  ServeSigned("bad-tag.tar.gz", package_, false, "larkspur-workbook 1.x");
  struct Case {
    const char* what;
    std::string name;     // served with its signature
    std::string announced;
    std::string running;
    std::string expected;
  } cases[] = {
      // The package signed by the project's script as this build's version.
      {"older package announced as newer", "lwb.tar.gz", Bumped(built, 9), Bumped(built, 1),
       "The package is signed as version " + built + ", but the update server announced version " + Bumped(built, 9)},
      {"announced as a newer one, running older", "lwb.tar.gz", Bumped(built, 9), "0.9.0.0", "signed as version " + built},
      {"the running version itself", "lwb.tar.gz", built, built,
       "The package is version " + built + ", which is not newer than the running version " + built},
      {"older than the running version", "lwb.tar.gz", built, Bumped(built, 1), "not newer than the running version"},
      {"no version signed", "untagged.tar.gz", built, "0.9.0.0", "names no version"},
      {"not a version signed", "bad-tag.tar.gz", built, "0.9.0.0", "names no version"},
  };
  server_["/update/lwb.tar.gz"].body = package_;
  server_["/update/lwb.tar.gz.minisig"].body = signature_;
  const auto before = Snapshot(place_.Prefix);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is removed before each case so it holds only this case's lines.
    fs::remove(place_.LogFile);
    UpdateResult u = Announce(package_, c.name);
    u.Version = c.announced;
    WebUpdate w;
    const Outcome o = RunUpdate(w, u, pkg_.PublicKey, place_, c.running);
    EXPECT_EQ(o.Kind, "failed");
    EXPECT_NE(o.Text.find(c.expected), std::string::npos) << o.Text;
    EXPECT_EQ(Snapshot(place_.Prefix), before);
    EXPECT_TRUE(CacheIsEmpty());
    const std::string log = ReadAll(place_.LogFile);
    EXPECT_NE(log.find("Update failed: " + o.Text), std::string::npos) << log;
    // No refused case may log an installation.
    EXPECT_EQ(log.find("installed"), std::string::npos) << log;
  }
  // The same package announced as what it is installs.
  WebUpdate w;
  EXPECT_EQ(RunUpdate(w, Announce(package_), pkg_.PublicKey, place_, "0.9.0.0").Kind, "success");
}

// The packaging script signs only with the secret key of the public key clients verify with, and
// writes nothing otherwise.
TEST(UpdatePackageScript, RefusesASecretKeyThatClientsCannotVerify) {
  // The release folder already holds a previous release. The script is given -p with the test
  // public key but the other secret key, so it must stop with exit code 1 and leave the folder
  // byte for byte as it was.
  const testing::TestUpdatePackage& pkg = MadeTestUpdatePackage();
  testing::TempFolder dir;
  const fs::path out = dir.Path() / "release";
  fs::create_directories(out);
  std::ofstream(out / "LarkspurWorkbook_update.INF") << "version=0.9.0.0\n";  // the release published before
  std::ofstream(out / "larkspur-workbook-0.9.0.0-Linux.tar.gz") << "older package";
  const auto before = Snapshot(out);
  const QString build = LWB_TEST_BINARY_DIR, outArg = QString::fromStdString(out.string());
  const QString update = "http://127.0.0.1/update", page = "http://127.0.0.1/download";
  const QString other = QString::fromStdString(pkg.OtherSecretKey.string());
  std::string log;
  EXPECT_EQ(testing::RunPackageScript({"-p", QString::fromStdString(pkg.PublicKeyFile.string()), build, outArg, other,
                                       update, page},
                                      &log),
            1);
  EXPECT_NE(log.find("does not belong to the public key"), std::string::npos) << log;
  EXPECT_EQ(Snapshot(out), before);
  // The case without -p is run only for a build compiled with no public key of its own.
  if (std::string(version::kUpdatePublicKey).empty()) {
    // A build without a key and no -p: nothing to check against.
    EXPECT_EQ(testing::RunPackageScript({build, outArg, other, update, page}, &log), 1);
    EXPECT_NE(log.find("without a public key"), std::string::npos) << log;
    EXPECT_EQ(Snapshot(out), before);
  }
  // No download page: the usage.
  EXPECT_EQ(testing::RunPackageScript({build, outArg, other, update}, &log), 2);
  EXPECT_EQ(Snapshot(out), before);
}

// An empty string from VerifyMinisignFile means the signature is valid, and both signature forms
// written by the tool must give it.
TEST(UpdateSignature, KeysAndBothSignatureForms) {
  const testing::TestUpdatePackage& pkg = MadeTestUpdatePackage();
  testing::TempFolder dir;
  const fs::path file = dir.Path() / "p.bin";
  std::ofstream(file) << "package bytes";
  const auto key = ParseMinisignPublicKey(pkg.PublicKey);
  ASSERT_TRUE(key);
  for (const bool legacy : {false, true}) {
    testing::MinisignSign(file, pkg.SecretKey, legacy);
    EXPECT_EQ(VerifyMinisignFile(file.string(), ReadAll(file.string() + ".minisig"), *key), "") << legacy;
  }
  // The trusted comment is covered by the signature too.
  std::string sig = ReadAll(file.string() + ".minisig");
  // Changing "test" to "best" in the signed comment must make verification fail with a message
  // about that comment.
  sig.replace(sig.find("test package"), 4, "best");
  EXPECT_NE(VerifyMinisignFile(file.string(), sig, *key).find("trusted comment"), std::string::npos);
  // Only the key line counts; anything else is no key.
  const std::string line = pkg.PublicKey.substr(pkg.PublicKey.find('\n') + 1);
  EXPECT_TRUE(ParseMinisignPublicKey(line));
  // Empty text, a comment line alone, a too-short key and text that is not base64 give no key.
  for (const std::string bad : {"", "untrusted comment: x\n", "RWQ=", "not base64 at all!"})
    EXPECT_FALSE(ParseMinisignPublicKey(bad)) << bad;
  // A folder gives a prefix only when its parent holds bin and share/larkspur-workbook. The bin
  // folder then gives the canonical parent.
  EXPECT_EQ(InstallPrefixOf(dir.Path().string()), "");
  fs::create_directories(dir.Path() / "bin");
  fs::create_directories(dir.Path() / "share" / "larkspur-workbook");
  EXPECT_EQ(InstallPrefixOf((dir.Path() / "bin").string()), fs::canonical(dir.Path()).string());
}

// ---- the main window ----

class UpdateWindow : public ::testing::Test {
 protected:
  // The package is served in pieces of size/40 + 1 bytes every 50 ms. For 100000 bytes that is
  // 2501-byte pieces, 40 of them in about 2 s, so the panel can be seen during the download. The
  // control file announces this build's version with the package's URL, size and digest. The
  // settings point the window at the test server and key, and Restart applies them before the
  // prefix is set on the new form.
  void SetUp() override {
    const testing::TestUpdatePackage& pkg = MadeTestUpdatePackage();
    package_ = QByteArray::fromStdString(ReadAll(pkg.Package));
    UpdateServer::Resource& p = server_["/update/lwb.tar.gz"];
    p.body = package_;
    p.chunk = static_cast<int>(package_.size() / 40) + 1;  // about 40 pieces, 2 s
    p.intervalMs = 50;
    server_["/update/lwb.tar.gz.minisig"].body = QByteArray::fromStdString(ReadAll(pkg.Package.string() + ".minisig"));
    server_["/update/LarkspurWorkbook_update.INF"].body =
        QByteArray::fromStdString("version=" + std::string(version::kText) + "\npackage=" + server_.Base() +
                                  "/update/lwb.tar.gz\nsize=" + std::to_string(package_.size()) +
                                  "\nsha256=" + Sha256Hex(package_) + "\n");
    rig_.settings["UpdateServer"] = server_.Base();
    rig_.settings["UpdatePublicKey"] = pkg.PublicKey;
    rig_.Restart();
    form().Updates().InstallPrefix = MakePrefix(rig_.home.Root() / "prefix").string();
    rig_.ui.answer = platform::MessageResult::Yes;
  }
  TMainForm& form() { return *rig_.form; }
  std::string Status() { return form().StatusText(2).toStdString(); }
  fs::path CacheFolder() const { return rig_.home.Root() / "cache" / "LarkspurWorkbook" / "update"; }
  // Runs the event loop until `done` or 30 s.
  bool WaitFor(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (done()) loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!done()) loop.exec();
    return done();
  }
  // Downloading means the panel is shown and the progress bar has moved past zero.
  bool Downloading() {
    return !form().AdvPanelSoftwareUpdate->isHidden() && form().AdvSmoothProgressBarLWBUpdate->value() > 0;
  }
  void Shot(const char* name) {
    const QString dir = testing::ScreenshotFolder();
    EXPECT_TRUE(form().AdvPanelSoftwareUpdate->grab().save(dir + "/" + name + ".png"));
  }

  testing::MainWindowRig rig_{"0.9.0.0"};
  UpdateServer server_;
  QByteArray package_;
  // A reference into the rig's record of pages opened in the browser.
  std::vector<std::string>& opened_ = rig_.dialogs.pages;  // the web pages opened
};

TEST_F(UpdateWindow, YesToTheNewVersionShowsTheProgressAndInstalls) {
  rig_.base->preferences.WebUpdateLogging = true;
  rig_.Show();
  const fs::path cwd = fs::current_path();
  form().CheckForUpdate1->setEnabled(true);
  form().CheckForUpdate1->trigger();
  ASSERT_TRUE(WaitFor([&] { return Downloading(); }));
  EXPECT_EQ(Status(), "Larkspur Workbook update started...");
  EXPECT_EQ(form().StaticTextLWBUpdateStatus->text(), "Update started.");
  EXPECT_FALSE(form().BitmapButtonLWBUpdateAbort->isHidden());
  // The progress maximum is the announced package size.
  EXPECT_EQ(form().AdvSmoothProgressBarLWBUpdate->maximum(), package_.size());
  Shot("update-panel-during");
  // A trigger during the download starts no new check: the server has had only two requests so
  // far.
  form().CheckForUpdate1->trigger();  // one update at a time: no second check
  EXPECT_EQ(server_.Asked().size(), 2u);

  // The Abort button is hidden when the download and install have ended.
  ASSERT_TRUE(WaitFor([&] { return form().BitmapButtonLWBUpdateAbort->isHidden(); }));
  Shot("update-panel-after");
  EXPECT_EQ(form().StaticTextLWBUpdateStatus->text(), "Update finished.  Larkspur Workbook needs to be restarted.");
  EXPECT_EQ(Status(), "Update finished.  Larkspur Workbook must be restarted.");
  EXPECT_EQ(form().AdvSmoothProgressBarLWBUpdate->value(), form().AdvSmoothProgressBarLWBUpdate->maximum());
  ASSERT_EQ(rig_.ui.messages.size(), 1u);  // the question only
  EXPECT_EQ(rig_.ui.messages[0].caption, "New version available");
  EXPECT_TRUE(opened_.empty());
  // An ELF file in bin shows the built program replaced the old shell script.
  EXPECT_NE(ReadAll(fs::path(form().Updates().InstallPrefix) / "bin" / "larkspur-workbook").find("ELF"), std::string::npos);
  EXPECT_EQ(fs::current_path(), cwd);
  // Each step in WUPDATE.LOG in the user's data folder.
  const std::string log = ReadAll(rig_.base->appDataFolder + "WUPDATE.LOG");
  EXPECT_NE(log.find("installed"), std::string::npos) << log;

  // Until the restart, a second check (the menu, the preferences' button, the timer) asks no server and
  // offers nothing: the installed update waits for the restart.
  const auto installed = Snapshot(form().Updates().InstallPrefix);
  const size_t asked = server_.Asked().size();
  form().CheckForUpdate1->trigger();
  rig_.base->preferences.AutoUpdate = true;
  rig_.dialogs.networkConnected = true;
  form().TimerUpdateCheckTimer();
  EXPECT_EQ(server_.Asked().size(), asked);
  EXPECT_FALSE(form().Updates().Checker().Running());
  EXPECT_FALSE(form().Updates().Download().Running());
  ASSERT_EQ(rig_.ui.messages.size(), 2u);
  EXPECT_EQ(rig_.ui.messages[1].caption, "Update installed");
  EXPECT_EQ(rig_.ui.messages[1].buttons, platform::MessageButtons::Ok);
  EXPECT_NE(rig_.ui.messages[1].text.find(std::string("Larkspur Workbook ") + version::kText + " has been installed"),
            std::string::npos)
      << rig_.ui.messages[1].text;
  EXPECT_NE(rig_.ui.messages[1].text.find("restart"), std::string::npos);
  EXPECT_EQ(Status(), "Update finished.  Larkspur Workbook must be restarted.");
  EXPECT_EQ(Snapshot(form().Updates().InstallPrefix), installed);
}

TEST_F(UpdateWindow, AbortAndExitEndADownloadAndLeaveNothing) {
  // Pieces every 200 ms stretch the download to about 8 s, leaving time to press Abort.
  server_["/update/lwb.tar.gz"].intervalMs = 200;  // 8 s
  rig_.Show();
  const auto before = Snapshot(form().Updates().InstallPrefix);
  form().CheckForUpdate1->setEnabled(true);
  form().CheckForUpdate1->trigger();
  ASSERT_TRUE(WaitFor([&] { return Downloading(); }));
  form().BitmapButtonLWBUpdateAbort->click();
  ASSERT_TRUE(WaitFor([&] { return !form().Updates().Download().Running(); }));
  EXPECT_EQ(form().StaticTextLWBUpdateStatus->text(), "Update aborted!");
  EXPECT_EQ(Status(), "Larkspur Workbook update aborted.");
  EXPECT_TRUE(form().BitmapButtonLWBUpdateAbort->isHidden());
  // Abort leaves no partial package in the cache.
  EXPECT_TRUE(fs::is_empty(CacheFolder()));
  // The cancel flag is cleared after the abort so a later update can run.
  EXPECT_FALSE(form().Updates().Cancelled());

  // Exit in the middle of a download asks nothing new and ends it.
  form().CheckForUpdate1->trigger();
  ASSERT_TRUE(WaitFor([&] { return Downloading(); }));
  const size_t messages = rig_.ui.messages.size();
  // Closing the window during a download ends it without a new message and leaves the cache and
  // tree unchanged.
  form().close();
  ASSERT_TRUE(WaitFor([&] { return !form().Updates().Download().Running(); }));
  EXPECT_EQ(rig_.ui.messages.size(), messages);
  EXPECT_TRUE(fs::is_empty(CacheFolder()));
  EXPECT_EQ(Snapshot(form().Updates().InstallPrefix), before);
}

TEST_F(UpdateWindow, TheAutomaticCheckDownloadsOnlyWithAutoDownloadUpdate) {
  // Progress of the control file (".inf" in any case) never shows the panel.
  form().WebUpdateMainFileProgress("LarkspurWorkbook_update.INF", 100, 50);
  form().WebUpdateMainFileProgress("x.inf", 100, 50);
  EXPECT_TRUE(form().AdvPanelSoftwareUpdate->isHidden());

  // Setting chunk to 0 replaces the pacing set in SetUp.
  server_["/update/lwb.tar.gz"].chunk = 0;
  form().Updates().InstallPrefix.clear();  // as from a build folder: the package is kept
  rig_.base->preferences.AutoUpdate = true;
  rig_.dialogs.networkConnected = true;
  // Without AutoDownloadUpdate the timer check only sets the "available" status, shows no message
  // and never asks for the package. With it, the package is downloaded and kept, and one message
  // names the documents folder and a tar command.
  for (const bool autoDownload : {false, true}) {
    SCOPED_TRACE(autoDownload);
    rig_.base->preferences.AutoDownloadUpdate = autoDownload;
    rig_.ui.messages.clear();
    form().TimerUpdateCheckTimer();
    // The wait also needs the status to differ from "started", so it does not end in the moment
    // when that status is set but neither job is running.
    ASSERT_TRUE(WaitFor([&] {
      return !form().Updates().Checker().Running() && !form().Updates().Download().Running() &&
             Status() != "Larkspur Workbook update started...";
    }));
    EXPECT_EQ(server_.WasAsked("/update/lwb.tar.gz"), autoDownload);
    if (!autoDownload) {
      EXPECT_EQ(Status(), "Larkspur Workbook update available.");
      EXPECT_TRUE(rig_.ui.messages.empty());
      continue;
    }
    EXPECT_EQ(Status(), "Larkspur Workbook update downloaded, not installed.");
    ASSERT_EQ(rig_.ui.messages.size(), 1u);
    EXPECT_EQ(rig_.ui.messages[0].caption, "Update not installed");
    EXPECT_NE(rig_.ui.messages[0].text.find(rig_.base->documentsFolder), std::string::npos) << rig_.ui.messages[0].text;
    EXPECT_NE(rig_.ui.messages[0].text.find("tar -xzf"), std::string::npos);
  }
}

// What the messages of a failed or kept update and of a copy that cannot verify updates say: what
// happened, once, and what the user can do; WUPDATE.LOG says it too. The installed tree stays as it
// was each time.
TEST_F(UpdateWindow, TheMessagesSayWhatHappened) {
  // Each case's `arrange` changes the server, a timeout, the fault hook, permissions or settings,
  // and then the menu check runs. The wait is for the question plus the result message, or one
  // message when no question comes. For example, half the package followed by a 60 s gap with a
  // 500 ms limit gives a message naming 1 s. A read-only prefix gives a sudo tar command into the
  // prefix. A program not run from a tree gives a tar command into ~/.local without sudo.
  const fs::path prefix = form().Updates().InstallPrefix;
  const auto before = Snapshot(prefix);
  const std::string newer = Bumped(version::kText, 9);
  const std::string page = "http://127.0.0.1/download/new";
  const std::string docs = rig_.base->documentsFolder;
  bool installedTree = true;  // the program runs from `prefix`
  struct Case {
    const char* what;
    std::function<void()> arrange;  // before the check
    std::string caption;            // of the message after the question (or of the only one)
    std::string status;
    std::vector<std::string> says;
    std::vector<std::string> doesNotSay;
    std::string logged;  // empty: nothing is logged
    bool question = true;
    bool opensPage = false;
  };
  // The two public key cases come last, because their Restart changes the key for every case after
  // them.
  const std::vector<Case> cases = {
      {"stalled download",
       [&] {
         server_["/update/lwb.tar.gz"].chunk = static_cast<int>(package_.size() / 2);
         server_["/update/lwb.tar.gz"].intervalMs = 60000;
         form().Updates().Download().SetTimeoutMs(500);
       },
       "Update failed", "Larkspur Workbook update failed.",
       {"The update was not installed.\n\nThe update server stopped sending the update package for 1 s"},
       {"Operation canceled"}, "Update failed: The update server stopped sending"},
      {"server that never answers",
       [&] {
         server_["/update/LarkspurWorkbook_update.INF"].silent = true;
         form().Updates().Checker().SetTimeoutMs(500);
       },
       "Update check failed.", "The update server did not answer.", {"The update server did not answer within 1 s."},
       {"internet"}, "", false},
      {"failed installation", [&] { FailUpdateMoveForTests(1); }, "Update failed", "Larkspur Workbook update failed.",
       {"The update was not installed.\n\nThe file " + prefix.string() + "/"}, {"could not be installed"},
       "Update failed: The file "},
      {"older package announced as newer",
       [&] {
         server_["/update/LarkspurWorkbook_update.INF"].body = QByteArray::fromStdString(
             "version=" + newer + "\npackage=" + server_.Base() + "/update/lwb.tar.gz\nsize=" +
             std::to_string(package_.size()) + "\nsha256=" + Sha256Hex(package_) + "\n");
       },
       "Update failed", "Larkspur Workbook update failed.",
       {"The package is signed as version " + std::string(version::kText) +
        ", but the update server announced version " + newer},
       {}, "Update failed: The package is signed as version"},
      {"prefix the user may not change", [&] { SetWritable(prefix, false); }, "Update not installed",
       "Larkspur Workbook update downloaded, not installed.",
       {"You may not change the folder " + prefix.string(), "saved as\n" + docs, ".tar.gz\n" + docs,
        ".tar.gz.minisig\n", "    sudo tar -xzf '" + docs, "' -C '" + prefix.string() + "'"},
       {"package tools"}, "Not installed (You may not change"},
      {"no installed tree", [&] { installedTree = false; }, "Update not installed",
       "Larkspur Workbook update downloaded, not installed.",
       {"does not run from an installed folder", ".tar.gz.minisig\n", "\n    tar -xzf '" + docs, "' -C ~/.local"},
       {"package tools", "sudo"}, "Not installed (Larkspur Workbook does not run"},
      // (The build's own key, when it has one, stands in for an empty setting.)
      {"no public key",
       [&] {
         rig_.settings["UpdatePublicKey"] = "";
         rig_.Restart();
       },
       "Download the new version", "Larkspur Workbook update available.",
       {"This copy of Larkspur Workbook cannot verify updates", "No public key for updates is set.", "\n" + page + "\n"},
       {}, "is not installed: This copy of Larkspur Workbook cannot verify updates", true, true},
      {"a public key that cannot be read",
       [&] {
         rig_.settings["UpdatePublicKey"] = "RWQ-not-a-key";
         rig_.Restart();
       },
       "Download the new version", "Larkspur Workbook update available.",
       {"cannot verify updates", "not a minisign public key", "\n" + page + "\n"}, {},
       "is not installed: This copy of Larkspur Workbook cannot verify updates", true, true},
  };
  // The original control file and package resources are saved so each case starts from them.
  const UpdateServer::Resource control = server_["/update/LarkspurWorkbook_update.INF"];
  const UpdateServer::Resource served = server_["/update/lwb.tar.gz"];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // "no public key" is skipped when the build has its own key, because that key is used for an
    // empty setting.
    if (std::string(c.what) == "no public key" && *version::kUpdatePublicKey) continue;
    server_["/update/LarkspurWorkbook_update.INF"] = control;
    // The page line is appended to a fresh copy each time, so it appears once.
    server_["/update/LarkspurWorkbook_update.INF"].body += "page=" + QByteArray::fromStdString(page) + "\n";
    server_["/update/lwb.tar.gz"] = served;
    server_["/update/lwb.tar.gz"].chunk = 0;
    installedTree = true;
    c.arrange();
    // The prefix is set after `arrange`, so it also holds on a form created by a Restart there,
    // and it is cleared when the case has no installed tree.
    form().Updates().InstallPrefix = installedTree ? prefix.string() : std::string();
    rig_.base->preferences.WebUpdateLogging = true;
    rig_.ui.messages.clear();
    opened_.clear();
    fs::remove(rig_.base->appDataFolder + "WUPDATE.LOG");
    rig_.Show();
    form().CheckForUpdate1->setEnabled(true);
    form().CheckForUpdate1->trigger();
    const size_t count = c.question ? 2 : 1;
    const bool answered = WaitFor([&] { return rig_.ui.messages.size() == count; });
    // The fault hook and read-only permissions are undone before the ASSERT, so a failure cannot
    // carry them into later cases or the teardown.
    FailUpdateMoveForTests(0);
    SetWritable(prefix, true);
    ASSERT_TRUE(answered);
    if (c.question) {
      EXPECT_EQ(rig_.ui.messages[0].caption, "New version available");
    }
    const auto& m = rig_.ui.messages.back();
    EXPECT_EQ(m.caption, c.caption);
    EXPECT_EQ(Status(), c.status);
    for (const std::string& text : c.says) EXPECT_NE(m.text.find(text), std::string::npos) << text << "\n" << m.text;
    for (const std::string& text : c.doesNotSay) EXPECT_EQ(m.text.find(text), std::string::npos) << text << "\n" << m.text;
    // The page is opened only when this copy cannot verify updates.
    EXPECT_EQ(opened_, c.opensPage ? std::vector<std::string>{page} : std::vector<std::string>{});
    EXPECT_EQ(Snapshot(prefix), before);
    const std::string log = ReadAll(rig_.base->appDataFolder + "WUPDATE.LOG");
    if (!c.logged.empty()) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
    // No case may log a finished installation.
    EXPECT_EQ(log.find(" installed."), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace lwb
