/*
 * Sends QFileOpenEvent objects straight to the running application object and watches its
 * filesOpenRequested signal. Before flushPending() is first called, paths are held back; after
 * that, a burst is gathered and emitted on a later turn of the event loop. Either way one signal
 * carries the whole list in arrival order.
 */
#include "QtTestMain.h"

#include "app/shell/EditorApplication.h"

#include <QFileOpenEvent>
#include <QSignalSpy>
#include <QUrl>

using kiv_app::EditorApplication;

namespace {

// The cast holds because the main macro below is given EditorApplication as the application type.
EditorApplication& application() { return *static_cast<EditorApplication*>(qApp); }

bool deliver_file(const QString& file) {
  QFileOpenEvent event(file);
  return QCoreApplication::sendEvent(qApp, &event);
}

bool deliver_url(const QUrl& url) {
  QFileOpenEvent event(url);
  return QCoreApplication::sendEvent(qApp, &event);
}

}  // namespace

// The cases share the one application object, in order: it is not ready
// until the first case calls flushPending.
class EditorApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void eventsBeforeReadyComeAsOneSignalAtFlushPending() {
    QSignalSpy requested(&application(), &EditorApplication::filesOpenRequested);
    QVERIFY(deliver_file(QStringLiteral("/work/a.txt")));
    QVERIFY(deliver_url(QUrl::fromLocalFile(QStringLiteral("/work/only url.txt"))));
    // The web address and the empty name are accepted as handled but add no path, so the list
    // below has three entries from five events.
    QVERIFY(deliver_url(QUrl(QStringLiteral("https://example.org/not-a-file"))));
    QVERIFY(deliver_file(QString()));
    QVERIFY(deliver_file(QStringLiteral("/work/c.txt")));
    QCoreApplication::processEvents();
    QCOMPARE(requested.count(), 0);

    application().flushPending();
    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(0).value<QList<QString>>(),
             (QList<QString>{"/work/a.txt", "/work/only url.txt", "/work/c.txt"}));

    application().flushPending();
    QCOMPARE(requested.count(), 1);
  }

  void aBurstWhenReadyComesAsOneSignalOnTheNextTurn() {
    QSignalSpy requested(&application(), &EditorApplication::filesOpenRequested);
    for (const char* path : {"/work/1", "/work/2", "/work/3"}) QVERIFY(deliver_file(path));
    // sendEvent() runs synchronously, so a count of 0 shows that the signal waits for the event
    // loop, which QTRY_COMPARE then runs.
    QCOMPARE(requested.count(), 0);
    QTRY_COMPARE(requested.count(), 1);
    QCOMPARE(requested.at(0).at(0).value<QList<QString>>(),
             (QList<QString>{"/work/1", "/work/2", "/work/3"}));

    QVERIFY(deliver_file(QStringLiteral("/work/4")));
    QTRY_COMPARE(requested.count(), 2);
    QCOMPARE(requested.at(1).at(0).value<QList<QString>>(), QList<QString>{"/work/4"});
  }
};

KIV_QT_TEST_MAIN(kiv_app::EditorApplication, EditorApplicationTest)
#include "EditorApplicationTest.moc"
