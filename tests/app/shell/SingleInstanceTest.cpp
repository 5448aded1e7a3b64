/*
 * Tests how a second start of the program hands its paths to the one already running over a local
 * socket. The cases go from the socket name and the byte format of a message, through two
 * instances in this process, to separate helper processes. Receiving needs a running event loop,
 * so results are awaited with QTRY macros. The cases about other users change ownership or user
 * ids and are skipped unless run as root.
 */
#include "AppTest.h"

#include "app/shell/SingleInstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtEndian>

#include <csignal>
#include <cstring>

#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using kiv_app::DecodedInstanceMessage;
using kiv_app::InstanceMessage;
using kiv_app::SingleInstance;

namespace {

// The account the other-user cases act as.
constexpr uid_t kNobody = 65534;

// The paths carried by the signal numbered `index`, counted from 0; callers wait for the signal
// count first.
QList<QString> paths_of(const QSignalSpy& spy, int index) {
  return spy.at(index).at(0).value<QList<QString>>();
}

// The braces zero the whole structure, so the path copied in without its terminator still ends in
// a NUL.
sockaddr_un address_of(const QString& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray encoded = QFile::encodeName(path);
  std::memcpy(address.sun_path, encoded.constData(), encoded.size());
  return address;
}

// Leaves a socket file with nobody listening, as a killed process does.
bool leave_stale_socket(const QString& path) {
  const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const sockaddr_un address = address_of(path);
  // bind() creates the socket file and close() does not remove it. As listen() was not called, a
  // later connect() finds the file but is refused at once.
  const bool bound =
      ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(descriptor);
  return bound;
}

// Builds the counts and lengths of hand-made messages: 3 becomes 00 00 00 03.
QByteArray big_endian(quint32 value) {
  QByteArray bytes(4, '\0');
  qToBigEndian(value, bytes.data());
  return bytes;
}

// Standard output of a helper process, gathered as it comes.
class HelperOutput {
 public:
  explicit HelperOutput(QProcess& process) : process_(process) {}
  // Returns all complete lines so far, not just the new ones, so it can be polled. The piece after
  // the last newline is dropped: "listening\nab" gives one line, and "ab" stays in text_ until its
  // newline comes.
  QStringList lines() {
    text_ += QString::fromUtf8(process_.readAllStandardOutput());
    QStringList lines = text_.split(QLatin1Char('\n'));
    lines.removeLast();
    return lines;
  }

 private:
  QProcess& process_;
  QString text_;
};

}  // namespace

// Cases that create an instance use a socket name of their own, so a socket left by one case
// cannot answer another.
class SingleInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  void serverNameIsTheHexOfTheUserName_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("name");
    QTest::newRow("alice") << "alice" << "Kiv-instance-616c696365";
    QTest::newRow("bob") << "bob" << "Kiv-instance-626f62";
    // The letter ü takes two bytes in UTF-8, c3 bc, after 6a for j.
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("jü") << "Kiv-instance-6ac3bc";
  }
  void serverNameIsTheHexOfTheUserName() {
    QFETCH(QString, user);
    QFETCH(QString, name);
    QCOMPARE(kiv_app::single_instance_name_for(user), name);
  }

  void userNameComesFromUsernameThenUserThenDefault() {
    const QByteArray username = qgetenv("USERNAME"), user = qgetenv("USER");
    qputenv("USERNAME", "alice");
    qputenv("USER", "bob");
    QCOMPARE(kiv_app::single_instance_name(), kiv_app::single_instance_name_for("alice"));
    qunsetenv("USERNAME");
    QCOMPARE(kiv_app::single_instance_name(), kiv_app::single_instance_name_for("bob"));
    qunsetenv("USER");
    QCOMPARE(kiv_app::single_instance_name(), kiv_app::single_instance_name_for("default"));
    // A variable that was not set reads as a null array and is left unset.
    if (!username.isNull()) qputenv("USERNAME", username);
    if (!user.isNull()) qputenv("USER", user);
  }

  void messageIsTheQt6StreamOfTheList() {
    QCOMPARE(kiv_app::encode_instance_message({}), QByteArray(4, '\0'));
    // One path: count 00000001, then the length in bytes 00000004, then "/a" as big-endian UTF-16,
    // 002f 0061. An empty list is its zero count alone.
    QCOMPARE(kiv_app::encode_instance_message({"/a"}).toHex(),
             QByteArray("0000000100000004002f0061"));
  }

  void everyPrefixOfAMessageIsIncomplete() {
    // The null and the empty string are both here because the stream tells them apart: a null one
    // has the length ffffffff, an empty one 0.
    const QList<QString> paths{"/work/one.txt", QString(), "", QString::fromUtf8("/wörk/два")};
    const QByteArray message = kiv_app::encode_instance_message(paths);
    // Starts at no bytes at all and stops one short of the whole, so a message cut at any point
    // must read as unfinished, not as complete or bad.
    for (qsizetype length = 0; length < message.size(); ++length)
      QVERIFY2(kiv_app::decode_instance_message(message.left(length)).state ==
                   InstanceMessage::Incomplete,
               qPrintable(QStringLiteral("prefix of %1 bytes").arg(length)));
    const DecodedInstanceMessage decoded = kiv_app::decode_instance_message(message);
    QVERIFY(decoded.state == InstanceMessage::Complete);
    QCOMPARE(decoded.paths, paths);
    // Needs its own check, since comparing the lists treats a null and an empty string as equal.
    QVERIFY(decoded.paths[1].isNull());
  }

  void emptyAndTwoPathMessagesArriveWhole() {
    SingleInstance primary(QStringLiteral("whole"));
    QVERIFY(primary.startPrimary());
    QSignalSpy received(&primary, &SingleInstance::pathsReceived);
    SingleInstance second(QStringLiteral("whole"));
    QVERIFY(second.sendToRunning({}));
    // Both instances live in this thread; QTRY_COMPARE runs the event loop that lets the primary
    // read the message.
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(paths_of(received, 0), QList<QString>{});
    QVERIFY(second.sendToRunning({"/work/b.txt", "/work/a.txt"}));
    QTRY_COMPARE(received.count(), 2);
    // The paths are deliberately out of alphabetical order, to show that their order is kept.
    QCOMPARE(paths_of(received, 1), (QList<QString>{"/work/b.txt", "/work/a.txt"}));
  }

  void badMessagesGiveNoSignal_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("truncated")
        << kiv_app::encode_instance_message({"/work/a.txt"}).chopped(1);
    // Characters take two bytes each, so half the limit in characters fills it, and the count and
    // the length in front push the message over.
    QTest::newRow("over the limit") << kiv_app::encode_instance_message(
        {QString(kiv_app::kMaxInstanceMessageBytes / 2, QLatin1Char('x'))});
    // The count promises 4,000,000,000 strings, but the 12 zero bytes hold just three empty ones,
    // so the count must not be taken at its word.
    QTest::newRow("four billion paths") << big_endian(4'000'000'000u) + QByteArray(12, '\0');
    // A string of 3 bytes cannot be made of whole two-byte characters.
    QTest::newRow("odd string length") << big_endian(1) + big_endian(3) + QByteArray(3, 'a');
  }
  void badMessagesGiveNoSignal() {
    QFETCH(QByteArray, bytes);
    SingleInstance primary(QStringLiteral("bad"));
    QVERIFY(primary.startPrimary());
    QSignalSpy received(&primary, &SingleInstance::pathsReceived);

    // A plain socket is used because sendToRunning() encodes its message itself and could not send
    // these bytes.
    QLocalSocket peer;
    peer.connectToServer(primary.socket_path());
    QVERIFY(peer.waitForConnected(1000));
    peer.write(bytes);
    // The primary may hang up before it has taken everything, so a closed connection ends the wait
    // too.
    QTRY_VERIFY(peer.bytesToWrite() == 0 || peer.state() == QLocalSocket::UnconnectedState);
    peer.disconnectFromServer();

    // A good message afterwards is the only one reported.
    QVERIFY(SingleInstance(QStringLiteral("bad")).sendToRunning({"/work/after"}));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(paths_of(received, 0), QList<QString>{"/work/after"});
  }

  void aLiveInstanceKeepsItsName() {
    SingleInstance first(QStringLiteral("live"));
    QVERIFY(first.startPrimary());
    QSignalSpy received(&first, &SingleInstance::pathsReceived);
    SingleInstance second(QStringLiteral("live"));
    // The failed start must also leave the first instance's socket in place, which the message
    // sent next proves by arriving there.
    QVERIFY(!second.startPrimary());
    QVERIFY(SingleInstance(QStringLiteral("live")).sendToRunning({"/work/x"}));
    QTRY_COMPARE(received.count(), 1);
  }

  void aStaleSocketFailsFastAndIsTakenOver() {
    SingleInstance instance(QStringLiteral("stale"));
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(!instance.sendToRunning({"/work/x"}));
    QVERIFY(leave_stale_socket(instance.socket_path()));
    QVERIFY(!instance.sendToRunning({"/work/x"}));
    // The time covers two failed sends, one with no socket file and one with a stale file. Both
    // together must stay below a single connect timeout, so neither may wait it out.
    QVERIFY2(elapsed.elapsed() < SingleInstance::kConnectTimeoutMs,
             qPrintable(QStringLiteral("%1 ms").arg(elapsed.elapsed())));

    QVERIFY(instance.startPrimary());
    QSignalSpy received(&instance, &SingleInstance::pathsReceived);
    QVERIFY(SingleInstance(QStringLiteral("stale")).sendToRunning({"/work/y"}));
    QTRY_COMPARE(received.count(), 1);
    instance.stop();
    QVERIFY(!QFileInfo::exists(instance.socket_path()));
  }

  void socketLiesInAFolderOnlyItsUserCanEnter() {
    SingleInstance instance(QStringLiteral("private"));
    QVERIFY(instance.startPrimary());
    const QString path = instance.socket_path();
    QCOMPARE(path, kiv_app::private_runtime_folder() + QStringLiteral("/private"));
    struct stat folder {}, socket {};
    QCOMPARE(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder), 0);
    QCOMPARE(folder.st_uid, ::geteuid());
    QCOMPARE(folder.st_mode & 0777, 0700u);
    // lstat() does not follow links, so a symbolic link at this path would not pass as the socket.
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &socket), 0);
    QVERIFY(S_ISSOCK(socket.st_mode));
    QCOMPARE(socket.st_uid, ::geteuid());
    QCOMPARE(socket.st_mode & 0777, 0600u);
  }

  void aPeerOfAnotherUserIsRefused() {
    if (::geteuid() != 0) QSKIP("needs root to connect as another user");
    SingleInstance primary(QStringLiteral("foreign-peer"));
    QVERIFY(primary.startPrimary());
    QSignalSpy received(&primary, &SingleInstance::pathsReceived);
    const sockaddr_un address = address_of(primary.socket_path());
    const QByteArray message = kiv_app::encode_instance_message({"/work/theirs"});
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("single instance: refused a connection "
                                                   "from user id %1").arg(kNobody)));

    // Address and message are prepared before the fork, and the child keeps to system calls and
    // _exit(), so it runs no Qt code or destructors of the test. Its exit code names the step that
    // failed: 10 the change of user, 11 connecting, 12 writing, 13 a byte received where a hang-up
    // was due.
    const pid_t child = ::fork();
    if (child == 0) {
      // The peer credentials carry the effective user id; the file-system
      // id stays root's, so the child can still reach the private folder.
      if (::setresuid(-1, kNobody, -1) != 0) ::_exit(10);
      ::setfsuid(0);
      const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
      if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        ::_exit(11);
      if (::write(descriptor, message.constData(), message.size()) != message.size()) ::_exit(12);
      char byte;
      ::_exit(::read(descriptor, &byte, 1) <= 0 ? 0 : 13);  // the server hung up
    }
    QVERIFY(child > 0);
    int status = 0;
    bool reaped = false;
    // The child waits for the primary to hang up, which takes this process's event loop, so a
    // blocking waitpid() would leave both waiting. Once the child is reaped, `reaped` stops
    // further calls, which would fail and turn the result false when the macro evaluates the
    // expression again.
    QTRY_VERIFY(reaped || (reaped = ::waitpid(child, &status, WNOHANG) == child));
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);

    QVERIFY(SingleInstance(QStringLiteral("foreign-peer")).sendToRunning({"/work/mine"}));
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(paths_of(received, 0), QList<QString>{"/work/mine"});
  }

  void theClientSendsNothingToASocketOfAnotherUser() {
    if (::geteuid() != 0) QSKIP("needs root to give a socket to another user");
    const QString path = SingleInstance(QStringLiteral("foreign-socket")).socket_path();
    QLocalServer theirs;
    QVERIFY(theirs.listen(path));
    QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    // Root may connect whatever the socket's permissions are, so a refusal here has to come from
    // looking at its owner.
    QVERIFY(!SingleInstance(QStringLiteral("foreign-socket")).sendToRunning({"/work/mine"}));
    // Even a connection closed without a message would be waiting here, so the client must have
    // turned away before connecting.
    QVERIFY(!theirs.waitForNewConnection(0));
  }

  void aRuntimeFolderOfAnotherUserIsNotUsed() {
    if (::geteuid() != 0) QSKIP("needs root to give the runtime folder to another user");
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    QCOMPARE(::chown(folder.constData(), kNobody, kNobody), 0);
    const QString path = SingleInstance(QStringLiteral("foreign-folder")).socket_path();
    // Given back before the checks on the path, because a failed check leaves the function and
    // later cases need the folder.
    QCOMPARE(::chown(folder.constData(), 0, 0), 0);
    // Qt falls back to a private folder of its own, or there is no socket.
    QVERIFY2(!path.startsWith(QString::fromLocal8Bit(folder)), qPrintable(path));
    if (!path.isEmpty()) {
      struct stat fallback {};
      QCOMPARE(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &fallback), 0);
      QCOMPARE(fallback.st_uid, ::geteuid());
      QCOMPARE(fallback.st_mode & 0777, 0700u);
    }
  }

  void aSecondProcessHandsItsPathsToTheFirst() {
    const QString name = QStringLiteral("processes");
    const QString helper = QStringLiteral(KIV_SINGLE_INSTANCE_HELPER);
    QProcess first;
    HelperOutput output(first);
    first.start(helper, {name});
    QVERIFY(first.waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(output.lines(), QStringList{"listening"}, 30000);

    for (const QStringList& paths : {QStringList{"/work/one", "/work/two"}, QStringList{}}) {
      QProcess second;
      second.start(helper, QStringList{name} + paths);
      // A helper that found no running instance would become the primary and not exit, so
      // finishing with code 0 shows that the paths were handed over.
      QVERIFY(second.waitForFinished(30000));
      QCOMPARE(second.exitStatus(), QProcess::NormalExit);
      QCOMPARE(second.exitCode(), 0);
    }
    // The start without paths prints a bare newline, which lines() returns as the empty last
    // entry.
    QTRY_COMPARE(output.lines(), (QStringList{"listening", "/work/one|/work/two", ""}));

    // Killed, the first leaves its socket behind; the next start takes it over.
    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(30000));
    QVERIFY(QFileInfo::exists(SingleInstance(name).socket_path()));
    QProcess next;
    HelperOutput next_output(next);
    next.start(helper, {name});
    QVERIFY(next.waitForStarted());
    // "listening" is printed after startPrimary() succeeded, so it shows that the leftover socket
    // neither took the message nor blocked the name.
    QTRY_COMPARE_WITH_TIMEOUT(next_output.lines(), QStringList{"listening"}, 30000);
    next.kill();
    QVERIFY(next.waitForFinished(30000));
  }
};

KIV_APP_TEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
