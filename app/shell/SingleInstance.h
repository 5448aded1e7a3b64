// One running instance per user. A second start hands its command-line
// paths to the first through a local socket and ends; the first reports them
// with pathsReceived.
//
//   SingleInstance instance(single_instance_name());
//   if (instance.sendToRunning(paths)) return 0;  // the running one has them
//   instance.startPrimary();                      // else listen, result unused
//   connect(&instance, &SingleInstance::pathsReceived, ...);
//
// The socket lies in the user's private runtime folder (owned by the user,
// mode 0700), so no other account can take the name first or reach it. The
// server also refuses peers of another user id and messages it cannot hold.
//
// Wire format, one message per connection, client to server, no reply: the
// QDataStream (Qt_6_0) serialisation of a QStringList of absolute paths:
// a big-endian u32 count, then per string a big-endian u32 byte length
// (0xFFFFFFFF for a null string) and its UTF-16 code units, big-endian.
//
// GUI thread only.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

class QLocalServer;
class QLocalSocket;

namespace kiv_app {

// The socket name for `user`: "Kiv-instance-" followed by the lower-case
// hexadecimal form of the user name's UTF-8 bytes. Pure.
QString single_instance_name_for(const QString& user);
// The socket name of this process's user: USERNAME, else USER, else "default".
QString single_instance_name();

// The per-user runtime folder the socket is made in, when it is a real
// folder owned by this user and closed to everyone else (mode 0700); empty
// otherwise, after a warning.
QString private_runtime_folder();

// The longest message either side handles; a list of paths that does not fit
// is neither sent nor read.
inline constexpr qsizetype kMaxInstanceMessageBytes = 1024 * 1024;

// The message for `paths`, as sendToRunning writes it.
QByteArray encode_instance_message(const QList<QString>& paths);

// What the bytes received so far make of a message.
enum class InstanceMessage : std::uint8_t {
  Incomplete,  // a prefix of a valid message: wait for more
  Complete,    // `paths` holds the list
  Invalid,     // can never become a message: larger than the limit, a count
               // the limit cannot hold, or corrupt data
};
struct DecodedInstanceMessage {
  InstanceMessage state = InstanceMessage::Incomplete;
  QStringList paths;
};
// Reads a message without trusting its counts: the element count is checked
// against the bytes present before anything is reserved for it.
DecodedInstanceMessage decode_instance_message(const QByteArray& bytes);

class SingleInstance : public QObject {
  Q_OBJECT

 public:
  // Waits of the client side, in milliseconds.
  static constexpr int kConnectTimeoutMs = 300;
  static constexpr int kDrainLimitMs = 999;
  static constexpr int kDrainSliceMs = 20;
  static constexpr int kDisconnectTimeoutMs = 1000;

  // Places the socket `name` in private_runtime_folder(). No socket activity.
  explicit SingleInstance(QString name, QObject* parent = nullptr);

  // The socket's full path; empty when there is no private runtime folder.
  QString socket_path() const { return server_name; }

  // Sends `paths` (possibly none) to a running instance of this user and
  // returns whether all bytes left this process. False at once when no
  // socket of this user is there, within kConnectTimeoutMs when nobody
  // answers, and after about one second when the bytes cannot be written.
  // Blocks (spinning the event loop while draining) for at most about 2.3 s.
  bool sendToRunning(const QList<QString>& paths);

  // Listens as the primary instance; false when another instance answers on
  // the socket or listening fails. A socket left by a crashed run is removed
  // and the name taken over.
  bool startPrimary();

  // Closes the server, so that a new process can become primary.
  void stop();

 signals:
  // One complete message of an accepted peer.
  void pathsReceived(const QList<QString>& paths);

 private:
  void on_new_connection();
  void accept(QLocalSocket* socket);
  bool listen_owner_only();

  const QString server_name;
  QLocalServer* server = nullptr;
};

}  // namespace kiv_app
