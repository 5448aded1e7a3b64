// A tiny HTTP/1.1 server on 127.0.0.1 that answers each path with a
// scripted reply: a status, a body sent whole, in timed chunks, or cut off
// after some bytes with the connection kept open (a stall). It records each
// request's path and User-Agent. For the update tests and benchmark only:
// one request per connection, GET only, no keep-alive.
//
//   ScriptedHttpServer server;
//   server.serve("/releases.json", {.body = feed});
//   server.serve("/Kiv.zip", {.body = archive, .chunk = 1024, .chunk_delay_ms = 5});
//   service.check(...);  // against server.url("/releases.json")
//   QTRY_COMPARE(server.requests_for("/Kiv.zip"), 1);
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

class ScriptedHttpServer : public QObject {
 public:
  struct Reply {
    int status = 200;
    QByteArray body;
    qsizetype chunk = 0;      // bytes per write; 0: as the socket takes them
    int chunk_delay_ms = 0;   // pause before each chunk
    qsizetype stall_after = -1;  // stop sending after this many body bytes
  };
  struct Request {
    QString path;
    QByteArray user_agent;
  };

  ScriptedHttpServer() {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server.nextPendingConnection()) accept(socket);
    });
  }

  QUrl url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
  }
  void serve(const QString& path, Reply reply) { replies.insert(path, std::move(reply)); }
  int requests_for(const QString& path) const {
    return int(std::count_if(requests.begin(), requests.end(), [&](const Request& r) { return r.path == path; }));
  }

  QList<Request> requests;

 private:
  // While this much is still queued on a socket, no more is written.
  static constexpr qint64 kHighWater = 256 * 1024;

  struct Connection {
    QByteArray head;
    Reply reply;
    qsizetype sent = 0;
    bool answering = false;
    bool closing = false;
  };

  void accept(QTcpSocket* socket) {
    auto* state = new Connection;
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QObject::destroyed, socket, [state] { delete state; });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, state] {
      state->head += socket->readAll();
      if (state->answering || !state->head.contains("\r\n\r\n")) return;
      state->answering = true;
      answer(socket, state);
    });
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, state] {
      if (state->answering && state->reply.chunk_delay_ms == 0) send_more(socket, state);
    });
  }

  void answer(QTcpSocket* socket, Connection* state) {
    const QList<QByteArray> lines = state->head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    Request request{QString::fromLatin1(first.value(1)), {}};
    for (const QByteArray& line : lines) {
      if (line.toLower().startsWith("user-agent:")) request.user_agent = line.mid(11).trimmed();
    }
    requests.append(request);
    const auto found = replies.constFind(request.path);
    state->reply = found != replies.constEnd() ? *found : Reply{404, "not here"};
    socket->write("HTTP/1.1 " + QByteArray::number(state->reply.status) + " Scripted\r\nContent-Length: " +
                  QByteArray::number(state->reply.body.size()) + "\r\nConnection: close\r\n\r\n");
    send_more(socket, state);
  }

  void send_more(QTcpSocket* socket, Connection* state) {
    const Reply& reply = state->reply;
    const qsizetype end = reply.stall_after >= 0 ? std::min(reply.stall_after, reply.body.size()) : reply.body.size();
    if (state->sent >= end) {
      // Closes once the queued bytes are out; a stall keeps it open.
      if (end == reply.body.size() && !state->closing) {
        state->closing = true;
        socket->disconnectFromHost();
      }
      return;
    }
    if (reply.chunk_delay_ms > 0) {
      QTimer::singleShot(reply.chunk_delay_ms, socket, [this, socket, state] {
        write_piece(socket, state);
        send_more(socket, state);
      });
      return;
    }
    while (state->sent < end && socket->bytesToWrite() < kHighWater) write_piece(socket, state);
  }

  void write_piece(QTcpSocket* socket, Connection* state) {
    const Reply& reply = state->reply;
    const qsizetype end = reply.stall_after >= 0 ? std::min(reply.stall_after, reply.body.size()) : reply.body.size();
    const qsizetype size = std::min(reply.chunk > 0 ? reply.chunk : qsizetype(64 * 1024), end - state->sent);
    if (size <= 0) return;
    socket->write(reply.body.constData() + state->sent, size);
    state->sent += size;
  }

  QTcpServer server;
  QHash<QString, Reply> replies;
};
