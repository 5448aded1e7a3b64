/*
 * Checks LspManager, the bridge between documents and a language-server plug-in, against a plug-in
 * that records what it is asked. A test starts a session, sends document events and then reads the
 * recorded calls through LspFixture; diagnostics travel the other way, from publish() through the
 * event loop to the diagnosticsReady signal. The plug-in is loaded once and shared by the tests,
 * so its state is reset before each of them.
 */
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

#include "AppTest.h"
#include "LspFixture.h"
#include "app/plugins/LspManager.h"

using kiv_app::LspManager;

namespace {

// The tests expect to find this path in the recorded start call and do not look at the file
// itself.
const QString kServer = QStringLiteral("/opt/servers/clangd");

}  // namespace

class LspManagerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY(fixture_.load(manager_, KIV_TEST_PLUGIN_DIR, false)); }
  void init() { fixture_.reset_all(); }

  // Folders that are not given must reach the plug-in as empty strings, hence the two bare
  // separators in "clangd||". The second start, made while the session runs, must leave no call,
  // even though its arguments differ.
  void startsWithEmptyFoldersAsEmptyStringsAndOnlyOnce() {
    LspManager lsp;
    lsp.start(manager_, kServer, QString(), QString());
    QVERIFY(lsp.running());
    lsp.start(manager_, QStringLiteral("other"), QStringLiteral("/b"), QStringLiteral("/r"));
    QCOMPARE(fixture_.calls(), QStringList{QStringLiteral("start /opt/servers/clangd||")});
    lsp.stop();
    QVERIFY(!lsp.running());
    QCOMPARE(fixture_.calls().last(), QStringLiteral("stop"));
  }

  void aStartThatFailsLeavesNoSession() {
    fixture_.set_start_fails(1);
    LspManager lsp;
    lsp.start(manager_, kServer, QStringLiteral("/p/build"), QStringLiteral("/p"));
    QVERIFY(!lsp.running());
    lsp.document_opened(QStringLiteral("/p/a.cpp"), QStringLiteral("x"));
    lsp.stop();
    // Only the failed start is on record: without a session, neither the opened document nor the
    // stop may reach the plug-in.
    QCOMPARE(fixture_.calls(), QStringList{QStringLiteral("start /opt/servers/clangd|/p/build|/p")});

    fixture_.set_start_fails(0);
    // A null plug-in must be accepted and leave no session. The start after it shows that earlier
    // failures do not block a later one.
    lsp.start_with(nullptr, kServer, QString(), QString());
    QVERIFY(!lsp.running());
    lsp.start(manager_, kServer, QString(), QString());
    QVERIFY(lsp.running());
  }

  void deliversDiagnosticsOnTheGuiThreadOnlyWhileTheSessionRuns() {
    LspManager lsp;
    // The spy is connected before the session starts, so that no signal can be missed.
    QSignalSpy ready(&lsp, &LspManager::diagnosticsReady);
    lsp.start(manager_, kServer, QString(), QString());
    const std::vector<EditorDiagnostic> items{{1, 9, 15, 0, 0}, {4, 0, 2, 1, 0}};
    QVERIFY(fixture_.publish("/p/a.cpp", items.data(), items.size()));
    // The sink only posted: nothing arrives before the event loop turns.
    QCOMPARE(ready.count(), 0);
    QTRY_COMPARE(ready.count(), 1);
    QCOMPARE(ready.at(0).at(0).toString(), QStringLiteral("/p/a.cpp"));
    const auto got = ready.at(0).at(1).value<std::vector<EditorDiagnostic>>();
    // Comparing the size, a column and a severity shows that the items arrive intact and in order
    // through the queued signal.
    QCOMPARE(got.size(), std::size_t{2});
    QCOMPARE(got[0].column, std::uint64_t{9});
    QCOMPARE(got[1].severity, 1u);

    // Queued before the stop, handled after it: dropped, also once a new
    // session runs.
    QVERIFY(fixture_.publish("/p/a.cpp", items.data(), 1));
    lsp.stop();
    lsp.start(manager_, kServer, QString(), QString());
    // An empty list is delivered like any other. It also marks the new session's own delivery, to
    // be told from the one queued before the stop.
    QVERIFY(fixture_.publish("/p/b.cpp", nullptr, 0));
    QTRY_COMPARE(ready.count(), 2);
    // One more turn of the loop gives a wrongly kept delivery the chance to show up; the count
    // must still be 2, one from each session.
    QCoreApplication::processEvents();
    QCOMPARE(ready.count(), 2);
    QCOMPARE(ready.at(1).at(0).toString(), QStringLiteral("/p/b.cpp"));
    QVERIFY(ready.at(1).at(1).value<std::vector<EditorDiagnostic>>().empty());
  }

  void handlesTheLowerCasedSuffix_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("handled");
    QTest::newRow("upper case") << "/p/main.CPP" << "handles cpp" << true;
    // The suffix is what follows the last dot of the file name: "h", not "tar.h", and the dot in
    // the folder "v1.2" plays no part.
    QTest::newRow("last dot") << "/p/v1.2/x.tar.h" << "handles h" << true;
    QTest::newRow("text") << "/p/notes.txt" << "handles txt" << false;
    // A name without a dot is still put to the plug-in, with an empty suffix.
    QTest::newRow("no suffix") << "/p/Makefile" << "handles " << false;
  }
  void handlesTheLowerCasedSuffix() {
    QFETCH(QString, path);
    QFETCH(QString, asked);
    QFETCH(bool, handled);
    LspManager lsp;
    QVERIFY(!lsp.handles(path));  // no session
    lsp.start(manager_, kServer, QString(), QString());
    QCOMPARE(lsp.handles(path), handled);
    // Passing true keeps the "handles" lines, which calls() otherwise leaves out, so that the
    // suffix asked about can be seen.
    QCOMPARE(fixture_.calls(true).last(), asked);
  }

  void sendsOnlyHandledDocumentsAndOpensOnAChangeOfAnUnknownPath() {
    LspManager lsp;
    // Not kept for later either: the expected calls below do not mention this path after the
    // start.
    lsp.document_opened(QStringLiteral("/p/a.cpp"), QStringLiteral("before"));  // no session yet
    lsp.start(manager_, kServer, QString(), QString());
    lsp.document_opened(QStringLiteral("/p/notes.txt"), QStringLiteral("n"));
    lsp.document_changed(QStringLiteral("/p/notes.txt"), QStringLiteral("n2"));
    lsp.document_closed(QStringLiteral("/p/notes.txt"));
    // The path was not opened before, so this change must arrive as an open with the full text;
    // the next one is a plain change. The suffix is lower-cased for the language, while the path
    // keeps its capitals.
    lsp.document_changed(QStringLiteral("/p/main.CPP"), QStringLiteral("int a;"));
    lsp.document_changed(QStringLiteral("/p/main.CPP"), QStringLiteral("int b;"));
    lsp.document_closed(QStringLiteral("/p/main.CPP"));
    QCOMPARE(fixture_.calls(), (QStringList{QStringLiteral("start /opt/servers/clangd||"),
                                            QStringLiteral("open /p/main.CPP|cpp|int a;"),
                                            QStringLiteral("change /p/main.CPP|int b;"),
                                            QStringLiteral("close /p/main.CPP")}));
  }

  void closingAPathTheServerNoLongerTakesStillForgetsIt() {
    LspManager lsp;
    lsp.start(manager_, kServer, QString(), QString());
    lsp.document_opened(QStringLiteral("/p/a.cpp"), QStringLiteral("1"));
    // The plug-in now refuses "cpp", so the close below is not sent to it. The path must be
    // forgotten all the same, or the later change would go out as a change instead of an open.
    fixture_.set_extensions("h");
    lsp.document_closed(QStringLiteral("/p/a.cpp"));
    fixture_.set_extensions("cpp");
    lsp.document_changed(QStringLiteral("/p/a.cpp"), QStringLiteral("2"));
    // mid(1) drops the start call.
    QCOMPARE(fixture_.calls().mid(1), (QStringList{QStringLiteral("open /p/a.cpp|cpp|1"),
                                                   QStringLiteral("open /p/a.cpp|cpp|2")}));
  }

  void aRestartForgetsTheOpenPaths() {
    LspManager lsp;
    lsp.start(manager_, kServer, QString(), QString());
    lsp.document_opened(QStringLiteral("/p/a.cpp"), QStringLiteral("1"));
    lsp.stop();
    lsp.start(manager_, kServer, QString(), QString());
    // A new session knows nothing of the documents opened in the old one, so a change must open
    // the file again.
    lsp.document_changed(QStringLiteral("/p/a.cpp"), QStringLiteral("2"));
    QCOMPARE(fixture_.calls().last(), QStringLiteral("open /p/a.cpp|cpp|2"));
  }

  void destroyingTheBridgeStopsItsSession() {
    {
      LspManager lsp;
      lsp.start(manager_, kServer, QString(), QString());
    }
    QCOMPARE(fixture_.calls().last(), QStringLiteral("stop"));
  }

 private:
  // The fixture points to plug-ins owned by this manager. It is declared after the manager and so
  // destroyed before it.
  editor::PluginManager manager_;
  LspFixture fixture_;
};

KIV_APP_TEST_MAIN(LspManagerTest)
#include "LspManagerTest.moc"
