// A small HTTP server on 127.0.0.1 for the program-update tests: it serves several paths, each with
// its own status, body and misbehaviour (a Content-Length other than the body's, none at all, a body
// sent slowly in pieces, a redirect, no answer at all), and records the paths asked for.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lwb::testing {

class UpdateServer {
 public:
  struct Resource {
    int status = 200;
    QByteArray body;
    qint64 declaredLength = -1;  // -1: the body's size; -2: no Content-Length (the end closes it)
    int chunk = 0;               // > 0: the body goes out in pieces of this many bytes, the first at once ...
    int intervalMs = 0;          // ... then one every this many milliseconds
    QByteArray location;         // a redirect's target
    bool silent = false;         // the request is taken and never answered
  };

  UpdateServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) Serve(s);
    });
  }
  Resource& operator[](const std::string& path) { return resources_[path]; }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
  quint16 Port() const { return server_.serverPort(); }
  const std::vector<std::string>& Asked() const { return asked_; }
  bool WasAsked(const std::string& path) const {
    for (const std::string& p : asked_)
      if (p == path) return true;
    return false;
  }

 private:
  void Serve(QTcpSocket* s) {
    auto* request = new QByteArray;
    QObject::connect(s, &QObject::destroyed, [request] { delete request; });
    QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
    QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
      *request += s->readAll();
      if (!request->contains("\r\n\r\n")) return;
      const QList<QByteArray> first = request->left(request->indexOf("\r\n")).split(' ');
      const std::string path = first.size() > 1 ? first[1].toStdString() : "";
      request->clear();
      asked_.push_back(path);
      const auto it = resources_.find(path);
      const Resource r = it == resources_.end() ? Resource{404, "not here", -1, 0, 0, {}} : it->second;
      if (r.silent) return;
      QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nConnection: close\r\n";
      if (!r.location.isEmpty()) head += "Location: " + r.location + "\r\n";
      if (r.declaredLength != -2)
        head += "Content-Length: " + QByteArray::number(r.declaredLength == -1 ? r.body.size() : r.declaredLength) +
                "\r\n";
      s->write(head + "\r\n");
      if (r.chunk <= 0) {
        s->write(r.body);
        s->disconnectFromHost();
        return;
      }
      auto* timer = new QTimer(s);
      auto sent = std::make_shared<qint64>(0);
      auto next = [s, timer, sent, r] {
        s->write(r.body.mid(*sent, r.chunk));
        *sent += r.chunk;
        if (*sent >= r.body.size()) {
          timer->stop();
          s->disconnectFromHost();
        }
      };
      QObject::connect(timer, &QTimer::timeout, s, next);
      timer->start(r.intervalMs);
      next();
    });
  }

  QTcpServer server_;
  std::map<std::string, Resource> resources_;
  std::vector<std::string> asked_;
};

}  // namespace lwb::testing
