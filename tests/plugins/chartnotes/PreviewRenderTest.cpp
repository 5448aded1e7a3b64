// Preview pages rendered in the real web renderer with markdown-it: source
// lines, heading ids, links, diagram containers and the lazy Mermaid
// loader, and texts that look like markup. The loader is watched through a
// stand-in Mermaid module in a fixture asset folder.
#include "ChartnotesTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using chartnotes_test::PreviewHost;
using chartnotes_test::RecordingRenderer;

namespace {

// Renders Markdown in the real web engine and then reads the resulting DOM back through small
// scripts. Most tests share one view, host_, which is created after the provider has been given
// recording_ as its renderer. A test that needs other assets sets recording_.folder before it
// renders, and init() clears that choice again before the next test or data row. The Mermaid
// module loads asynchronously, so checks on drawn diagrams poll up to this timeout.
constexpr int kTimeout = chartnotes_test::kEngineTimeoutMs;

// Stands in for Mermaid's module build: records its configuration and its
// runs, and draws every container it is run on as an empty SVG.
const QByteArray kFakeMermaid = R"js(
const state = { config: null, runs: [] };
window.kivFakeMermaid = state;
export default {
  initialize(config) { state.config = config; },
  run(options) {
    const nodes = document.querySelectorAll('.mermaid');
    state.runs.push(nodes.length);
    nodes.forEach((node) => { node.innerHTML = '<svg class="fake-diagram"></svg>'; });
    return Promise.resolve();
  },
};
)js";

const QString kFakeState = QStringLiteral("JSON.stringify(window.kivFakeMermaid || null)");

const QString kDiagramText = QStringLiteral(
    "# T\n\n```mermaid\ngraph TD\nA-->B\n```\n\n```js\nmermaid.run()\n```\n");

}  // namespace

class PreviewRenderTest : public QObject {
  Q_OBJECT

  QTemporaryDir sandbox_;
  RecordingRenderer recording_;
  // A pointer, because the view may only be created once initTestCase() has set the renderer.
  std::unique_ptr<PreviewHost> host_;

  // Evaluates a script expression and returns its result as JSON. The expression is wrapped in an
  // array because a JSON document needs an array or object at its top: an expression giving 3
  // travels as "[3]" and the first element is taken out again. If no valid JSON comes back, the
  // result is an undefined value that matches no expected array.
  QJsonValue value(const QString& script) {
    return QJsonDocument::fromJson(
               host_->run(QStringLiteral("JSON.stringify([%1])").arg(script)).toString().toUtf8())
        .array()
        .first();
  }

  // A folder with markdown-it, and with the stand-in Mermaid when asked.
  QString fixtureFolder(const QString& name, bool with_mermaid) {
    const QString folder = sandbox_.filePath(name);
    QDir().mkpath(folder + QStringLiteral("/mermaid"));
    // QFile::copy does not overwrite, so a second call with the same name fails here without harm
    // and keeps the first copy.
    QFile::copy(chartnotes_test::asset_folder() + QStringLiteral("/markdown-it.min.js"),
                folder + QStringLiteral("/markdown-it.min.js"));
    if (with_mermaid)
      sheetview_test::write_file(folder + QStringLiteral("/mermaid/mermaid.esm.min.mjs"), kFakeMermaid);
    return folder;
  }

 private slots:
  void initTestCase() {
    QVERIFY(sandbox_.isValid());
    chartnotes_test::provider()->set_web_renderer(&recording_);
    host_ = std::make_unique<PreviewHost>();
  }

  // Destroys the view while the renderer object it was set up with still exists.
  void cleanupTestCase() { host_.reset(); }

  void init() { recording_.folder.clear(); }

  void topLevelBlocksCarryTheirSourceLines() {
    QVERIFY(host_->render(QStringLiteral("# H\n\npara one\npara two\n\n- a\n- b\n\n```\ncode\n```\n\n    indented\n")));
    QCOMPARE(value(QStringLiteral("Array.from(document.querySelectorAll('[data-ls]'), (e) => "
                                  "[e.tagName, e.getAttribute('data-ls'), e.getAttribute('data-le')])")),
             QJsonDocument::fromJson(R"([["H1","0","1"],["P","2","4"],["UL","5","8"],["PRE","8","11"],)"
                                     R"(["PRE","12","13"]])")
                 .array());
  }

  // Ids are lower-case, with runs of spaces as one dash and punctuation dropped. A taken id gets
  // the next free number: the second "Intro" becomes intro-1, so "Intro 1" has to become intro-1-1
  // and the last "Intro" intro-2. "!!!" leaves an empty id, and "?" after it becomes "-1".
  void headingsGetUniqueIds() {
    QVERIFY(host_->render(
        QStringLiteral("# Intro\n\n## Intro\n\n### !!!\n\n# ?\n\n# Intro 1\n\n# Intro\n\n#  \u00dcber  2 W\u00f6rter \n")));
    QCOMPARE(value(QStringLiteral("Array.from(document.querySelectorAll('#content :is(h1,h2,h3,h4,h5,h6)'), "
                                  "(h) => h.id)")),
             QJsonArray({"intro", "intro-1", "", "-1", "intro-1-1", "intro-2", QStringLiteral("\u00fcber-2-w\u00f6rter")}));
  }

  void linksWithoutSchemeBecomeWebAddressesOnlyWithAHostAndPath_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("shown");
    QTest::newRow("host and path") << "a.b/c" << "https://a.b/c";
    QTest::newRow("www host and path") << "www.example.org/x" << "https://www.example.org/x";
    QTest::newRow("file beside the document") << "notes.md" << "notes.md";
    QTest::newRow("file in a folder") << "sub/notes.md" << "sub/notes.md";
    QTest::newRow("dot slash") << "./notes.md" << "./notes.md";
    QTest::newRow("dot dot") << "../x.y/z" << "../x.y/z";
    QTest::newRow("fragment") << "#top" << "#top";
    QTest::newRow("absolute path") << "/abs" << "/abs";
    QTest::newRow("mailto") << "mailto:a" << "mailto:a";
    QTest::newRow("web address") << "https://x.org/p" << "https://x.org/p";
  }
  void linksWithoutSchemeBecomeWebAddressesOnlyWithAHostAndPath() {
    QFETCH(QString, href);
    QFETCH(QString, shown);
    QVERIFY(host_->render(QStringLiteral("[link](%1) in %2").arg(href, QLatin1String(QTest::currentDataTag()))));
    // The attribute is read instead of the href property, which the browser would resolve against
    // the page's own address.
    QCOMPARE(host_->run(QStringLiteral("document.querySelector('#content a').getAttribute('href')")).toString(),
             shown);
  }

  void diagramFencesAreDrawnByTheMermaidModule() {
    recording_.folder = fixtureFolder(QStringLiteral("with-mermaid"), true);
    QVERIFY(host_->render(kDiagramText));
    QTRY_COMPARE_WITH_TIMEOUT(host_->run(QStringLiteral("document.querySelectorAll('.mermaid svg').length")).toInt(),
                              1, kTimeout);
    QCOMPARE(value(QStringLiteral("(() => { const d = document.querySelector('div.mermaid');"
                                  " return [d.getAttribute('data-ls'), d.getAttribute('data-le')]; })()")),
             QJsonArray({"2", "6"}));
    QCOMPARE(host_->run(QStringLiteral("document.querySelectorAll('pre > code.language-js').length")).toInt(), 1);
    const QJsonObject state = QJsonDocument::fromJson(host_->run(kFakeState).toString().toUtf8()).object();
    // One entry means a single run, and its value 1 means that run found one container. The js
    // fence added none.
    QCOMPARE(state.value(QStringLiteral("runs")).toArray(), QJsonArray({1}));
    // Whole objects are compared, so an additional setting fails the test just as a missing one
    // does.
    QCOMPARE(state.value(QStringLiteral("config")).toObject(),
             QJsonDocument::fromJson(R"({"startOnLoad":false,"securityLevel":"strict","theme":"default"})").object());
  }

  void mermaidLoadsOnlyForTextsThatNameIt_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<bool>("loads");
    QTest::newRow("named in prose") << "Diagrams come from mermaid later." << true;
    QTest::newRow("not named") << "Diagrams come later." << false;
    QTest::newRow("capitalised") << "Diagrams come from Mermaid later." << false;
  }
  void mermaidLoadsOnlyForTextsThatNameIt() {
    QFETCH(QString, markdown);
    QFETCH(bool, loads);
    recording_.folder = fixtureFolder(QStringLiteral("with-mermaid"), true);
    QVERIFY(host_->render(markdown));
    if (loads) {
      QTRY_VERIFY_WITH_TIMEOUT(host_->run(kFakeState).toString() != QStringLiteral("null"), kTimeout);
      const QJsonObject state = QJsonDocument::fromJson(host_->run(kFakeState).toString().toUtf8()).object();
      // The module ran once but found no container, because the word stood only in prose.
      QCOMPARE(state.value(QStringLiteral("runs")).toArray(), QJsonArray({0}));
    } else {
      QCOMPARE(host_->run(QStringLiteral("document.querySelectorAll('link[rel=modulepreload]').length")).toInt(), 0);
      QCOMPARE(host_->run(kFakeState).toString(), QStringLiteral("null"));
    }
  }

  // Without the module the container keeps the diagram's source as text.
  // In a view of its own: an engine keeps the modules it fetched by address
  // for a while, and every fixture folder is served at the same address, so
  // the shared view could still hand this page the stand-in an earlier case
  // imported.
  void withoutMermaidDiagramsShowTheirSource() {
    // The mermaid folder exists but is empty, so the page's import has nothing to load.
    recording_.folder = fixtureFolder(QStringLiteral("without-mermaid"), false);
    PreviewHost own;
    QVERIFY(own.render(kDiagramText + QStringLiteral("\nafter")));
    // textContent returns decoded text, so the arrow reads --> even though it is escaped in the
    // HTML.
    QCOMPARE(own.run(QStringLiteral("document.querySelector('div.mermaid').textContent")).toString(),
             QStringLiteral("graph TD\nA-->B\n"));
    QCOMPARE(own.run(QStringLiteral("document.querySelector('#content > p:last-child').textContent")).toString(),
             QStringLiteral("after"));
  }

  // The first two rows end in a heading, which appears only if the markup before it swallowed
  // neither the rest of the text nor the page's script.
  void textsThatLookLikeMarkupRender_data() {
    QTest::addColumn<QString>("markdown");
    QTest::newRow("comment opener, then a script tag") << "<!-- note\n<script>\n\n# After";
    QTest::newRow("script end tag") << "</script><script>alert(1)</script>\n\n# After";
    QTest::newRow("empty") << "";
  }
  void textsThatLookLikeMarkupRender() {
    QFETCH(QString, markdown);
    QVERIFY(host_->render(markdown));
    // An empty text has no heading to look for, so the content element itself must be empty.
    if (markdown.isEmpty()) {
      QCOMPARE(host_->run(QStringLiteral("document.getElementById('content').innerHTML")).toString(), QString());
      return;
    }
    QCOMPARE(host_->run(QStringLiteral("document.querySelector('#content h1').textContent")).toString(),
             QStringLiteral("After"));
    // The tags must appear as text, so no script element may exist inside the content.
    QCOMPARE(host_->run(QStringLiteral("document.querySelectorAll('#content script').length")).toInt(), 0);
  }
};

SHEETVIEW_PLUGIN_TEST_MAIN(PreviewRenderTest)
#include "PreviewRenderTest.moc"
