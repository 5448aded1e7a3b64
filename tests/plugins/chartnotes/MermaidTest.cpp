// Diagrams drawn by the Mermaid library the build installs in the plug-in's
// asset folder, in the real renderer: flowcharts and sequence diagrams
// become SVG, the dark palette picks Mermaid's dark theme, and a diagram
// with a syntax error shows Mermaid's error display without stopping the
// page or its export.
#include "ChartnotesTestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>

using chartnotes_test::PreviewHost;

namespace {

constexpr int kTimeout = chartnotes_test::kEngineTimeoutMs;

const QString kFlowchart = QStringLiteral(
    "# Flow\n\n```mermaid\ngraph TD; A[Start] --> B{Check}; B -->|yes| C[Done]\n```\n\nAfter the chart.\n");
const QString kSequence = QStringLiteral(
    "```mermaid\nsequenceDiagram\n  Alice->>Bob: Hello Bob\n  Bob-->>Alice: Hi Alice\n```\n");
const QString kPie = QStringLiteral("```mermaid\npie title Pets\n  \"Dogs\" : 386\n  \"Cats\" : 85\n```\n");
const QString kClass = QStringLiteral("```mermaid\nclassDiagram\n  Animal <|-- Duck\n```\n");
const QString kBroken = QStringLiteral(
    "# Broken\n\n```mermaid\ngraph TD\n  A[Start --> B\n```\n\nText after the broken chart.\n");

// The text of the first diagram's SVG; empty until Mermaid has drawn it.
const QString kDiagramText = QStringLiteral(
    "(() => { const svg = document.querySelector('div.mermaid > svg'); return svg ? svg.textContent : ''; })()");

// The text of Mermaid's error display in the diagram's container.
const QString kErrorText = QStringLiteral(
    "(() => { const svg = document.querySelector('div.mermaid svg[aria-roledescription=error]');"
    " return svg ? svg.textContent : ''; })()");

// The fill of the first flowchart node's shape.
const QString kNodeFill = QStringLiteral(
    "(() => { const shape = document.querySelector('div.mermaid svg .node rect, div.mermaid svg .node polygon');"
    " return shape ? getComputedStyle(shape).fill : ''; })()");

void set_window_lightness(int lightness) {
  QPalette palette = QGuiApplication::palette();
  palette.setColor(QPalette::Window, QColor(lightness, lightness, lightness));
  QGuiApplication::setPalette(palette);
}

}  // namespace

class MermaidTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    QVERIFY2(QFile::exists(chartnotes_test::asset_folder() + QStringLiteral("/mermaid/mermaid.esm.min.mjs")),
             "the build did not install Mermaid in the asset folder");
    chartnotes_test::provider()->set_web_renderer(chartnotes_test::renderer());
  }

  void init() { set_window_lightness(240); }

  void diagramsBecomeSvg_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("flowchart") << kFlowchart << QStringList{"Start", "Check", "Done", "yes"};
    QTest::newRow("sequence") << kSequence << QStringList{"Alice", "Bob", "Hello Bob", "Hi Alice"};
    // Pie charts come from Mermaid's other parser family, in chunks a
    // flowchart never loads.
    QTest::newRow("pie") << kPie << QStringList{"Pets", "Dogs", "Cats"};
    QTest::newRow("class") << kClass << QStringList{"Animal", "Duck"};
  }
  void diagramsBecomeSvg() {
    QFETCH(QString, markdown);
    QFETCH(QStringList, labels);
    PreviewHost host;
    QVERIFY(host.render(markdown));
    QTRY_VERIFY_WITH_TIMEOUT(!host.run(kDiagramText).toString().isEmpty(), kTimeout);
    const QString text = host.run(kDiagramText).toString();
    for (const QString& label : labels) QVERIFY2(text.contains(label), qPrintable(label + " not in: " + text));
  }

  void darkPaletteGivesTheDarkTheme() {
    PreviewHost light;
    QVERIFY(light.render(kFlowchart));
    QTRY_VERIFY_WITH_TIMEOUT(!light.run(kNodeFill).toString().isEmpty(), kTimeout);

    set_window_lightness(30);
    PreviewHost dark;
    QVERIFY(dark.render(kFlowchart + QStringLiteral("\n")));
    QTRY_VERIFY_WITH_TIMEOUT(!dark.run(kNodeFill).toString().isEmpty(), kTimeout);
    QVERIFY2(dark.run(kNodeFill) != light.run(kNodeFill),
             qPrintable("both themes fill nodes with " + light.run(kNodeFill).toString()));
  }

  void syntaxErrorShowsMermaidsErrorAndTheRestOfThePage() {
    PreviewHost host;
    QVERIFY(host.render(kBroken));
    QTRY_VERIFY_WITH_TIMEOUT(host.run(kErrorText).toString().contains(QLatin1String("Syntax error")), kTimeout);
    QCOMPARE(host.run(QStringLiteral("document.querySelector('#content h1').textContent")).toString(),
             QStringLiteral("Broken"));
    QCOMPARE(host.run(QStringLiteral("document.querySelector('#content > p:last-child').textContent")).toString(),
             QStringLiteral("Text after the broken chart."));
  }

  // Printing starts only on the page's render-done message; the watchdog
  // would end the export with false.
  void exportOfABrokenDiagramStillFinishes() {
    PreviewHost host;
    host.show();
    QList<bool> results;
    chartnotes_test::provider()->export_pdf(host.view, kBroken, folder_.filePath(QStringLiteral("broken.pdf")), 11,
                                            [&](bool ok) { results.append(ok); });
    QTRY_COMPARE_WITH_TIMEOUT(results, QList<bool>{true}, kTimeout);
    QVERIFY(host.run(kErrorText).toString().contains(QLatin1String("Syntax error")));
  }
};

SHEETVIEW_PLUGIN_TEST_MAIN(MermaidTest)
#include "MermaidTest.moc"
