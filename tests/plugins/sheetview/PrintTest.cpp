// PDF output of the renderer's views: printing what a view shows, and the
// export that loads a page and prints it once the page posts render-done.
// The files are read back with QtPdf and with poppler's pdfinfo and
// pdftotext.
#include "PluginTestSupport.h"

#include "PdfTestSupport.h"

#include "plugins/webapi/PageMessages.h"

#include <QTemporaryDir>
#include <QTimer>

using pdf_test::pdf_text;
using sheetview_plugin_test::Host;
using sheetview_plugin_test::renderer;

namespace {

constexpr int kTimeout = sheetview_test::kEngineTimeoutMs;

// Long enough for several pages, with a marker at each end.
QString long_body(const QString& name) {
  QString body = QStringLiteral("<h1>%1 start</h1>").arg(name);
  for (int i = 0; i < 150; ++i)
    body += QStringLiteral("<p>Paragraph %1 of the %2 page, long enough to wrap on an A4 line.</p>").arg(i).arg(name);
  return body + QStringLiteral("<p>%1 end</p>").arg(name);
}

// An export page: scripts is what it runs at the end of its body.
QString export_page(const QString& name, const QString& scripts) {
  return QStringLiteral("<!doctype html><html><head><title>%1</title></head><body>%2%3</body></html>")
      .arg(name, long_body(name), scripts);
}

// Reports render-done from a module of the asset folder (kRenderModule).
const QString kRenderByModule = QStringLiteral("<script type=\"module\" src=\"render.mjs\"></script>");
const QByteArray kRenderModule = "window.webkit.messageHandlers.kiv.postMessage('kiv:render-done');";
const QString kRenderAtOnce =
    QStringLiteral("<script>window.webkit.messageHandlers.kiv.postMessage('kiv:render-done');</script>");
// Render-done, then a message that arrives while the export prints.
const QString kRenderThenSay = QStringLiteral(
    "<script>window.webkit.messageHandlers.kiv.postMessage('kiv:render-done');"
    "window.webkit.messageHandlers.kiv.postMessage('rendered');</script>");

// What an export's completion was called with, in order.
struct Results {
  QList<bool> calls;
  std::function<void(bool)> record() {
    return [this](bool ok) { calls.append(ok); };
  }
};

// The web views kept on their own, their widgets gone, until their prints end.
int kept_views() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets()) count += qobject_cast<QWebEngineView*>(widget) != nullptr;
  return count;
}

// The export's time-out: the one timer the view itself holds.
QTimer* watchdog_of(QWidget* view) { return view->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly); }

}  // namespace

class PrintTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;

  // A file of its own for each test and row.
  QString pdfPath(const QString& name) const {
    return folder_.filePath(QStringLiteral("%1 %2 %3.pdf")
                                .arg(QLatin1String(QTest::currentTestFunction()),
                                     QLatin1String(QTest::currentDataTag()), name));
  }
  QUrl base() const { return QUrl::fromLocalFile(folder_.path() + QLatin1Char('/')); }

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    QVERIFY(sheetview_test::write_file(folder_.filePath(QStringLiteral("render.mjs")), kRenderModule));
  }

  void exportPrintsOnceThePageHasRendered() {
    Host host;
    host.show();
    Results results;
    const QString path = pdfPath(QStringLiteral("rendered"));
    renderer()->render_and_export_pdf(host.view, export_page(QStringLiteral("rendered"), kRenderByModule), base(),
                                      path, results.record());
    QTRY_COMPARE_WITH_TIMEOUT(results.calls, QList<bool>{true}, kTimeout);
    QVERIFY(!watchdog_of(host.view)->isActive());
    QCOMPARE(host.messages, QStringList());

    QVERIFY2(pdf_test::a4_page_count(path) > 1, "long text on one A4 page, or pages not A4");
    const QString text = pdf_text(path);
    QVERIFY(text.contains(QStringLiteral("rendered start")));
    QVERIFY(text.contains(QStringLiteral("rendered end")));
  }

  // The first export ends with false, once; the second prints its own page.
  void secondExportReplacesTheFirst_data() {
    QTest::addColumn<bool>("while_printing");
    QTest::newRow("while the first waits") << false;
    QTest::newRow("while the first prints") << true;
  }
  void secondExportReplacesTheFirst() {
    QFETCH(bool, while_printing);
    Host host;
    host.show();
    Results first;
    Results second;
    const QString second_path = pdfPath(QStringLiteral("second"));
    const auto export_second = [&] {
      renderer()->render_and_export_pdf(host.view, export_page(QStringLiteral("second"), kRenderAtOnce), base(),
                                        second_path, second.record());
    };
    renderer()->set_message_handler(host.view, [&](const QString& json) {
      if (json == u"\"rendered\"" && second.calls.isEmpty()) export_second();
    });
    renderer()->render_and_export_pdf(host.view,
                                      export_page(QStringLiteral("first"), while_printing ? kRenderThenSay : QString()),
                                      base(), pdfPath(QStringLiteral("first")), first.record());
    if (!while_printing) export_second();
    QTRY_COMPARE_WITH_TIMEOUT(second.calls, QList<bool>{true}, kTimeout);
    QCOMPARE(first.calls, QList<bool>{false});
    const QString text = pdf_text(second_path);
    QVERIFY2(text.contains(QStringLiteral("second start")), qPrintable(text.left(200)));
    QVERIFY(!text.contains(QStringLiteral("first")));
  }

  void exportPdfPrintsWhatTheViewShows() {
    Host host;
    QVERIFY(host.showHtml(export_page(QStringLiteral("shown"), QString()), folder_.path(), QStringLiteral("shown")));
    Results results;
    const QString path = pdfPath(QStringLiteral("shown"));
    renderer()->export_pdf(host.view, path, results.record());
    QTRY_COMPARE_WITH_TIMEOUT(results.calls, QList<bool>{true}, kTimeout);
    QVERIFY(pdf_text(path).contains(QStringLiteral("shown end")));
  }

  // The engine fails a print of a page that still prints, and the page then
  // prints nothing more.
  void printsAskedTogetherRunOneAfterTheOther() {
    Host host;
    QVERIFY(host.showHtml(export_page(QStringLiteral("twice"), QString()), folder_.path(), QStringLiteral("twice")));
    Results results;
    for (const QString& name : {QStringLiteral("one"), QStringLiteral("two")})
      renderer()->export_pdf(host.view, pdfPath(name), results.record());
    QTRY_COMPARE_WITH_TIMEOUT(results.calls, (QList<bool>{true, true}), kTimeout);
    for (const QString& name : {QStringLiteral("one"), QStringLiteral("two")})
      QVERIFY2(pdf_text(pdfPath(name)).contains(QStringLiteral("twice end")), qPrintable(name));
  }

  void exportPdfOfAViewNeverShownFailsAtOnce() {
    Host host;
    renderer()->load_html(host.view, export_page(QStringLiteral("hidden"), QString()), base());
    Results results;
    renderer()->export_pdf(host.view, pdfPath(QStringLiteral("hidden")), results.record());
    QCOMPARE(results.calls, QList<bool>{false});
    QVERIFY(!QFile::exists(pdfPath(QStringLiteral("hidden"))));
  }

  // Deleted on the turn its print starts (which the engine does not survive
  // when it takes the page along); another view's export keeps the time.
  void deletedViewNeverCompletes() {
    auto doomed = std::make_unique<Host>();
    doomed->show();
    Results orphaned;
    renderer()->set_message_handler(doomed->view, [&](const QString& json) {
      if (json != u"\"rendered\"") return;
      QTimer::singleShot(0, [&] {
        delete doomed->view;
        doomed->view = nullptr;
      });
    });
    renderer()->render_and_export_pdf(doomed->view, export_page(QStringLiteral("doomed"), kRenderThenSay), base(),
                                      pdfPath(QStringLiteral("doomed")), orphaned.record());
    QTRY_VERIFY_WITH_TIMEOUT(!doomed->view, kTimeout);

    Host clock;
    clock.show();
    Results timed;
    renderer()->render_and_export_pdf(clock.view, export_page(QStringLiteral("clock"), kRenderAtOnce), base(),
                                      pdfPath(QStringLiteral("clock")), timed.record());
    QTRY_COMPARE_WITH_TIMEOUT(timed.calls, QList<bool>{true}, kTimeout);
    QCOMPARE(orphaned.calls, QList<bool>());
    QTRY_COMPARE_WITH_TIMEOUT(kept_views(), 0, kTimeout);
  }

  // The engine does not survive a page left when it shuts down at exit: a
  // quit waits for the print. Last, as nothing runs after a quit.
  void aQuitWaitsForTheViewKeptForItsPrint() {
    auto doomed = std::make_unique<Host>();
    doomed->show();
    const QString path = pdfPath(QStringLiteral("kept"));
    renderer()->set_message_handler(doomed->view, [&](const QString& json) {
      if (json != u"\"rendered\"") return;
      QTimer::singleShot(0, [&] {
        delete doomed->view;
        doomed->view = nullptr;
      });
    });
    renderer()->render_and_export_pdf(doomed->view, export_page(QStringLiteral("kept"), kRenderThenSay), base(), path,
                                      [](bool) {});
    QTRY_VERIFY_WITH_TIMEOUT(!doomed->view, kTimeout);
    QCOMPARE(kept_views(), 1);

    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    QVERIFY(pdf_text(path).contains(QStringLiteral("kept end")));
    QTRY_COMPARE_WITH_TIMEOUT(kept_views(), 0, kTimeout);
  }
};

SHEETVIEW_PLUGIN_TEST_MAIN(PrintTest)
#include "PrintTest.moc"
