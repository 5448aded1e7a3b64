// Export of a Markdown text to PDF through the provider and the real
// renderer: the printed page waits for Mermaid to draw its diagrams, and the
// file holds the text and the diagram's labels on A4 pages.
#include "ChartnotesTestSupport.h"

#include "PdfTestSupport.h"

#include <QPdfDocument>
#include <QPdfSelection>
#include <QTemporaryDir>

using chartnotes_test::PreviewHost;

namespace {

constexpr int kTimeout = chartnotes_test::kEngineTimeoutMs;

// A heading, a list too long for one page and a flowchart.
QString long_document() {
  QString markdown = QStringLiteral("# Export heading\n\n");
  for (int i = 0; i < 120; ++i)
    markdown += QStringLiteral("- Item %1 of the list, long enough to fill most of a line\n").arg(i);
  return markdown + QStringLiteral("\n```mermaid\nflowchart LR\n  A[Start node] --> B[Finish node]\n```\n");
}

}  // namespace

class ExportTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    chartnotes_test::provider()->set_web_renderer(chartnotes_test::renderer());
  }

  void exportWritesTheTextOnA4Pages() {
    PreviewHost host;
    host.show();
    QList<bool> results;
    const QString path = folder_.filePath(QStringLiteral("long.pdf"));
    chartnotes_test::provider()->export_pdf(host.view, long_document(), path, 11,
                                            [&](bool ok) { results.append(ok); });
    QTRY_COMPARE_WITH_TIMEOUT(results, QList<bool>{true}, kTimeout);
    QVERIFY2(pdf_test::a4_page_count(path) > 1, "the list fits one A4 page, or pages are not A4");

    QPdfDocument pdf;
    QCOMPARE(pdf.load(path), QPdfDocument::Error::None);
    QVERIFY(pdf.getAllText(0).text().contains(QStringLiteral("Export heading")));
    const QString text = pdf_test::pdf_text(path);
    for (const char* expected : {"Export heading", "Item 119 of the list", "Start node", "Finish node"})
      QVERIFY2(text.contains(QLatin1String(expected)), expected);
    QVERIFY2(!text.contains(QLatin1String("A[Start node]")), "the diagram was printed as its source");
    QCOMPARE(host.events.size(), 0);
  }
};

SHEETVIEW_PLUGIN_TEST_MAIN(ExportTest)
#include "ExportTest.moc"
