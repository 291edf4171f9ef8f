/*
 * Checks a server for a newer version and acts on the answer. WebAddresses takes its addresses
 * from the registry, falling back to built-in defaults. UpdateCheck::Start sends one GET with a
 * transfer timeout, a whole-request timer, a cap on the answer's size and redirects allowed only
 * to the same origin; OnFinished sorts the reply into an UpdateResult and emits Finished.
 * ParseUpdateAnswer reads "key=value" lines, CompareVersions orders dotted versions, and
 * ShowUpdateResult turns a result into status texts, message boxes and either the install action
 * or the download page. Only one check runs at a time: reply_ is set only while a request is open.
 */
#include "ui/UpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <sstream>
#include <vector>

#include "platform/Registry.h"
#include "platform/Version.h"
#include "platform/UiServices.h"
#include "study/KmxHelperFunctions.h"

namespace lwb {

namespace {

// Drops every trailing slash, so "x//" gives "x".
std::string WithoutTrailingSlash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

// A relative address, one without a host, or any scheme other than http and https is rejected.
bool IsWebAddress(const std::string& text) {
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

// Accepts one to four dot-separated pieces of 1 to 9 digits, so each fits a long, and pads to four
// with zeros: "2.10" gives {2, 10, 0, 0}. getline yields no empty last piece for a trailing '.',
// hence the text.back() check; "1..2" fails on the empty piece and "1.2.3.4.5" on the count.
bool ParseVersion(const std::string& text, std::vector<long>& parts) {
  parts.clear();
  if (text.empty()) return false;
  std::string piece;
  std::istringstream in(text);
  while (std::getline(in, piece, '.')) {
    if (piece.empty() || piece.size() > 9) return false;
    for (char c : piece)
      if (c < '0' || c > '9') return false;
    parts.push_back(std::stol(piece));
  }
  if (text.back() == '.' || parts.empty() || parts.size() > 4) return false;
  parts.resize(4, 0);
  return true;
}

}  // namespace

// A key that cannot be opened, a missing or blank value, and a registry error each give the
// fallback; a value that is read is trimmed first.
std::string ReadTextSetting(const std::string& registryRoot, const char* name, const std::string& fallback) {
  try {
    platform::Registry reg;
    if (!reg.OpenKeyReadOnly(registryRoot) || !reg.ValueExists(name)) return fallback;
    const std::string value = TrimText(reg.ReadString(name));
    return value.empty() ? fallback : value;
  } catch (const platform::RegistryError&) {
    return fallback;
  }
}

WebAddresses WebAddresses::Defaults(bool beta) {
  WebAddresses a;
  a.UpdateServer = beta ? "https://beta-update.larkspurworkbook.example" : "https://update.larkspurworkbook.example";
  a.Website = beta ? "https://beta.larkspurworkbook.example" : "https://www.larkspurworkbook.example";
  a.Manual = a.Website + "/manual";
  a.MakerWebsite = "https://www.larkspurtraffic.example";
  a.UpdatePublicKey = version::kUpdatePublicKey;
  return a;
}

// The manual's default comes from the website just read, not from the built-in one, so setting
// only Website moves the manual with it. Only UpdateServer has its trailing slashes removed here.
WebAddresses WebAddresses::Read(const std::string& registryRoot, bool beta) {
  const WebAddresses d = Defaults(beta);
  WebAddresses a;
  a.UpdateServer = WithoutTrailingSlash(ReadTextSetting(registryRoot, "UpdateServer", d.UpdateServer));
  a.Website = ReadTextSetting(registryRoot, "Website", d.Website);
  a.Manual = ReadTextSetting(registryRoot, "ManualAddress", WithoutTrailingSlash(a.Website) + "/manual");
  a.MakerWebsite = ReadTextSetting(registryRoot, "MakerWebsite", d.MakerWebsite);
  a.UpdatePublicKey = ReadTextSetting(registryRoot, "UpdatePublicKey", d.UpdatePublicKey);
  return a;
}

std::string WebAddresses::UpdateFileUrl(bool beta) const {
  // The slashes are stripped again so an UpdateServer set without Read still gives exactly one '/'
  // before "update".
  return WithoutTrailingSlash(UpdateServer) + "/update/" +
         (beta ? "LarkspurWorkbookBeta_update.INF" : "LarkspurWorkbook_update.INF");
}

std::string UpdateAgent(bool beta) {
  return beta ? "Larkspur Workbook Beta Updater" : "Larkspur Workbook Updater";
}

// Lines without '=' and values that fail their check are skipped, and a later valid line replaces
// an earlier one. Only a parseable version sets Valid; it is kept as the text given. Size is
// limited to 12 digits so stoll cannot overflow, and the hash is stored lowercased.
UpdateAnswer ParseUpdateAnswer(const std::string& text) {
  UpdateAnswer a;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = TrimText(line.substr(0, eq));
    const std::string value = TrimText(line.substr(eq + 1));
    std::vector<long> parts;
    if (key == "version" && ParseVersion(value, parts)) {
      a.Valid = true;
      a.Version = value;
    } else if (key == "page" && IsWebAddress(value)) {
      a.Page = value;
    } else if (key == "package" && IsWebAddress(value)) {
      a.Package = value;
    } else if (key == "size" && !value.empty() && value.size() <= 12 &&
               value.find_first_not_of("0123456789") == std::string::npos) {
      a.Size = std::stoll(value);
    } else if (key == "sha256" && value.size() == 64 &&
               value.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
      a.Sha256 = QString::fromStdString(value).toLower().toStdString();
    }
  }
  return a;
}

int CompareVersions(const std::string& a, const std::string& b, bool* ok) {
  std::vector<long> pa, pb;
  const bool good = ParseVersion(a, pa) && ParseVersion(b, pb);
  if (ok) *ok = good;
  if (!good) return 0;
  for (size_t i = 0; i < 4; ++i)
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  return 0;
}

QNetworkRequest UpdateRequest(const QUrl& url, const QString& agent, int timeoutMs) {
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, agent);
  request.setTransferTimeout(timeoutMs);
  // The cache is neither read nor filled, so every check asks the server; with the user-verified
  // policy each redirect waits for redirectAllowed, which KeepRedirectsAtHome emits.
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  return request;
}

void KeepRedirectsAtHome(QNetworkReply* reply, const QUrl& origin,
                         const std::function<void(const std::string&)>& refuse) {
  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, origin, refuse](const QUrl& to) {
    const QUrl target = origin.resolved(to);
    auto port = [](const QUrl& u) { return u.port(u.scheme() == "https" ? 443 : 80); };
    if (target.scheme() == origin.scheme() && target.host().compare(origin.host(), Qt::CaseInsensitive) == 0 &&
        port(target) == port(origin))
      emit reply->redirectAllowed();
    else
      refuse("The update server sent the request on to another server (" +
             target.toString(QUrl::RemoveUserInfo).toStdString() + ").");
  });
}

UpdateCheck::UpdateCheck(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)), whole_(new QTimer(this)) {
  // Registered so UpdateResult can travel through queued connections of Finished.
  qRegisterMetaType<lwb::UpdateResult>();
  whole_->setSingleShot(true);
  // Limits the whole request, beside the transfer timeout, which only limits silence; timedOut_
  // lets OnFinished word the abort as a timeout.
  connect(whole_, &QTimer::timeout, this, [this] {
    if (!reply_) return;
    timedOut_ = true;
    reply_->abort();
  });
}

UpdateCheck::~UpdateCheck() {
  if (reply_) {
    // Disconnected before the abort, so the finished signal it raises never reaches this object's
    // handlers after destruction.
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
}

bool UpdateCheck::Start(const QUrl& url, const QString& agent, const std::string& runningVersion,
                        const std::string& defaultPage) {
  // A second Start while a check is open is refused with false.
  if (reply_) return false;
  running_ = runningVersion;
  defaultPage_ = defaultPage;
  abortDetail_.clear();
  timedOut_ = false;
  // The abort detail and timeout flag are reset before the request, and all signals are connected
  // before control returns to the event loop, so none is missed.
  reply_ = manager_->get(UpdateRequest(url, agent, timeoutMs_));
  connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
    if (received > kMaxAnswerBytes) Abort("The answer of the update server is too long.");
  });
  KeepRedirectsAtHome(reply_, url, [this](const std::string& why) { Abort(why); });
  whole_->start(timeoutMs_);
  connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::OnFinished);
  return true;
}

void UpdateCheck::Abort(const std::string& detail) {
  // Only the first reason is kept; once the reply has finished, reply_ is null and calls do
  // nothing.
  if (!reply_ || !abortDetail_.empty()) return;
  abortDetail_ = detail;
  reply_->abort();
}

void UpdateCheck::OnFinished() {
  QNetworkReply* reply = reply_;
  // Cleared first so a Finished handler may call Start again; deleteLater keeps the reply readable
  // until this method returns.
  reply_ = nullptr;
  reply->deleteLater();
  whole_->stop();

  UpdateResult r;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Rounded up: 1500 ms is shown as "2".
  const std::string seconds = std::to_string((timeoutMs_ + 999) / 1000);
  // Besides our own aborts, only the transfer timeout (nothing received for that long) cancels a reply.
  const bool silent = reply->error() == QNetworkReply::OperationCanceledError && abortDetail_.empty();
  // Timeouts are tested before this object's own aborts. A timeout with no HTTP status means
  // nothing arrived (NoAnswer); with a status, the headers came but not the body (Failed).
  if ((timedOut_ || silent) && status == 0) {
    r.Outcome = UpdateOutcome::NoAnswer;
    r.Detail = "The update server did not answer within " + seconds + " s.";
  } else if (timedOut_ || silent) {
    r.Outcome = UpdateOutcome::Failed;
    r.Detail = "The update server did not send its whole answer within " + seconds + " s.";
  } else if (!abortDetail_.empty()) {
    r.Outcome = UpdateOutcome::Failed;
    r.Detail = abortDetail_;
  } else if (reply->error() != QNetworkReply::NoError && status == 0) {
    // Nothing came back from a server: no connection (refused, unknown host, timed out, ...).
    r.Outcome = reply->error() == QNetworkReply::ProtocolUnknownError ? UpdateOutcome::Failed
                                                                     : UpdateOutcome::NoConnection;
    r.Detail = reply->errorString().toStdString();
  } else if (status != 200) {
    r.Outcome = UpdateOutcome::Failed;
    r.Detail = "The update server answered with HTTP status " + std::to_string(status) + ".";
  } else {
    // One byte past the cap is read so an over-long body is detected; the parse still runs, but
    // the size test below wins.
    const QByteArray body = reply->read(kMaxAnswerBytes + 1);
    const UpdateAnswer answer = ParseUpdateAnswer(body.toStdString());
    bool ok = false;
    const int cmp = answer.Valid ? CompareVersions(answer.Version, running_, &ok) : 0;
    if (body.size() > kMaxAnswerBytes) {
      r.Outcome = UpdateOutcome::Failed;
      r.Detail = "The answer of the update server is too long.";
    } else if (!answer.Valid || !ok) {
      r.Outcome = UpdateOutcome::Failed;
      r.Detail = "The answer of the update server names no version.";
    } else if (cmp > 0) {
      r.Outcome = UpdateOutcome::NewVersion;
      r.Version = answer.Version;
      r.Page = answer.Page.empty() ? defaultPage_ : answer.Page;
      // The package is offered only with all three of address, positive size and hash; otherwise
      // the result carries only the page.
      if (!answer.Package.empty() && answer.Size > 0 && !answer.Sha256.empty()) {
        r.Package = answer.Package;
        r.Size = answer.Size;
        r.Sha256 = answer.Sha256;
      }
    } else {
      // A server version equal to or older than the running one counts as up to date.
      r.Outcome = UpdateOutcome::UpToDate;
      r.Version = answer.Version;
    }
  }
  emit Finished(r);
}

void ShowUpdateResult(const UpdateResult& result, bool interactive, bool autoDownload, platform::UiServices& ui,
                      const UpdateActions& actions) {
  using platform::MessageButtons;
  using platform::MessageIcon;
  const auto& setStatus = actions.SetStatus;
  // A result counts as installable here only when an install action is also given. Without
  // interaction no box appears, and a new version is acted on only with autoDownload.
  const bool installable = result.Installable() && actions.DoUpdate;
  switch (result.Outcome) {
    case UpdateOutcome::NewVersion: {
      setStatus(UpdateTexts::kAvailable);
      const bool wanted =
          interactive ? ui.ShowMessage(
                            "A new version of Larkspur Workbook is available, would you like to perform the update now?",
                            "New version available", MessageButtons::YesNo,
                            MessageIcon::Question) == platform::MessageResult::Yes
                      : autoDownload;
      if (!wanted) break;
      if (installable) {
        setStatus(UpdateTexts::kStarted);
        actions.DoUpdate(result);
        break;
      }
      // An installable result without an install action gets the caller's CannotInstall text;
      // otherwise the server offered no complete package.
      const std::string why = result.Installable()
                                  ? actions.CannotInstall
                                  : "The update server offers version " + result.Version + " only as a download.";
      if (actions.Log)
        actions.Log("Version " + result.Version + " is available but is not installed: " + why +
                    "  Download page: " + result.Page);
      // Without interaction the new version is only logged, when a logger is given, and the page
      // is not opened.
      if (!interactive) break;
      ui.ShowMessage(why + "\n\nLarkspur Workbook " + result.Version + " can be downloaded from\n" + result.Page +
                         "\n\nThe page is now opened in your web browser, if one is set up.",
                     "Download the new version", MessageButtons::Ok, MessageIcon::Information);
      actions.OpenUrl(result.Page);
      break;
    }
    case UpdateOutcome::UpToDate:
      if (interactive)
        ui.ShowMessage("Your version of Larkspur Workbook is up-to-date.  No updates are available.",
                       "No updates available", MessageButtons::Ok, MessageIcon::None);
      // Set after the box, unlike the other outcomes, whose status comes before it.
      setStatus(UpdateTexts::kUpToDate);
      break;
    case UpdateOutcome::NoConnection:
      setStatus(UpdateTexts::kNoConnection);
      if (interactive)
        ui.ShowMessage("The update server could not be reached.  Please check your internet connection.\n\n" +
                           result.Detail,
                       "No internet connection detected.", MessageButtons::Ok, MessageIcon::Error);
      break;
    case UpdateOutcome::NoAnswer:
      setStatus(UpdateTexts::kNoAnswer);
      if (interactive)
        ui.ShowMessage(result.Detail + "  Please try again later.", "Update check failed.", MessageButtons::Ok,
                       MessageIcon::Error);
      break;
    case UpdateOutcome::Failed:
      setStatus(UpdateTexts::kFailed);
      if (interactive)
        ui.ShowMessage("The update server's answer could not be used.\n\n" + result.Detail, "Update check failed.",
                       MessageButtons::Ok, MessageIcon::Error);
      break;
  }
}

}  // namespace lwb
