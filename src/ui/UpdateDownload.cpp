/*
 * Downloads, verifies and installs an update package named by the control file. DoUpdate opens a
 * .part file in the cache folder and Get fetches the package. OnReadyRead writes and reports each
 * chunk, and OnFinished renames the finished file and fetches the .minisig signature into memory
 * through the same Get. Verify then checks size, SHA-256, the minisign signature and the signed
 * version, and installs into the prefix, keeps the files in the documents folder, or fails. reply_
 * marks a running transfer, and a run ends by emitting Success, Kept, Failed or Cancelled.
 */
#include "ui/UpdateDownload.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "ui/UpdatePackage.h"

namespace lwb {

namespace fs = std::filesystem;

namespace {

// Moves a file, across file systems too.
bool MoveFile(const fs::path& from, const fs::path& to) {
  // rename fails across file systems, so the file is copied over any existing target and the
  // source removed afterwards. A failed remove still counts as moved, since the copy is in place.
  std::error_code ec;
  fs::rename(from, to, ec);
  if (!ec) return true;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return false;
  fs::remove(from, ec);
  return true;
}

// A name in `folder` like `name` that is not taken yet.
fs::path FreeName(const fs::path& folder, const std::string& name) {
  // Both the name and its .minisig must be free, because the signature is saved beside the
  // package. For example, with pkg.tar.gz taken it tries "(2) pkg.tar.gz", then "(3) pkg.tar.gz".
  fs::path p = folder / name;
  std::error_code ec;
  for (int i = 2; fs::exists(p, ec) || fs::exists(p.string() + ".minisig", ec); ++i)
    p = folder / ("(" + std::to_string(i) + ") " + name);
  return p;
}

// Returns lower-case hex, as UpdateAnswer's Sha256 is, or empty when the file cannot be read. An
// empty result does not match a set Sha256, so Verify fails.
std::string Sha256Of(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f)) return {};
  return hash.result().toHex().toStdString();
}

}  // namespace

std::string SignedPackageVersion(const std::string& trustedComment) {
  static const std::string kProgram = "larkspur-workbook ";
  if (trustedComment.rfind(kProgram, 0) != 0) return {};
  const std::string version = trustedComment.substr(kProgram.size());
  bool ok = false;
  CompareVersions(version, version, &ok);
  return ok ? version : std::string();
}

// Opens the file for each line and appends a timestamped line. With logging off the file name is
// empty and nothing is written.
void AppendUpdateLog(const std::string& logFile, const std::string& text) {
  if (logFile.empty()) return;
  std::ofstream log(logFile, std::ios::app);
  log << QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString() << "  " << text << "\n";
}

WebUpdate::WebUpdate(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)), poll_(new QTimer(this)) {
  // ProgressCancel is also asked every 200 ms, so Abort takes effect while the server sends
  // nothing.
  poll_->setInterval(200);
  connect(poll_, &QTimer::timeout, this, [this] {
    if (reply_ && ProgressCancel && ProgressCancel()) Cancel();
  });
}

// The reply is disconnected first, so the finished signal that abort emits does not reach
// OnFinished during destruction. The partial files are removed here instead.
WebUpdate::~WebUpdate() {
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
    reply_ = nullptr;
    file_.close();
    RemoveFiles();
  }
}

// Keeps only ASCII letters, digits, '.', '-' and '_' from the URL's last path part, so the name
// has no separators. For example, "my pkg.tar.gz" becomes "my_pkg.tar.gz". A name that is empty or
// starts with a dot gets a prefix, so ".." becomes "larkspur-workbook-update..".
std::string WebUpdate::PackageFileName(const std::string& url) {
  const QString name = QUrl(QString::fromStdString(url)).fileName();
  std::string out;
  for (QChar c : name) {
    const char a = c.toLatin1();
    out += (c.unicode() < 128 && (std::isalnum(static_cast<unsigned char>(a)) || a == '.' || a == '-' || a == '_'))
               ? a
               : '_';
  }
  if (out.empty() || out[0] == '.') out = "larkspur-workbook-update" + out;
  return out;
}

void WebUpdate::Log(const std::string& text) const { AppendUpdateLog(place_.LogFile, text); }

bool WebUpdate::DoUpdate(const UpdateResult& update, const MinisignPublicKey& key, const UpdatePlace& place,
                         const QString& agent, const std::string& runningVersion) {
  // False only while a transfer runs. Otherwise it returns true, and a failure is reported through
  // Failed.
  if (reply_) return false;
  update_ = update;
  running_ = runningVersion;
  key_ = key;
  place_ = place;
  agent_ = agent;
  cancelled_ = false;
  Log("Update to version " + update.Version + " from " + update.Package + " (" + std::to_string(update.Size) +
      " bytes, SHA-256 " + update.Sha256 + ")");
  // Size becomes the byte cap of the download, so it must be positive and within kMaxPackageBytes.
  // Shifting by 20 gives the limit in MB.
  if (!update.Installable() || update.Size <= 0 || update.Size > kMaxPackageBytes) {
    Fail("The update server announced no package or one larger than " + std::to_string(kMaxPackageBytes >> 20) +
         " MB.");
    return true;
  }
  std::error_code ec;
  fs::create_directories(place_.CacheFolder, ec);
  // Errors are ignored here. A folder that cannot be made shows up when the .part file is opened.
  fs::permissions(place_.CacheFolder, fs::perms::owner_all, ec);
  const fs::path package = fs::path(place_.CacheFolder) / PackageFileName(update.Package);
  packagePath_ = package.string();
  // The package is written under .part and renamed only when complete, so the final name never
  // holds a partial download.
  partPath_ = packagePath_ + ".part";
  signaturePath_ = packagePath_ + ".minisig";
  file_.setFileName(QString::fromStdString(partPath_));
  if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    Fail("The download folder " + place_.CacheFolder + " cannot be written.");
    return true;
  }
  stage_ = Stage::Package;
  Log("Downloading to " + partPath_);
  Get(QUrl(QString::fromStdString(update.Package)), update.Size);
  return true;
}

// Both stages use this. The cap is the announced size for the package and kMaxSignatureBytes for
// the signature.
void WebUpdate::Get(const QUrl& url, qint64 cap) {
  received_ = 0;
  cap_ = cap;
  refusal_.clear();
  signature_.clear();
  reply_ = manager_->get(UpdateRequest(url, agent_, timeoutMs_));
  KeepRedirectsAtHome(reply_, url, [this](const std::string& why) { Refuse(why); });
  // A Content-Length above the cap is refused before any body arrives. Without that header,
  // OnReadyRead's count still enforces the cap.
  connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > cap_)
      Refuse("The update server sends " + std::to_string(length.toLongLong()) + " bytes, more than the announced " +
             std::to_string(cap_) + ".");
  });
  connect(reply_, &QNetworkReply::readyRead, this, &WebUpdate::OnReadyRead);
  connect(reply_, &QNetworkReply::finished, this, &WebUpdate::OnFinished);
  poll_->start();
}

// Only the first reason is kept. abort leads to OnFinished, which reports refusal_ instead of the
// abort error.
void WebUpdate::Refuse(const std::string& why) {
  if (!reply_ || !refusal_.empty()) return;
  refusal_ = why;
  reply_->abort();
}

void WebUpdate::Cancel() {
  if (!reply_) return;
  cancelled_ = true;
  reply_->abort();
}

void WebUpdate::OnReadyRead() {
  if (!reply_ || !refusal_.empty() || cancelled_) return;
  const QByteArray data = reply_->readAll();
  // For example, with a cap of 1000 and 900 bytes received, a 200-byte chunk is refused and not
  // written.
  if (received_ + data.size() > cap_) {
    Refuse("The update server sent more than the announced " + std::to_string(cap_) + " bytes.");
    return;
  }
  received_ += data.size();
  // The signature stays in memory until Verify writes it out.
  if (stage_ == Stage::Signature) {
    signature_ += data;
    return;
  }
  if (file_.write(data) != data.size()) {
    Refuse("The download folder " + place_.CacheFolder + " cannot be written (disk full?).");
    return;
  }
  emit FileProgress(QString::fromStdString(fs::path(packagePath_).filename().string()), update_.Size, received_);
  if (ProgressCancel && ProgressCancel()) Cancel();
}

void WebUpdate::OnFinished() {
  // reply_ is cleared first, so Refuse, Cancel and the poll ignore this reply. deleteLater keeps
  // it readable for the checks below.
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  poll_->stop();
  reply->deleteLater();
  file_.close();
  // A cancel takes precedence over a refusal or an error.
  if (cancelled_) {
    RemoveFiles();
    Log("Update aborted by the user.");
    emit Cancelled();
    return;
  }
  if (!refusal_.empty()) return Fail(refusal_);
  // Status 0 means no HTTP status arrived; the error checks below handle that case.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A package closed early is still caught by the exact size check below. A signature closed early
  // fails at the end.
  const bool closedEarly = reply->error() == QNetworkReply::RemoteHostClosedError;
  const std::string what = stage_ == Stage::Package ? "update package" : "signature of the update";
  if (status != 0 && status != 200)
    return Fail("The server answered the request for the " + what + " with HTTP status " + std::to_string(status) +
                ".");
  // Nothing else aborts a download: the server sent nothing for the transfer timeout.
  if (reply->error() == QNetworkReply::OperationCanceledError) {
    // Rounds up to whole seconds: 15000 ms gives 15 and 1500 ms gives 2.
    const std::string seconds = std::to_string((timeoutMs_ + 999) / 1000);
    if (received_ == 0)
      return Fail("The update server did not answer the request for the " + what + " within " + seconds + " s.");
    return Fail("The update server stopped sending the " + what + " for " + seconds + " s, so the download was ended.");
  }
  if (reply->error() != QNetworkReply::NoError && !closedEarly)
    return Fail("The " + what + " could not be downloaded: " + reply->errorString().toStdString());

  if (stage_ == Stage::Package) {
    if (received_ != update_.Size)
      return Fail("The update package is incomplete: " + std::to_string(received_) + " of " +
                  std::to_string(update_.Size) + " bytes arrived.");
    std::error_code ec;
    fs::rename(partPath_, packagePath_, ec);
    if (ec) return Fail("The download folder " + place_.CacheFolder + " cannot be written.");
    Log("Downloaded " + packagePath_);
    stage_ = Stage::Signature;
    // The signature is fetched from the package address plus ".minisig".
    Get(QUrl(QString::fromStdString(update_.Package + ".minisig")), kMaxSignatureBytes);
    return;
  }
  if (closedEarly) return Fail("The signature of the update arrived incomplete.");
  Verify();
}

// Written to a file so that Keep can move it beside the package.
void WebUpdate::Verify() {
  {
    std::ofstream sig(signaturePath_, std::ios::binary | std::ios::trunc);
    sig.write(signature_.constData(), signature_.size());
    if (!sig) return Fail("The download folder " + place_.CacheFolder + " cannot be written.");
  }
  std::error_code ec;
  // The file on disk is measured again, since it was renamed after the download.
  if (static_cast<long long>(fs::file_size(packagePath_, ec)) != update_.Size || ec)
    return Fail("The size of the update package does not match.");
  if (Sha256Of(packagePath_) != update_.Sha256) return Fail("The SHA-256 of the update package does not match.");
  std::string comment;
  // An empty result means the signature is valid. The trusted comment is then filled in.
  if (std::string e = VerifyMinisignFile(packagePath_, signature_.toStdString(), key_, &comment); !e.empty())
    return Fail(e);
  Log("Signature, size and SHA-256 verified (key id " + MinisignKeyIdText(key_.KeyId) + ").");
  // The signed version, not the control file's, says what the package is.
  const std::string signedVersion = SignedPackageVersion(comment);
  if (signedVersion.empty())
    return Fail("The signature of the package names no version of Larkspur Workbook (its trusted comment is \"" +
                comment + "\").");
  bool comparable = false;
  // The signed version must equal the announced one and, below, be strictly newer than the running
  // one.
  if (CompareVersions(signedVersion, update_.Version, &comparable) != 0 || !comparable)
    return Fail("The package is signed as version " + signedVersion + ", but the update server announced version " +
                update_.Version + ".");
  if (CompareVersions(signedVersion, running_, &comparable) <= 0 || !comparable)
    return Fail("The package is version " + signedVersion + ", which is not newer than the running version " +
                running_ + ".");
  const PackageCheck check = CheckUpdatePackage(packagePath_);
  if (!check.Error.empty()) return Fail(check.Error);

  // Without a prefix, or when a folder of the prefix may not be changed, the verified files are
  // kept rather than installed.
  if (place_.Prefix.empty()) return Keep("Larkspur Workbook does not run from an installed folder.");
  if (std::string folder = ReadOnlyFolderFor(place_.Prefix, check); !folder.empty())
    return Keep("You may not change the folder " + folder + ".");
  Log("Installing into " + place_.Prefix);
  if (std::string e = InstallUpdatePackage(packagePath_, check, place_.Prefix); !e.empty())
    return Fail(e);
  RemoveFiles();
  Log("Update to version " + update_.Version + " installed.");
  emit Success();
}

void WebUpdate::RemoveFiles() {
  std::error_code ec;
  // Empty paths are skipped, and files that are already gone are ignored.
  for (const std::string& p : {partPath_, packagePath_, signaturePath_})
    if (!p.empty()) fs::remove(p, ec);
}

void WebUpdate::Fail(const std::string& message) {
  RemoveFiles();
  Log("Update failed: " + message);
  emit Failed(QString::fromStdString(message));
}

// Both files are moved under one free name. If either move fails, the run fails.
void WebUpdate::Keep(const std::string& reason) {
  std::error_code ec;
  fs::create_directories(place_.DocumentsFolder, ec);
  const fs::path target = FreeName(place_.DocumentsFolder, fs::path(packagePath_).filename().string());
  if (!MoveFile(packagePath_, target) || !MoveFile(signaturePath_, target.string() + ".minisig"))
    return Fail("The verified package could not be saved in " + place_.DocumentsFolder + ".");
  Log("Not installed (" + reason + "); the package was saved as " + target.string());
  emit Kept(QString::fromStdString(target.string()), QString::fromStdString(reason));
}

}  // namespace lwb
