// The check for a newer version of the program. It reads a small control file from the update server
// ("<UpdateServer>/update/LarkspurWorkbook_update.INF"; the pre-release file for a pre-release build)
// and compares the version it names with the running one. The check itself writes nothing; a newer
// version is installed by WebUpdate (UpdateDownload.h) when the control file names a package and a
// public key for updates is set, and otherwise offered by opening its download page.
//
// The control file is text of "key=value" lines: "version=a.b.c.d" (required), "page=<http(s)
// address>" (the download page; the product web site when missing), and for an installable update
// "package=<http(s) address of the .tar.gz>", "size=<bytes>" and "sha256=<hex>"; the package's
// signature lies at the package address + ".minisig". The answer must come with HTTP status 200, be at
// most 64 KB and arrive whole within 15 s; redirects are followed only to the same scheme, host and port.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

namespace lwb {

namespace platform {
class UiServices;
}

// A text setting under `registryRoot`, trimmed; `fallback` when it is missing, empty or unreadable.
std::string ReadTextSetting(const std::string& registryRoot, const char* name, const std::string& fallback);

// The web addresses of the program: settings under the settings root, with defaults for release and
// pre-release builds.
struct WebAddresses {
  std::string UpdateServer;  // "UpdateServer"
  std::string Website;       // "Website": the product web site
  std::string Manual;        // "ManualAddress": the online manual (the web site + "/manual")
  std::string MakerWebsite;  // "MakerWebsite": the maker's site, linked from the About box
  // "UpdatePublicKey": minisign's public-key text that updates are verified with (the build's key by
  // default; empty: updates are not installed).
  std::string UpdatePublicKey;

  static WebAddresses Defaults(bool beta);
  // The settings under `registryRoot`, each falling back to its default.
  static WebAddresses Read(const std::string& registryRoot, bool beta);
  std::string UpdateFileUrl(bool beta) const;
};

std::string UpdateAgent(bool beta);

// What a control file says.
struct UpdateAnswer {
  bool Valid = false;  // a well-formed "version=" line was found
  std::string Version;
  std::string Page;  // empty: none, or not an http(s) address
  std::string Package;  // empty: none, or not an http(s) address
  long long Size = 0;   // 0: none or malformed
  std::string Sha256;   // 64 lower-case hex digits; empty: none or malformed
};
UpdateAnswer ParseUpdateAnswer(const std::string& text);

// -1, 0 or 1 as version text a is older, equal or newer than b (a.b.c.d, missing parts 0). False in
// *ok when either is not such a text.
int CompareVersions(const std::string& a, const std::string& b, bool* ok = nullptr);

// NoConnection: no server could be reached; NoAnswer: the update server was asked but sent nothing in
// time.
enum class UpdateOutcome { UpToDate, NewVersion, NoConnection, NoAnswer, Failed };

struct UpdateResult {
  UpdateOutcome Outcome = UpdateOutcome::Failed;
  std::string Version;  // the server's version (NewVersion)
  std::string Page;     // the download page (NewVersion)
  std::string Detail;   // why it failed
  // The package of an installable update (NewVersion; all set or Package empty).
  std::string Package;
  long long Size = 0;
  std::string Sha256;
  bool Installable() const { return !Package.empty(); }
};

// A request for the update server: the agent, no cache, `timeoutMs` without data ends it, and
// redirects wait for KeepRedirectsAtHome.
QNetworkRequest UpdateRequest(const QUrl& url, const QString& agent, int timeoutMs);
// Follows a redirect of `reply` only when it stays at the scheme, host and port of `origin`; any other
// calls `refuse` with the reason (the caller aborts the reply).
void KeepRedirectsAtHome(QNetworkReply* reply, const QUrl& origin, const std::function<void(const std::string&)>& refuse);

// Reads the control file asynchronously; one check at a time.
class UpdateCheck : public QObject {
  Q_OBJECT

 public:
  static constexpr qint64 kMaxAnswerBytes = 64 * 1024;
  static constexpr int kWholeAnswerMs = 15000;  // the whole answer, however slowly it trickles

  explicit UpdateCheck(QObject* parent = nullptr);
  ~UpdateCheck() override;

  // Starts a check of `url` against `runningVersion`; false (nothing started) while one runs.
  bool Start(const QUrl& url, const QString& agent, const std::string& runningVersion,
             const std::string& defaultPage);
  bool Running() const { return reply_ != nullptr; }
  // The limit for the whole answer (and for silence before it).
  void SetTimeoutMs(int ms) { timeoutMs_ = ms; }

 signals:
  void Finished(const lwb::UpdateResult& result);

 private:
  void OnFinished();
  void Abort(const std::string& detail);

  QNetworkAccessManager* manager_;
  QNetworkReply* reply_ = nullptr;
  QTimer* whole_;
  bool timedOut_ = false;
  int timeoutMs_ = kWholeAnswerMs;
  std::string running_;
  std::string defaultPage_;
  std::string abortDetail_;
};

// What the main window does with a check: the status texts, the boxes of an interactive check and the
// download page.
struct UpdateTexts {
  static constexpr char kAvailable[] = "Larkspur Workbook update available.";
  static constexpr char kUpToDate[] = "Larkspur Workbook is up-to-date.";
  static constexpr char kNoConnection[] = "No internet connection detected.";
  static constexpr char kNoAnswer[] = "The update server did not answer.";
  static constexpr char kFailed[] = "Update check failed.";
  static constexpr char kStarted[] = "Larkspur Workbook update started...";
  static constexpr char kRestart[] = "Update finished.  Larkspur Workbook must be restarted.";
};

// What the window does with an answer.
struct UpdateActions {
  std::function<void(const std::string&)> SetStatus;  // status panel 2
  std::function<void(const std::string&)> OpenUrl;    // the download page
  // Downloads and installs; empty when the update cannot be installed here ...
  std::function<void(const UpdateResult&)> DoUpdate;
  // ... and why not (this copy cannot verify updates).
  std::string CannotInstall;
  // A line for the update log.
  std::function<void(const std::string&)> Log;
};

// Answers a finished check: sets the status and, for an interactive check, shows the boxes through
// `ui`. A new version that can be installed is installed on Yes (interactive) or when `autoDownload`
// (automatic). One that cannot is offered on Yes by a message that says why and names its download
// page, which is then opened; that it cannot be installed is logged.
void ShowUpdateResult(const UpdateResult& result, bool interactive, bool autoDownload, platform::UiServices& ui,
                      const UpdateActions& actions);

}  // namespace lwb

Q_DECLARE_METATYPE(lwb::UpdateResult)
