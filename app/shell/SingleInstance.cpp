#include "app/shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QtEndian>

#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv_app {
namespace {

constexpr QDataStream::Version kWireVersion = QDataStream::Qt_6_0;
// The element count, and the least every string of the list takes: its length.
constexpr qsizetype kCountBytes = 4;
constexpr qsizetype kLeastStringBytes = 4;

std::optional<uid_t> peer_user(qintptr descriptor) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                   &length) != 0)
    return std::nullopt;
  return credentials.uid;
}

// Whether `path` is a socket made by this user (not a link to one).
bool own_socket(const QString& path) {
  struct stat status {};
  return ::lstat(QFile::encodeName(path).constData(), &status) == 0 &&
         S_ISSOCK(status.st_mode) && status.st_uid == ::geteuid();
}

// What a connection has delivered so far; `done` once it was answered.
struct Inbox {
  QByteArray bytes;
  bool done = false;
};

}  // namespace

QString single_instance_name_for(const QString& user) {
  return QStringLiteral("Kiv-instance-%1").arg(QString::fromLatin1(user.toUtf8().toHex()));
}

QString single_instance_name() {
  for (const char* variable : {"USERNAME", "USER"}) {
    const QString user = qEnvironmentVariable(variable);
    if (!user.isEmpty()) return single_instance_name_for(user);
  }
  return single_instance_name_for(QStringLiteral("default"));
}

QString private_runtime_folder() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  struct stat status {};
  if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &status) != 0 ||
      !S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & 077) != 0) {
    qWarning("single instance: the runtime folder \"%s\" is not private to this user",
             qUtf8Printable(folder));
    return {};
  }
  return folder;
}

QByteArray encode_instance_message(const QList<QString>& paths) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(kWireVersion);
  out << paths;
  return bytes;
}

DecodedInstanceMessage decode_instance_message(const QByteArray& bytes) {
  if (bytes.size() > kMaxInstanceMessageBytes) return {InstanceMessage::Invalid, {}};
  if (bytes.size() < kCountBytes) return {};
  // QDataStream reserves room for the announced count before it reads a
  // single element, so the count is held against the limit and the bytes
  // present first.
  const quint32 count = qFromBigEndian<quint32>(bytes.constData());
  if (count > (kMaxInstanceMessageBytes - kCountBytes) / kLeastStringBytes)
    return {InstanceMessage::Invalid, {}};
  if (count > (bytes.size() - kCountBytes) / kLeastStringBytes) return {};
  QDataStream in(bytes);
  in.setVersion(kWireVersion);
  DecodedInstanceMessage decoded;
  in >> decoded.paths;
  switch (in.status()) {
    case QDataStream::Ok:
      decoded.state = InstanceMessage::Complete;
      return decoded;
    case QDataStream::ReadPastEnd:
      return {};
    default:
      return {InstanceMessage::Invalid, {}};
  }
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), server_name([&name] {
        const QString folder = private_runtime_folder();
        return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
      }()) {}

bool SingleInstance::sendToRunning(const QList<QString>& paths) {
  if (server_name.isEmpty() || !own_socket(server_name)) return false;
  const QByteArray message = encode_instance_message(paths);
  if (message.size() > kMaxInstanceMessageBytes) {
    qWarning("single instance: %lld paths are too many to hand over", qlonglong(paths.size()));
    return false;
  }
  QLocalSocket socket;
  socket.connectToServer(server_name, QIODevice::ReadWrite);
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  if (socket.write(message) != message.size()) return false;
  socket.flush();
  QElapsedTimer elapsed;
  elapsed.start();
  while (socket.bytesToWrite() > 0 && elapsed.elapsed() <= kDrainLimitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, kDrainSliceMs);
    socket.flush();
  }
  const bool sent = socket.bytesToWrite() == 0;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState)
    socket.waitForDisconnected(kDisconnectTimeoutMs);
  return sent;
}

bool SingleInstance::listen_owner_only() {
  // A plain listen binds the name itself, so a live instance makes it fail
  // with AddressInUseError. (With QLocalServer's access options Qt binds a
  // temporary name and renames it over the real one, which would take the
  // name from a running instance.) The private folder already keeps other
  // users out; the socket's own mode says the same.
  if (!server->listen(server_name)) return false;
  if (::chmod(QFile::encodeName(server_name).constData(), S_IRUSR | S_IWUSR) != 0)
    qWarning("single instance: could not restrict \"%s\"", qUtf8Printable(server_name));
  return true;
}

bool SingleInstance::startPrimary() {
  if (server_name.isEmpty()) return false;
  if (!server) {
    server = new QLocalServer(this);
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::on_new_connection);
  }
  if (listen_owner_only()) return true;
  if (server->serverError() != QAbstractSocket::AddressInUseError) return false;
  QLocalSocket probe;
  probe.connectToServer(server_name);
  const bool alive = probe.waitForConnected(kConnectTimeoutMs);
  probe.abort();
  if (alive) return false;
  QLocalServer::removeServer(server_name);
  return listen_owner_only();
}

void SingleInstance::stop() {
  if (server) server->close();
}

void SingleInstance::on_new_connection() {
  while (QLocalSocket* socket = server->nextPendingConnection()) accept(socket);
}

void SingleInstance::accept(QLocalSocket* socket) {
  const std::optional<uid_t> peer = peer_user(socket->socketDescriptor());
  if (!peer || *peer != ::geteuid()) {
    qWarning("single instance: refused a connection from user id %lld",
             peer ? qlonglong(*peer) : -1LL);
    socket->abort();
    socket->deleteLater();
    return;
  }
  // Qt stops reading from the peer once this much is buffered, so a peer
  // that keeps writing costs no more than one message.
  socket->setReadBufferSize(kMaxInstanceMessageBytes + 1);
  auto inbox = std::make_shared<Inbox>();
  const auto read = [this, socket, inbox] {
    if (inbox->done) return;
    inbox->bytes += socket->readAll();
    DecodedInstanceMessage decoded = decode_instance_message(inbox->bytes);
    if (decoded.state == InstanceMessage::Incomplete) return;
    inbox->done = true;
    inbox->bytes.clear();
    if (decoded.state == InstanceMessage::Invalid) {
      socket->abort();
      return;
    }
    socket->disconnectFromServer();
    emit pathsReceived(decoded.paths);
  };
  connect(socket, &QLocalSocket::readyRead, this, read);
  connect(socket, &QLocalSocket::disconnected, this, [read, socket] {
    read();
    socket->deleteLater();
  });
  if (socket->bytesAvailable() > 0) read();
}

}  // namespace kiv_app
