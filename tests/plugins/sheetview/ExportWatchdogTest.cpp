// The export's time-out, in a program of its own so its ten seconds pass
// beside the other tests: an export whose page never posts render-done, on
// a shown view and on one never shown, ends with false and writes nothing.
#include "PluginTestSupport.h"

#include "plugins/sheetview/WkWebView.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using sheetview_plugin_test::Host;
using sheetview_plugin_test::renderer;

class ExportWatchdogTest : public QObject {
  Q_OBJECT

 private slots:
  void exportWithoutRenderDoneFailsAfterTheTimeout() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QUrl base = QUrl::fromLocalFile(folder.path() + QLatin1Char('/'));
    const QString page = QStringLiteral("<!doctype html><html><head><title>silent</title></head><body>never done</body></html>");
    Host shown;
    shown.show();
    Host hidden;
    QList<bool> shown_calls;
    QList<bool> hidden_calls;
    QElapsedTimer elapsed;
    elapsed.start();
    renderer()->render_and_export_pdf(shown.view, page, base, folder.filePath(QStringLiteral("shown.pdf")),
                                      [&](bool ok) { shown_calls.append(ok); });
    renderer()->render_and_export_pdf(hidden.view, page, base, folder.filePath(QStringLiteral("hidden.pdf")),
                                      [&](bool ok) { hidden_calls.append(ok); });
    QTRY_COMPARE_WITH_TIMEOUT(shown_calls, QList<bool>{false}, 3 * sheetview::kExportTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(hidden_calls, QList<bool>{false}, sheetview::kExportTimeoutMs);
    // A coarse timer may fire up to 5 % early.
    QVERIFY2(elapsed.elapsed() >= sheetview::kExportTimeoutMs * 95 / 100, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("shown.pdf"))));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("hidden.pdf"))));
    QCOMPARE(shown.messages, QStringList());
  }
};

SHEETVIEW_PLUGIN_TEST_MAIN(ExportWatchdogTest)
#include "ExportWatchdogTest.moc"
