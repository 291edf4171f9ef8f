#include "ui/UpdateCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <sstream>
#include <vector>

#include "platform/Registry.h"
#include "platform/UiServices.h"
#include "study/KmxHelperFunctions.h"

namespace lwb {

namespace {

std::string WithoutTrailingSlash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

bool IsWebAddress(const std::string& text) {
  const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
  return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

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
  return a;
}

WebAddresses WebAddresses::Read(const std::string& registryRoot, bool beta) {
  const WebAddresses d = Defaults(beta);
  WebAddresses a;
  a.UpdateServer = WithoutTrailingSlash(ReadTextSetting(registryRoot, "UpdateServer", d.UpdateServer));
  a.Website = ReadTextSetting(registryRoot, "Website", d.Website);
  a.Manual = ReadTextSetting(registryRoot, "ManualAddress", WithoutTrailingSlash(a.Website) + "/manual");
  a.MakerWebsite = ReadTextSetting(registryRoot, "MakerWebsite", d.MakerWebsite);
  return a;
}

std::string WebAddresses::UpdateFileUrl(bool beta) const {
  return WithoutTrailingSlash(UpdateServer) + "/update/" +
         (beta ? "LarkspurWorkbookBeta_update.INF" : "LarkspurWorkbook_update.INF");
}

std::string UpdateAgent(bool beta) {
  return beta ? "Larkspur Workbook Beta Updater" : "Larkspur Workbook Updater";
}

bool HaveNetworkConnection() {
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    const auto flags = i.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack))
      continue;
    if (!i.addressEntries().isEmpty()) return true;
  }
  return false;
}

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

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {
  qRegisterMetaType<lwb::UpdateResult>();
}

UpdateCheck::~UpdateCheck() {
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
}

bool UpdateCheck::Start(const QUrl& url, const QString& agent, const std::string& runningVersion,
                        const std::string& defaultPage) {
  if (reply_) return false;
  running_ = runningVersion;
  defaultPage_ = defaultPage;
  abortDetail_.clear();
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, agent);
  request.setTransferTimeout(timeoutMs_);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  reply_ = manager_->get(request);
  connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
    if (received > kMaxAnswerBytes) Abort("The answer of the update server is too long.");
  });
  connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::OnFinished);
  return true;
}

void UpdateCheck::Abort(const std::string& detail) {
  if (!reply_ || !abortDetail_.empty()) return;
  abortDetail_ = detail;
  reply_->abort();
}

void UpdateCheck::OnFinished() {
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  reply->deleteLater();

  UpdateResult r;
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (!abortDetail_.empty()) {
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
    } else {
      r.Outcome = UpdateOutcome::UpToDate;
      r.Version = answer.Version;
    }
  }
  emit Finished(r);
}

void ShowUpdateResult(const UpdateResult& result, bool interactive, platform::UiServices& ui,
                      const std::function<void(const std::string&)>& setStatus,
                      const std::function<void(const std::string&)>& openUrl) {
  using platform::MessageButtons;
  using platform::MessageIcon;
  switch (result.Outcome) {
    case UpdateOutcome::NewVersion:
      setStatus(UpdateTexts::kAvailable);
      if (interactive &&
          ui.ShowMessage("A new version of Larkspur Workbook is available, would you like to perform the update now?",
                         "New version available", MessageButtons::YesNo,
                         MessageIcon::Question) == platform::MessageResult::Yes)
        openUrl(result.Page);
      break;
    case UpdateOutcome::UpToDate:
      if (interactive)
        ui.ShowMessage("Your version of Larkspur Workbook is up-to-date.  No updates are available.",
                       "No updates available", MessageButtons::Ok, MessageIcon::None);
      setStatus(UpdateTexts::kUpToDate);
      break;
    case UpdateOutcome::NoConnection:
      setStatus(UpdateTexts::kNoConnection);
      if (interactive)
        ui.ShowMessage("The update server could not be reached.  Please check your internet connection.\n\n" +
                           result.Detail,
                       "No internet connection detected.", MessageButtons::Ok, MessageIcon::Error);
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
