// The session against a scripted stand-in server, for what clangd never
// does: answers split inside the header, frames sharing one write, early
// notifications that mention "result", ignoring exit, dying.
#include "ClangdClient.h"
#include "DiagnosticsTestSupport.h"
#include "EditorLspServer.h"
#include "lsp/DocumentUri.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <array>

using diagnostics_client::kStopWaitMs;
using diagnostics_test::child_running;
using diagnostics_test::describe;
using diagnostics_test::LoadedClient;
using diagnostics_test::process_alive;
using diagnostics_test::ScopedSession;
using diagnostics_test::SinkRecorder;
using diagnostics_test::StderrCapture;

namespace {

// Runs the client session against a server process that follows a script, and checks what passes
// in both directions. A test writes its script, starts the session, and lets the Qt event loop
// turn inside QTRY_COMPARE until the expected state appears. It then compares the diagnostics
// gathered by a recorder, the log of what the server received, or the lines on standard error. The
// script must exist before the session starts, and the strings behind the config belong to the
// StandIn. The answer below carries id 1 because the session's first request is logged as
// "initialize #1".
constexpr char kAnswer[] = R"({"jsonrpc":"2.0","id":1,"result":{"capabilities":{}}})";

// A publishDiagnostics notification for `uri` with ranges on one line each,
// given as {line, start character, end character}.
QByteArray publish(const QString& uri, const QList<std::array<int, 3>>& ranges) {
  QByteArray items;
  for (const auto& [line, start, end] : ranges) {
    // A comma goes before each item but the first, so an empty list gives "diagnostics":[], which
    // is still a valid notification.
    if (!items.isEmpty()) items += ',';
    // One arg(line) fills both %1 markers, because QString::arg replaces every occurrence of the
    // lowest number. {1, 8, 9} therefore becomes start 1:8 and end 1:9.
    items += QStringLiteral(R"({"range":{"start":{"line":%1,"character":%2},"end":{"line":%1,"character":%3}},)"
                            R"("severity":1,"message":"m"})")
                 .arg(line)
                 .arg(start)
                 .arg(end)
                 .toUtf8();
  }
  return R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"uri":")" + uri.toUtf8() +
         R"(","diagnostics":[)" + items + "]}}";
}

// A temporary folder holding the stand-in's script and log.
class StandIn {
 public:
  StandIn() : folder_(dir_.path().toUtf8()) {}

  // Must be written before the session starts.
  void set_script(const QByteArrayList& script) const {
    // The file is closed when `file` goes out of scope, so a server started after this call reads
    // the script complete.
    QFile file(dir_.filePath("script"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script.join('\n') + '\n');
  }

  QString path(const QString& name) const { return dir_.filePath(name); }
  // The config holds bare pointers into folder_, so it must not be used after this StandIn is
  // gone.
  EditorLspConfig config() const { return {KIV_STAND_IN_SERVER, folder_.constData(), folder_.constData()}; }

  // What the stand-in received, one entry per message: the method, with
  // "#id" for requests and "<uri> v<version>" for documents; marks as written.
  QStringList received() const {
    QFile file(dir_.filePath("log"));
    // Before the server has written a log this gives an empty list, which lets QTRY_COMPARE poll
    // from the very start.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList out;
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (line.isEmpty()) continue;
      // A line that is not a JSON object, such as the mark "answering", parses to an empty object
      // and is passed on as plain text.
      const QJsonObject message = QJsonDocument::fromJson(line).object();
      if (message.isEmpty()) {
        out << QString::fromUtf8(line);
        continue;
      }
      // A reply has an id but no method, so one sent by the client would show up here as " #1".
      QString entry = message.value("method").toString();
      if (message.contains("id")) entry += QStringLiteral(" #%1").arg(message.value("id").toInt());
      const QJsonObject document = message.value("params").toObject().value("textDocument").toObject();
      if (document.contains("uri")) entry += ' ' + document.value("uri").toString();
      if (document.contains("version")) entry += QStringLiteral(" v%1").arg(document.value("version").toInt());
      out << entry;
    }
    return out;
  }

 private:
  // Must stay above folder_: members are initialised in declaration order, and folder_ is built
  // from this folder's path.
  QTemporaryDir dir_;
  QByteArray folder_;
};

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class StandInSessionTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The first flush ends after ten bytes, "Content-Le", so the client has to keep a partial header
  // until the rest arrives. The two notifications are then flushed together, so one read may hold
  // both.
  void answerSplitInTheHeaderAndFramesSharingAWrite() {
    LoadedClient client;
    const EditorPluginInfo* info = client.info();
    StandIn stand_in;
    const QByteArray a = stand_in.path("a.cpp").toUtf8();
    const QByteArray b = stand_in.path("b.cpp").toUtf8();
    stand_in.set_script({
        "expect initialize",
        QByteArray("frame ") + kAnswer,
        "flush 10",  // inside "Content-Length"
        "pause 100",
        "flush",
        "expect textDocument/didOpen",
        "expect textDocument/didOpen",
        "frame " + publish(lsp::document_uri(a), {{1, 8, 9}}),
        "frame " + publish(lsp::document_uri(b), {}),
        "flush",
    });
    // Declared before the session and so destroyed after it, since the sink is given this address
    // for as long as the session runs.
    SinkRecorder recorder;
    const EditorLspConfig config = stand_in.config();
    const ScopedSession session(info->lsp_stop, info->lsp_start(&config, &SinkRecorder::sink, &recorder));
    EditorLspServer* server = session.get();
    QVERIFY(server);
    const QByteArray a_text = "int a;\nint b = c;\n";
    info->lsp_did_open(server, a.constData(), "cpp", a_text.constData(), a_text.size());
    info->lsp_did_open(server, b.constData(), "cpp", "x\n", 2);

    QTRY_COMPARE(recorder.reports.size(), std::size_t(2));
    QCOMPARE(recorder.reports[0].path, a);
    QCOMPARE(describe(recorder.reports[0].items), QStringList{"1:8:1:0"});
    QCOMPARE(recorder.reports[1].path, b);
    // An empty diagnostics list still has to reach the sink as a report, not be dropped.
    QVERIFY(recorder.reports[1].items.empty());
  }

  // Both early messages contain the word "result", and the server's own request even reuses id 1,
  // so neither the text nor the id alone marks the answer. The calls made before the answer have
  // to wait and then go out in order.
  void readyOnlyOnTheAnswerThenTheQueueInCallOrder() {
    LoadedClient client;
    const EditorPluginInfo* info = client.info();
    StandIn stand_in;
    // path("") is the temporary folder itself. The "+" signs in the new folder's name are what the
    // two sides spell differently in URIs.
    QVERIFY(QDir(stand_in.path("")).mkdir("c++"));
    const QByteArray a = stand_in.path("c++/a.cpp").toUtf8();
    const QByteArray c = stand_in.path("c++/c.cpp").toUtf8();
    const QString a_uri = lsp::document_uri(a);
    const QString c_uri = lsp::document_uri(c);
    // How clangd writes them back.
    const QString a_reported = QString(a_uri).replace("c++", "c%2B%2B");
    // Lower-case hex here and upper-case above: both escapes have to lead back to the same kind of
    // local path.
    const QString c_reported = QString(c_uri).replace("c++", "c%2b%2b");
    // If document_uri already escaped "+", the replacement would change nothing and the test would
    // no longer cover differing spellings.
    QVERIFY(a_reported != a_uri);
    stand_in.set_script({
        "expect initialize",
        R"(frame {"jsonrpc":"2.0","method":"window/logMessage","params":{"type":3,"message":"result"}})",
        R"(frame {"jsonrpc":"2.0","id":1,"method":"window/workDoneProgress/create","params":{"token":"result"}})",
        "flush",
        "drain 300",  // an "initialized" now would be a mistaken answer
        "mark answering",
        QByteArray("frame ") + kAnswer,
        "flush",
        "expect textDocument/didChange",
        "expect textDocument/didChange",
        "frame " + publish(a_reported, {{0, 8, 9}}),
        "frame " + publish(c_reported, {{1, 8, 9}}),
        "flush",
    });
    SinkRecorder recorder;
    const EditorLspConfig config = stand_in.config();
    ScopedSession session(info->lsp_stop, info->lsp_start(&config, &SinkRecorder::sink, &recorder));
    EditorLspServer* server = session.get();
    QVERIFY(server);
    info->lsp_did_open(server, a.constData(), "cpp", "int a;\n", 7);
    info->lsp_did_change(server, a.constData(), "int a = z;\n", 11);
    info->lsp_did_change(server, c.constData(), "\nint c = w;\n", 12);

    QTRY_COMPARE(recorder.reports.size(), std::size_t(2));
    QCOMPARE(recorder.reports[0].path, a);
    // Column 8 exists only in the changed text "int a = z;", as "int a;" has six characters. The
    // range is thus measured against the latest text, not the opened one.
    QCOMPARE(describe(recorder.reports[0].items), QStringList{"0:8:1:0"});
    // Never opened: reported under the local path of its URI, measured against the text it was sent.
    QCOMPARE(recorder.reports[1].path, c);
    QCOMPARE(describe(recorder.reports[1].items), QStringList{"1:8:1:0"});

    // Once Ready, a change goes out at once.
    info->lsp_did_change(server, a.constData(), "int a;\n", 7);
    // The mark shows that nothing but initialize was sent before the answer. Versions count per
    // document: a.cpp opens at 1, while c.cpp, never opened, starts with change 2.
    const QStringList expected{
        "initialize #1",
        "answering",
        "initialized",
        "textDocument/didOpen " + a_uri + " v1",
        "textDocument/didChange " + a_uri + " v2",
        "textDocument/didChange " + c_uri + " v2",
        "textDocument/didChange " + a_uri + " v3",
    };
    QTRY_COMPARE(stand_in.received(), expected);
    // release() gives up ownership so the guard does not stop the session again. The log is
    // compared without retrying, so the server must have logged "exit" by the time stop returns.
    info->lsp_stop(session.release());
    QCOMPARE(stand_in.received(), expected + QStringList({"shutdown #2", "exit"}));
  }

  void stopEndsTheServer_data() {
    QTest::addColumn<QByteArrayList>("script");
    QTest::addColumn<bool>("wait_until_ready");
    QTest::addColumn<QStringList>("tail");  // what the server receives after initialized
    QTest::addColumn<bool>("killed");
    const QByteArrayList answers{"expect initialize", QByteArray("frame ") + kAnswer, "flush"};
    // The script is the same as in the next row. Here the test never runs the event loop before
    // stopping, so the client has not yet handled the answer.
    QTest::newRow("still starting") << answers << false << QStringList() << true;
    QTest::newRow("obeys exit") << answers << true << QStringList{"shutdown #2", "exit"} << false;
    QTest::newRow("ignores exit") << (answers + QByteArrayList{"ignore-exit"}) << true
                                  << QStringList{"shutdown #2", "exit"} << true;
  }

  void stopEndsTheServer() {
    QFETCH(QByteArrayList, script);
    QFETCH(bool, wait_until_ready);
    QFETCH(QStringList, tail);
    QFETCH(bool, killed);
    LoadedClient client;
    const EditorPluginInfo* info = client.info();
    StandIn stand_in;
    stand_in.set_script(script);
    const EditorLspConfig config = stand_in.config();
    ScopedSession scoped(info->lsp_stop, info->lsp_start(&config, nullptr, nullptr));
    QVERIFY(scoped.get());
    std::optional<diagnostics_test::Child> child;
    if (wait_until_ready) {
      QTRY_COMPARE(stand_in.received(), (QStringList{"initialize #1", "initialized"}));
      child = child_running(KIV_STAND_IN_SERVER);
      QVERIFY(child);
    }
    // A QPointer turns null when its object is destroyed, which lets the test see when the
    // deletion happens.
    QPointer<QObject> session(static_cast<QObject*>(scoped.get()));
    QElapsedTimer timer;
    timer.start();
    info->lsp_stop(scoped.release());
    const qint64 elapsed = timer.elapsed();
    if (killed) {
      // A killed server costs the full wait, less 50 ms for timer tolerance. The upper bound fails
      // if that wait is spent twice.
      QVERIFY2(elapsed >= kStopWaitMs - 50 && elapsed < 2 * kStopWaitMs, qPrintable(QString::number(elapsed)));
    } else {
      QVERIFY2(elapsed < kStopWaitMs - 100, qPrintable(QString::number(elapsed)));
    }
    if (child) QVERIFY(!process_alive(child->pid));
    QVERIFY(!child_running(KIV_STAND_IN_SERVER));
    const QStringList received = stand_in.received();
    if (wait_until_ready) {
      QCOMPARE(received, QStringList({"initialize #1", "initialized"}) + tail);
    } else {
      // How far the server got before being killed depends on timing, so only the absence of
      // shutdown and exit is checked.
      QVERIFY2(!received.contains("shutdown #2") && !received.contains("exit"), qPrintable(received.join(", ")));
    }

    // Deleted at the next turn of the event loop, not before.
    QVERIFY(session);
    // The zero timer ends this loop after one turn, enough for the posted deletion to be
    // delivered.
    QEventLoop turn;
    QTimer::singleShot(0, &turn, &QEventLoop::quit);
    turn.exec();
    QVERIFY(!session);
  }

  void lostServerIsLoggedOnceAndNothingQueues_data() {
    QTest::addColumn<QByteArrayList>("script");  // empty: a server path that does not exist
    QTest::addColumn<QString>("reason");         // how the logged line goes on
    QTest::newRow("wrong server path") << QByteArrayList() << "could not be started: ";
    QTest::newRow("exits before answering") << QByteArrayList{"expect initialize", "exit 3"}
                                            << "exited with status 3";
    QTest::newRow("exits after answering")
        << QByteArrayList{"expect initialize", QByteArray("frame ") + kAnswer, "flush", "exit 0"}
        << "exited with status 0";
  }

  void lostServerIsLoggedOnceAndNothingQueues() {
    QFETCH(QByteArrayList, script);
    QFETCH(QString, reason);
    StandIn stand_in;
    EditorLspConfig config = stand_in.config();
    // Kept in a named variable because config.server_path only points at its bytes.
    const QByteArray missing = stand_in.path("no-such-server").toUtf8();
    if (script.isEmpty()) {
      config.server_path = missing.constData();
    } else {
      stand_in.set_script(script);
    }
    // Built after the path has been switched, so the prefix names the server that is really
    // started.
    const QString prefix = QStringLiteral("[WARN][%1] language server %2 ").arg(diagnostics_client::kLogSource, config.server_path);
    // Capturing begins before the start, so a line logged during the start itself is counted too.
    StderrCapture capture;
    ScopedSession session(diagnostics_client::stop, diagnostics_client::start(&config, nullptr, nullptr));
    EditorLspServer* server = session.get();
    QVERIFY(server);
    QTRY_COMPARE(capture.lines().size(), 1);
    const QString line = capture.lines().first();
    QVERIFY2(line.startsWith(prefix + reason), qPrintable(line));

    const QByteArray path = stand_in.path("a.cpp").toUtf8();
    // A session that still queued for the dead server would hold these changes and show a pending
    // count above zero.
    for (int change = 0; change < 100; ++change)
      diagnostics_client::did_change(server, path.constData(), "int x;\n", 7);
    QCOMPARE(server->pending_count(), 0);
    QCOMPARE(capture.lines().size(), 1);
    diagnostics_client::stop(session.release());
    // Forces the deferred deletion now, so a second line logged by the destructor would still be
    // caught below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(capture.lines().size(), 1);
  }
};

// The test class is defined in this .cpp file, so its generated moc code has to be included after
// it.
DIAGNOSTICS_TEST_MAIN(StandInSessionTest)
#include "StandInSessionTest.moc"
