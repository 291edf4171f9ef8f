// A small HTTP server on 127.0.0.1 (a free port) for the update-check tests: it answers every request
// with one fixed response, or never.
#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <string>

namespace lwb::testing {

// Answers every request with one fixed HTTP response, or never when `silent`.
class LocalHttpServer {
 public:
  LocalHttpServer() { server_.listen(QHostAddress::LocalHost, 0); }
  void Answer(int status, const QByteArray& body) {
    response_ = "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: text/plain\r\nContent-Length: " +
                QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      QTcpSocket* s = server_.nextPendingConnection();
      QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
        request_ += s->readAll();
        if (!request_.contains("\r\n\r\n") || silent_) return;
        s->write(response_);
        s->disconnectFromHost();
      });
    });
  }
  void Silent() {
    silent_ = true;
    Answer(200, "");
  }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
  QUrl Url() const { return QUrl(QString("http://127.0.0.1:%1/update/LarkspurWorkbook_update.INF").arg(server_.serverPort())); }
  const QByteArray& Request() const { return request_; }

 private:
  QTcpServer server_;
  QByteArray response_;
  QByteArray request_;
  bool silent_ = false;
};

}  // namespace lwb::testing
