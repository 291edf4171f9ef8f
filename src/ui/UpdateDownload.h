// Downloads, verifies and installs a program update that the update check found: the package into the
// user's cache folder (at most its announced size), then its minisign signature; then the size, the
// SHA-256 and the signature are checked against the control file and the public key for updates, the
// version the signature names against the announced and the running one, the archive is checked whole,
// and the package is installed into the program's prefix. A program that does
// not run from an installed tree, or whose folders the user may not change (a system install), is not
// changed: the verified package is kept in the documents folder, to be unpacked there by hand. Nothing
// downloaded is ever run.
#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "ui/UpdateCheck.h"
#include "ui/UpdateSignature.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace lwb {

// Where an update goes.
struct UpdatePlace {
  std::string CacheFolder;      // the download folder ($XDG_CACHE_HOME/LarkspurWorkbook/update)
  std::string DocumentsFolder;  // keeps a verified package that is not installed
  std::string Prefix;           // the installed tree; empty: the program does not run from one
  std::string LogFile;          // each step is appended here; empty: no log
};

// The version a package's signature names: its trusted comment is "larkspur-workbook <version>".
// Empty when the comment is not of that form.
std::string SignedPackageVersion(const std::string& trustedComment);

// Appends a dated line to the update log `logFile`; nothing when it is empty.
void AppendUpdateLog(const std::string& logFile, const std::string& text);

class WebUpdate : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kMaxPackageBytes = qint64(512) << 20;
  static constexpr qint64 kMaxSignatureBytes = 4096;

  explicit WebUpdate(QObject* parent = nullptr);
  ~WebUpdate() override;

  // Starts the update of the program running as `runningVersion`; false (nothing started) while one
  // runs. Only a package whose signature names the announced version, newer than the running one, is
  // installed.
  bool DoUpdate(const UpdateResult& update, const MinisignPublicKey& key, const UpdatePlace& place,
                const QString& agent, const std::string& runningVersion);
  bool Running() const { return reply_ != nullptr; }
  // Ends a running download now: the partial file is removed and Cancelled is sent.
  void Cancel();
  // Silence of the server for this long ends a download.
  void SetTimeoutMs(int ms) { timeoutMs_ = ms; }
  // The file name the package gets in the cache folder.
  static std::string PackageFileName(const std::string& url);

  // Asked at every step of a download and a few times a second; true cancels it.
  std::function<bool()> ProgressCancel;

 signals:
  void FileProgress(const QString& fileName, qint64 size, qint64 position);
  void Cancelled();
  void Success();
  // The verified package was kept at `path` and not installed, for `reason`.
  void Kept(const QString& path, const QString& reason);
  void Failed(const QString& message);

 private:
  enum class Stage { Package, Signature };
  void Get(const QUrl& url, qint64 cap);
  void OnReadyRead();
  void OnFinished();
  void Refuse(const std::string& why);
  void Verify();
  void Fail(const std::string& message);
  void Keep(const std::string& reason);
  void RemoveFiles();
  void Log(const std::string& text) const;

  QNetworkAccessManager* manager_;
  QTimer* poll_;
  QNetworkReply* reply_ = nullptr;
  QFile file_;
  Stage stage_ = Stage::Package;
  UpdateResult update_;
  MinisignPublicKey key_;
  UpdatePlace place_;
  QString agent_;
  std::string running_;
  std::string partPath_, packagePath_, signaturePath_;
  QByteArray signature_;
  qint64 received_ = 0;
  qint64 cap_ = 0;
  std::string refusal_;
  bool cancelled_ = false;
  int timeoutMs_ = 30000;
};

}  // namespace lwb
