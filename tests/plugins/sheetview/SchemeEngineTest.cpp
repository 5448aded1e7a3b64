// The two scheme handlers in a real offscreen web engine: an HTML page on
// "kiv-asset" with its modules and style sheets, and served documents on
// "kiv-doc" under their policies. Loads are probed with style sheets,
// whose load and error events say whether the handler answered.
#include "SheetviewTestSupport.h"

#include "plugins/sheetview/DocSchemes.h"

#include <QDir>
#include <QTemporaryDir>

#include <filesystem>

using sheetview_test::WebHarness;

namespace {

// An HTML page whose module imports a chunk below its folder, as Mermaid's
// module build does.
const QByteArray kModulePage =
    "<!doctype html><html><head><title>assets</title>"
    "<script type=\"module\" src=\"mermaid/x.mjs\"></script></head><body></body></html>";
// The import is relative to the module's own URL, so it asks for
// mermaid/chunks/mermaid.esm.min/y.mjs below the asset folder. The title changes only when both
// modules have arrived and run.
const QByteArray kModuleX =
    "import { answer } from './chunks/mermaid.esm.min/y.mjs'; document.title = 'module ' + answer;";
// The number in the final title comes from here, so "module 42" cannot appear without the chunk.
const QByteArray kModuleY = "export const answer = 42;";

// A page whose data: frame tries a style sheet of the folder and posts what
// happened; the page shows it as its title.
const QByteArray kDataFramePage =
    "<!doctype html><html><head><title>frame</title><script>"
    "addEventListener('message', event => { document.title = event.data; });"
    "</script></head><body><iframe src=\"data:text/html,<link rel=stylesheet href='kiv-asset://assets/x.css' "
    "onload='parent.postMessage(&quot;load&quot;, &quot;*&quot;)' "
    "onerror='parent.postMessage(&quot;error&quot;, &quot;*&quot;)'>\"></iframe></body></html>";

// Starts loading url as a style sheet of the page (from beside the page's
// own scripts); probeOutcome later says "load" or "error".
QString probe_script(const QString& url) {
  // The function wrapper keeps url and link local, so the script can run many times in one page.
  // Outcomes are stored under the URL as written, and both listeners are set before the link is
  // added, so no event is missed.
  return QStringLiteral(
             "(() => { window.outcome = window.outcome || {}; const url = '%1';"
             " const link = document.createElement('link'); link.rel = 'stylesheet'; link.href = url;"
             " link.onload = () => { outcome[url] = 'load'; }; link.onerror = () => { outcome[url] = 'error'; };"
             " document.head.appendChild(link); })()")
      .arg(url);
}

// Gives an empty text until an event has come, so a caller can poll it and never take "not yet"
// for an outcome.
QString outcome_script(const QString& url) {
  return QStringLiteral("(window.outcome && window.outcome['%1']) || ''").arg(url);
}

// Marks the root element when the page's own inline script runs.
const QByteArray kInlineScriptPage =
    "<!doctype html><html><head><title>doc</title></head><body>"
    "<script>document.documentElement.setAttribute('data-ran', 'yes')</script></body></html>";
// The script stands before the head tag, so a policy that took effect only from that tag on would
// come too late to stop it.
const QByteArray kScriptBeforeHeadPage =
    "<!doctype html><script>document.documentElement.setAttribute('data-ran', 'yes')</script>"
    "<html><head><title>doc</title></head><body></body></html>";
// The same script after a comment an HTML parser ends early.
const QByteArray kScriptAfterShortCommentPages[] = {
    "<!--><script>document.documentElement.setAttribute('data-ran', 'yes')</script>-->"
    "<html><head><title>doc</title></head><body></body></html>",
    "<!---><script>document.documentElement.setAttribute('data-ran', 'yes')</script>-->"
    "<html><head><title>doc</title></head><body></body></html>",
    "<!-- a --!><script>document.documentElement.setAttribute('data-ran', 'yes')</script>-->"
    "<html><head><title>doc</title></head><body></body></html>",
};
// The link is relative, so the colour of the text shows which style.css, if any, the handler
// served.
const QByteArray kStyledPage =
    "<!doctype html><html><head><title>doc</title><link rel=\"stylesheet\" href=\"style.css\"></head>"
    "<body>text</body></html>";
// Red means the root's sheet and blue the subfolder's. Without any sheet the text stays black.
const QByteArray kRootStyle = "body { color: rgb(255, 0, 0); }";
const QByteArray kSubfolderStyle = "body { color: rgb(0, 0, 255); }";

}  // namespace

// The asset probes share one view, set up once in initTestCase, since loading a page for each row
// would be slow. Tests that need another entry page or a document make a harness of their own.
class SchemeEngineTest : public QObject {
  Q_OBJECT

  QTemporaryDir sandbox_;
  QString assets_;
  QString root_;
  std::unique_ptr<WebHarness> asset_view_;
  // The handler is given this document's address, so it is a member that lives as long as the
  // view, not a local of initTestCase.
  WebDocument asset_view_document_;

  QUrl docEntry(const WebDocument& document) const {
    return sheetview::doc_entry_url(QString::fromLatin1(sheetview::kDocBase), document.entry);
  }

  // A fresh view serving document; false when the entry did not load.
  bool serve(WebHarness& harness, const WebDocument& document) {
    // Handler and navigation rules are set before the load, as they decide how the entry is
    // answered. The document is passed by address, so callers declare it before the harness, which
    // is then destroyed first.
    harness.engine.docHandler().setDoc(&document);
    harness.page.navDelegate().setDocMode(true);
    harness.page.navDelegate().setDocScripts(document.allow_scripts);
    return harness.loadEntry(docEntry(document));
  }

 private slots:
  void initTestCase() {
    QVERIFY(sandbox_.isValid());
    assets_ = sandbox_.filePath(QStringLiteral("assets"));
    root_ = sandbox_.filePath(QStringLiteral("root"));
    QVERIFY(QDir().mkpath(assets_ + QStringLiteral("/mermaid/chunks/mermaid.esm.min")));
    QVERIFY(QDir().mkpath(assets_ + QStringLiteral("/dir")));
    QVERIFY(QDir().mkpath(root_ + QStringLiteral("/sub dir")));
    // The files that must be refused really exist: CON.css, the one with a backslash in its name
    // and secret.css beside the folder. An error for them therefore means a refusal, not a missing
    // file.
    const struct {
      QString path;
      QByteArray bytes;
    } files[] = {{assets_ + QStringLiteral("/mermaid/x.mjs"), kModuleX},
                 {assets_ + QStringLiteral("/mermaid/chunks/mermaid.esm.min/y.mjs"), kModuleY},
                 {assets_ + QStringLiteral("/x.css"), kRootStyle},
                 {assets_ + QStringLiteral("/CON.css"), kRootStyle},
                 {assets_ + QStringLiteral("/a\\b.css"), kRootStyle},
                 {sandbox_.filePath(QStringLiteral("secret.css")), kRootStyle},
                 {root_ + QStringLiteral("/style.css"), kRootStyle},
                 {root_ + QStringLiteral("/sub dir/style.css"), kSubfolderStyle}};
    for (const auto& file : files) QVERIFY(sheetview_test::write_file(file.path, file.bytes));
    // Two links inside the asset folder, one to the file outside and one to x.css. Where links
    // cannot be made, this throws and ends the set-up.
    std::filesystem::create_symlink(sandbox_.filePath(QStringLiteral("secret.css")).toStdString(),
                                    (assets_ + QStringLiteral("/out.css")).toStdString());
    std::filesystem::create_symlink((assets_ + QStringLiteral("/x.css")).toStdString(),
                                    (assets_ + QStringLiteral("/in.css")).toStdString());

    // One HTML view for the asset probes; its document handler holds a
    // document too, which its asset pages must not reach.
    asset_view_ = std::make_unique<WebHarness>();
    asset_view_document_.root = root_;
    asset_view_document_.entry = QStringLiteral("index.html");
    asset_view_->engine.docHandler().setDoc(&asset_view_document_);
    // Folder and entry page are in place before the load, which asks for the page at once and then
    // for its module.
    asset_view_->engine.assetHandler().setFolder(assets_);
    asset_view_->engine.assetHandler().setEntryPage(kModulePage);
    QVERIFY(asset_view_->loadEntry(QUrl(QString::fromLatin1(sheetview::kAssetBase))));
  }

  // Ends the view while its document still exists. Left to the destructor, the document would go
  // first, as members are destroyed in reverse order.
  void cleanupTestCase() { asset_view_.reset(); }

  void assetPageImportsModulesAndTheirChunks() {
    // The page starts with the title "assets" and the module changes it later, so the title is
    // polled, not read once.
    QTRY_COMPARE_WITH_TIMEOUT(asset_view_->page.title(), QStringLiteral("module 42"),
                              sheetview_test::kEngineTimeoutMs);
  }

  void servesAssetsOnlyBelowTheFolder_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("outcome");
    const QString load = QStringLiteral("load");
    const QString error = QStringLiteral("error");
    QTest::newRow("file") << QStringLiteral("kiv-asset://assets/x.css") << load;
    // The host is compared without regard to case, and the query plays no part in finding the
    // file.
    QTest::newRow("host in capitals") << QStringLiteral("kiv-asset://ASSETS/x.css?v=2") << load;
    QTest::newRow("link inside") << QStringLiteral("kiv-asset://assets/in.css") << load;
    QTest::newRow("other host") << QStringLiteral("kiv-asset://other/x.css") << error;
    QTest::newRow("link leading out") << QStringLiteral("kiv-asset://assets/out.css") << error;
    // %2E is an encoded dot, so the path reads ../secret.css, which on disk would be the file
    // beside the asset folder.
    QTest::newRow("climb") << QStringLiteral("kiv-asset://assets/%2E%2E/secret.css") << error;
    // Starts two folders down: two climbs lead back to the asset folder and the third leaves it,
    // at secret.css.
    QTest::newRow("climb from a chunk folder")
        << QStringLiteral("kiv-asset://assets/mermaid/chunks/%2E%2E/%2E%2E/%2E%2E/secret.css") << error;
    QTest::newRow("reserved device") << QStringLiteral("kiv-asset://assets/CON.css") << error;
    // %5C is an encoded backslash, and a file of exactly that name lies in the folder.
    QTest::newRow("backslash") << QStringLiteral("kiv-asset://assets/a%5Cb.css") << error;
    QTest::newRow("directory") << QStringLiteral("kiv-asset://assets/dir") << error;
    QTest::newRow("missing") << QStringLiteral("kiv-asset://assets/missing.css") << error;
    // style.css exists below the root of the document this view's handler holds, so the error
    // comes from the page's origin and not from a missing file.
    QTest::newRow("document of another origin") << QStringLiteral("kiv-doc://doc/style.css") << error;
  }
  void servesAssetsOnlyBelowTheFolder() {
    QFETCH(QString, url);
    QFETCH(QString, outcome);
    // The page is shared by all rows, but each row has its own URL, so an outcome left by an
    // earlier row cannot answer for this one.
    asset_view_->evaluate(probe_script(url));
    QTRY_COMPARE_WITH_TIMEOUT(asset_view_->evaluate(outcome_script(url)).toString(), outcome,
                              sheetview_test::kEngineTimeoutMs);
  }

  // Larger than what the engine takes as an HTML string.
  void assetPageServesLargePages() {
    WebHarness harness;
    // 4 * 1024 * 1024 is 4,194,304 letters, each one byte and one character, so the length can be
    // compared directly below.
    const QByteArray filler(4 * 1024 * 1024, 'x');
    harness.engine.assetHandler().setEntryPage("<!doctype html><html><head><title>large</title></head><body><p>" +
                                               filler + "</p></body></html>");
    QVERIFY(harness.loadEntry(QUrl(QString::fromLatin1(sheetview::kAssetBase)), sheetview_test::kLargePageTimeoutMs));
    QCOMPARE(harness.page.title(), QStringLiteral("large"));
    // The paragraph is all the body holds, so a page cut short anywhere would give a smaller
    // number.
    QCOMPARE(harness.evaluate(QStringLiteral("document.body.textContent.length")).toInt(), filler.size());
  }

  void dataFrameCannotLoadAnAsset() {
    WebHarness harness;
    harness.engine.assetHandler().setFolder(assets_);
    harness.engine.assetHandler().setEntryPage(kDataFramePage);
    QVERIFY(harness.loadEntry(QUrl(QString::fromLatin1(sheetview::kAssetBase))));
    // The page itself may load x.css, as the "file" row shows. The frame has the origin of a data:
    // URL instead, and its failed load arrives here as the title.
    QTRY_COMPARE_WITH_TIMEOUT(harness.page.title(), QStringLiteral("error"), sheetview_test::kEngineTimeoutMs);
  }

  void appliesTheDocumentPolicyToPageScripts_data() {
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("csp");
    QTest::addColumn<bool>("scripts");
    QTest::addColumn<bool>("ran");
    // An empty policy in a row stands for the default one. Of all the rows, only the one with this
    // policy and scripts switched on expects the script to run.
    const QByteArray inline_allowed = "default-src 'none'; script-src 'unsafe-inline'";
    QTest::newRow("default policy") << kInlineScriptPage << QByteArray() << true << false;
    QTest::newRow("default policy, script before the head") << kScriptBeforeHeadPage << QByteArray() << true << false;
    QTest::newRow("unsafe-inline") << kInlineScriptPage << inline_allowed << true << true;
    QTest::newRow("unsafe-inline, scripts off") << kInlineScriptPage << inline_allowed << false << false;
    // In the same order as kScriptAfterShortCommentPages, because the loop uses one index for
    // both. These texts only name the rows.
    const char* const forms[] = {"<!-->", "<!--->", "--!>"};
    for (std::size_t i = 0; i < std::size(forms); ++i) {
      QTest::addRow("default policy, script after %s", forms[i])
          << kScriptAfterShortCommentPages[i] << QByteArray() << true << false;
      // Each form is tried against both barriers, the default policy and scripts switched off,
      // which makes six rows for the three forms.
      QTest::addRow("unsafe-inline, scripts off, script after %s", forms[i])
          << kScriptAfterShortCommentPages[i] << inline_allowed << false << false;
    }
  }
  void appliesTheDocumentPolicyToPageScripts() {
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, csp);
    QFETCH(bool, scripts);
    QFETCH(bool, ran);
    WebDocument document;
    document.html = html;
    document.root = root_;
    document.entry = QStringLiteral("index.html");
    document.csp = csp;
    document.allow_scripts = scripts;
    WebHarness harness;
    QVERIFY(serve(harness, document));
    // Shows that the page itself arrived, so a missing mark below means a script that was stopped
    // and not a document that failed.
    QCOMPARE(harness.page.title(), QStringLiteral("doc"));
    // A script that did not run leaves no attribute. The engine then returns null, which reads as
    // an empty text.
    QCOMPARE(harness.evaluate(QStringLiteral("document.documentElement.getAttribute('data-ran')")).toString(),
             ran ? QStringLiteral("yes") : QString());
  }

  void servesDocumentFilesFromTheRoot_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("csp");
    QTest::addColumn<QString>("colour");
    const QByteArray styles_allowed = "default-src 'none'; style-src 'self'";
    QTest::newRow("entry at the root") << QStringLiteral("index.html") << styles_allowed
                                       << QStringLiteral("rgb(255, 0, 0)");
    // The subfolder has a style.css of its own in blue, yet red is expected: the relative link
    // leads to the sheet at the root even when the entry is named in a subfolder.
    QTest::newRow("entry in a subfolder") << QStringLiteral("sub dir/page.html") << styles_allowed
                                          << QStringLiteral("rgb(255, 0, 0)");
    // The sheet exists here as well, so black shows that the default policy kept it out.
    QTest::newRow("default policy loads no style") << QStringLiteral("index.html") << QByteArray()
                                                   << QStringLiteral("rgb(0, 0, 0)");
  }
  void servesDocumentFilesFromTheRoot() {
    QFETCH(QString, entry);
    QFETCH(QByteArray, csp);
    QFETCH(QString, colour);
    WebDocument document;
    document.html = kStyledPage;
    document.root = root_;
    document.entry = entry;
    document.csp = csp;
    WebHarness harness;
    QVERIFY(serve(harness, document));
    // Asks for the colour in effect, which tells the red sheet, the blue sheet and no sheet apart
    // in one comparison.
    QCOMPARE(harness.evaluate(QStringLiteral("getComputedStyle(document.body).color")).toString(), colour);
  }
};

SHEETVIEW_TEST_MAIN(SchemeEngineTest)
#include "SchemeEngineTest.moc"
