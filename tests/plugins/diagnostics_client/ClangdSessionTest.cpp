// The plug-in driving the real clangd on a temporary project whose folder
// name needs escaping in a URI: diagnostics arrive at the right bytes under
// the path as given, a fix clears them, the command line is exactly what the
// config asks for, and stopping ends the server.
#include "DiagnosticsTestSupport.h"
#include "EditorLspServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using diagnostics_client::kStopWaitMs;
using diagnostics_test::child_running;
using diagnostics_test::describe;
using diagnostics_test::LoadedClient;
using diagnostics_test::process_alive;
using diagnostics_test::ScopedSession;
using diagnostics_test::SinkRecorder;

namespace {

constexpr char kClangd[] = "/usr/bin/clangd";
// clangd's first diagnostics can take a while on a busy machine.
constexpr int kFirstDiagnosticsMs = 30000;

// Line 0 names an undeclared identifier after a string of Cyrillic letters:
// clangd reports characters 34-48, which are bytes 40-54.
const QByteArray kBroken = QStringLiteral("const char* s = \"привет\"; int y = undefined_name;\n").toUtf8();
const QByteArray kFixed = QStringLiteral("const char* s = \"привет\"; int y = 0;\n").toUtf8();

}  // namespace

class ClangdSessionTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void reportsDiagnosticsOfTheRealServer_data() {
    QTest::addColumn<QStringList>("extra_flags");
    QTest::addColumn<bool>("pass_folder");
    QTest::addColumn<QStringList>("broken");
    QTest::addColumn<QStringList>("fixed");
    QTest::newRow("compile commands folder given")
        << QStringList() << true << QStringList{"0:40:14:0"} << QStringList();
    QTest::newRow("no folder given, clangd finds it")
        << QStringList() << false << QStringList{"0:40:14:0"} << QStringList();
    // clangd puts errors of the compile command at (0,0)-(0,0).
    QTest::newRow("unknown flag in the compile command")
        << QStringList{"-fno-such-flag-xyz"} << true << QStringList{"0:0:1:0", "0:40:14:0"}
        << QStringList{"0:0:1:0"};
  }

  void reportsDiagnosticsOfTheRealServer() {
    QFETCH(QStringList, extra_flags);
    QFETCH(bool, pass_folder);
    QFETCH(QStringList, broken);
    QFETCH(QStringList, fixed);

    QTemporaryDir temporary;
    const QString project = temporary.filePath(QStringLiteral("Проект dir"));
    QVERIFY(QDir().mkpath(project));
    const QString source = project + "/main.cpp";
    QFile file(source);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kBroken);
    file.close();
    QJsonArray arguments{"clang++", "-std=c++17"};
    for (const QString& flag : extra_flags) arguments.append(flag);
    arguments.append("-c");
    arguments.append(source);
    QFile database(project + "/compile_commands.json");
    QVERIFY(database.open(QIODevice::WriteOnly));
    database.write(QJsonDocument(QJsonArray{QJsonObject{{"directory", project}, {"file", source}, {"arguments", arguments}}})
                       .toJson());
    database.close();

    LoadedClient client;
    const EditorPluginInfo* info = client.info();
    const QByteArray folder = project.toUtf8();
    const QByteArray path = source.toUtf8();
    const EditorLspConfig config{kClangd, pass_folder ? folder.constData() : "", folder.constData()};
    SinkRecorder recorder;
    ScopedSession session(info->lsp_stop, info->lsp_start(&config, &SinkRecorder::sink, &recorder));
    EditorLspServer* server = session.get();
    QVERIFY(server);
    info->lsp_did_open(server, path.constData(), "cpp", kBroken.constData(), kBroken.size());

    QTRY_VERIFY_WITH_TIMEOUT(recorder.last_for(path).has_value(), kFirstDiagnosticsMs);
    QCOMPARE(describe(recorder.last_for(path)->items), broken);

    const std::optional<diagnostics_test::Child> child = child_running(kClangd);
    QVERIFY(child);
    const QStringList command =
        pass_folder ? QStringList{kClangd, "--compile-commands-dir=" + project} : QStringList{kClangd};
    QCOMPARE(child->arguments, command);

    recorder.reports.clear();
    info->lsp_did_change(server, path.constData(), kFixed.constData(), kFixed.size());
    QTRY_VERIFY_WITH_TIMEOUT(recorder.last_for(path).has_value(), kFirstDiagnosticsMs);
    QCOMPARE(describe(recorder.last_for(path)->items), fixed);

    QElapsedTimer timer;
    timer.start();
    info->lsp_stop(session.release());
    // clangd ends on shutdown and exit well within the wait; on a machine
    // busy with the rest of the suite it may be killed after it instead (the
    // stand-in server's tests time both ways). Either way stop returns.
    QVERIFY2(timer.elapsed() < 3 * kStopWaitMs, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!process_alive(child->pid));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

DIAGNOSTICS_TEST_MAIN(ClangdSessionTest)
#include "ClangdSessionTest.moc"
