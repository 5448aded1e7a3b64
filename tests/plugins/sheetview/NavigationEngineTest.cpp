// The navigation policy in a real offscreen web engine. Clicks are the
// user's (mouse events on the view); every call of the outside opener is
// recorded. What a click led to is read once the click on a sentinel link,
// made after it, has reached the policy.
#include "SheetviewTestSupport.h"

#include "plugins/sheetview/DocSchemes.h"

#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>

using sheetview_test::WebHarness;

namespace {

constexpr int kTimeout = sheetview_test::kEngineTimeoutMs;

// Each link stands for one kind of target. The tall block pushes the heading below the visible
// part, so following the anchor has to scroll. The host in the same-host link is the one of the
// document's own address, with https in place of the document scheme.
const QByteArray kDocumentPage =
    "<!doctype html><html><head><title>doc</title></head><body>"
    "<p><a id=\"anchor\" href=\"#part\">part</a></p>"
    "<p><a id=\"page2\" href=\"page2.html\">page 2</a></p>"
    "<p><a id=\"mail\" href=\"mailto:me@example.com\">mail</a></p>"
    "<p><a id=\"web\" href=\"https://example.com/x#top\">web</a></p>"
    "<p><a id=\"same-host\" href=\"https://doc/x\">same host</a></p>"
    "<p><a id=\"download\" href=\"file.bin\" download>download</a></p>"
    "<p><a id=\"sentinel\" href=\"sentinel.html\">sentinel</a></p>"
    "<div style=\"height: 3000px\"></div><h2 id=\"part\">part</h2></body></html>";
// The frame asks for the very address that the main frame was just allowed to load.
const QByteArray kFramePage =
    "<!doctype html><html><head><title>doc</title></head><body><iframe src=\"index.html\"></iframe></body></html>";
// Lets the fixtures lay out and frame; scripts stay off.
const QByteArray kDocumentCsp = "default-src 'none'; style-src 'unsafe-inline'; frame-src 'self'";

// The relative link and the sentinel resolve against the asset address this page is served from.
const QByteArray kHtmlPage =
    "<!doctype html><html><head><title>html</title></head><body>"
    "<p><a id=\"web\" href=\"https://example.com/x\">web</a></p>"
    "<p><a id=\"mail\" href=\"mailto:me@example.com\">mail</a></p>"
    "<p><a id=\"relative\" href=\"other.html\">relative</a></p>"
    "<p><a id=\"file\" href=\"file:///etc/hosts\">file</a></p>"
    "<p><a id=\"asset\" href=\"kiv-asset://assets/x.css\">asset</a></p>"
    "<p><a id=\"blank\" href=\"https://example.com/blank\" target=\"_blank\">blank</a></p>"
    "<p><a id=\"sentinel\" href=\"sentinel.html\">sentinel</a></p></body></html>";

}  // namespace

// Each test builds its own WebHarness, so the recorded decisions and opened addresses start empty.
// The folder and document_ are shared; serve() replaces just the HTML, and the root, entry name
// and policy header stay as initTestCase() set them.
class NavigationEngineTest : public QObject {
  Q_OBJECT

  QTemporaryDir root_;
  // Handed to the document handler by address. As a member it outlives every harness, which is
  // local to a test.
  WebDocument document_;

  QUrl entry() const { return sheetview::doc_entry_url(QString::fromLatin1(sheetview::kDocBase), document_.entry); }

  // The document and the delegate's mode have to be in place before the load, which is judged and
  // answered by them. The entry goes in through loadEntry(); the plain page.load() of the same
  // address in documentEntryLoadsOnlyOncePerArming() is refused.
  bool serve(WebHarness& harness, const QByteArray& html) {
    document_.html = html;
    harness.engine.docHandler().setDoc(&document_);
    harness.page.navDelegate().setDocMode(true);
    harness.page.navDelegate().setDocScripts(false);
    return harness.loadEntry(entry());
  }

  // Leaves document mode alone, so links here come under the other rule, which also opens mail
  // addresses and target=_blank links.
  bool showHtml(WebHarness& harness) {
    harness.engine.assetHandler().setEntryPage(kHtmlPage);
    return harness.loadEntry(QUrl(QString::fromLatin1(sheetview::kAssetBase)));
  }

  // Clicks the element with that id, then the sentinel link, and waits until
  // the policy was asked about the sentinel; true when it was.
  bool clickAndSettle(WebHarness& harness, const QString& id, const QUrl& sentinel) {
    // The first click must leave the page in place, or the sentinel link would no longer be there
    // to click.
    harness.click(id);
    harness.click(QStringLiteral("sentinel"));
    // It is enough that the sentinel was asked about, whatever the verdict; the callers check
    // afterwards that the page still shows its entry.
    return QTest::qWaitFor([&] { return harness.page.decisionFor(sentinel) != nullptr; }, kTimeout);
  }

 private slots:
  void initTestCase() {
    QVERIFY(root_.isValid());
    // These files really exist, so a link to one of them that leads nowhere was refused and did
    // not merely fail to find its target.
    QVERIFY(sheetview_test::write_file(root_.filePath(QStringLiteral("page2.html")), "<p>page 2</p>"));
    QVERIFY(sheetview_test::write_file(root_.filePath(QStringLiteral("sentinel.html")), "<p>sentinel</p>"));
    QVERIFY(sheetview_test::write_file(root_.filePath(QStringLiteral("file.bin")), "bytes"));
    document_.root = root_.path();
    document_.entry = QStringLiteral("index.html");
    document_.csp = kDocumentCsp;
  }

  // Needs no sentinel: the scroll position moving from 0 to something above it is itself the sign
  // that the click was handled.
  void documentAnchorScrolls() {
    WebHarness harness;
    QVERIFY(serve(harness, kDocumentPage));
    QCOMPARE(harness.evaluate(QStringLiteral("window.scrollY")).toInt(), 0);
    harness.click(QStringLiteral("anchor"));
    QTRY_VERIFY_WITH_TIMEOUT(harness.evaluate(QStringLiteral("window.scrollY")).toInt() > 0, kTimeout);
    QVERIFY(harness.opened.isEmpty());
  }

  // An empty list means that the outside opener is not called at all. The last row also shows that
  // the fragment reaches the opener.
  void documentLinksOpenOnlyWebSitesOfOtherHosts_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::newRow("other page") << QStringLiteral("page2") << QList<QUrl>{};
    QTest::newRow("mailto") << QStringLiteral("mail") << QList<QUrl>{};
    QTest::newRow("https on the entry's host") << QStringLiteral("same-host") << QList<QUrl>{};
    QTest::newRow("https on another host") << QStringLiteral("web")
                                           << QList<QUrl>{QUrl(QStringLiteral("https://example.com/x#top"))};
  }
  void documentLinksOpenOnlyWebSitesOfOtherHosts() {
    QFETCH(QString, id);
    QFETCH(QList<QUrl>, opened);
    WebHarness harness;
    QVERIFY(serve(harness, kDocumentPage));
    QVERIFY(clickAndSettle(harness, id, QUrl(QStringLiteral("kiv-doc://doc/sentinel.html"))));
    QCOMPARE(harness.opened, opened);
    QCOMPARE(harness.page.url(), entry());
  }

  // serve() has used up the arming with its own load, so all three further loads of the same
  // address must be refused. Each is one more decision: 1 after serve(), then 2, 3 and 4.
  void documentEntryLoadsOnlyOncePerArming() {
    WebHarness harness;
    QVERIFY(serve(harness, kDocumentPage));
    // A script's reload, the user's reload, and a load the policy was not armed for.
    const std::function<void()> loads[] = {[&] { harness.evaluate(QStringLiteral("location.reload()")); },
                                           [&] { harness.page.triggerAction(QWebEnginePage::Reload); },
                                           [&] { harness.page.load(entry()); }};
    for (const auto& load : loads) {
      // Taken before the load, so the wait ends on this load's decision and last() cannot be the
      // previous one.
      const qsizetype asked = harness.page.decisions.size();
      load();
      QTRY_COMPARE_WITH_TIMEOUT(harness.page.decisions.size(), asked + 1, kTimeout);
      QCOMPARE(harness.page.decisions.last().url, entry());
      QVERIFY(!harness.page.decisions.last().allowed);
    }
    QVERIFY(harness.opened.isEmpty());
    // The refused loads have left the first page standing.
    QCOMPARE(harness.page.title(), QStringLiteral("doc"));
  }

  void documentFrameIsCancelled() {
    WebHarness harness;
    QVERIFY(serve(harness, kFramePage));
    // The first decision is for the entry in the main frame, the second for the frame inside it.
    QTRY_VERIFY_WITH_TIMEOUT(harness.page.decisions.size() == 2, kTimeout);
    const auto& frame = harness.page.decisions[1];
    // Both decisions concern the same address, so the address alone does not settle the verdict.
    QCOMPARE(frame.url, entry());
    QVERIFY(!frame.main_frame);
    QVERIFY(!frame.allowed);
  }

  // The same kind of address opens outside when the user clicks a link to it. Here a script sets
  // it, so it is refused and the opener stays unused.
  void documentScriptNavigationOpensNothing() {
    WebHarness harness;
    QVERIFY(serve(harness, kDocumentPage));
    const QUrl site(QStringLiteral("https://example.com/"));
    harness.evaluate(QStringLiteral("location.href = '%1'").arg(site.toString()));
    QTRY_VERIFY_WITH_TIMEOUT(harness.page.decisionFor(site), kTimeout);
    QVERIFY(!harness.page.decisionFor(site)->allowed);
    QVERIFY(harness.opened.isEmpty());
  }

  void documentDownloadIsCancelled() {
    WebHarness harness;
    QVERIFY(serve(harness, kDocumentPage));
    // Read when the page has judged the request: the engine drops it soon after.
    std::optional<QWebEngineDownloadRequest::DownloadState> state;
    // Qt calls slots in the order of their connection. This one is connected after the harness is
    // built, so it runs after those made while building it and reads the state they left. The
    // optional stays empty until a request is seen, which tells no download from a cancelled one.
    connect(harness.engine.profile(), &QWebEngineProfile::downloadRequested, this,
            [&](QWebEngineDownloadRequest* download) { state = download->state(); });
    harness.click(QStringLiteral("download"));
    QTRY_VERIFY_WITH_TIMEOUT(state.has_value(), kTimeout);
    QCOMPARE(*state, QWebEngineDownloadRequest::DownloadCancelled);
  }

  void htmlLinksOpenOnlyWebAndMailAddresses_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QList<QUrl>>("opened");
    QTest::newRow("https") << QStringLiteral("web") << QList<QUrl>{QUrl(QStringLiteral("https://example.com/x"))};
    QTest::newRow("mailto") << QStringLiteral("mail") << QList<QUrl>{QUrl(QStringLiteral("mailto:me@example.com"))};
    // This link, the file link and the asset link must neither open outside nor replace the page.
    QTest::newRow("relative") << QStringLiteral("relative") << QList<QUrl>{};
    QTest::newRow("file") << QStringLiteral("file") << QList<QUrl>{};
    QTest::newRow("kiv-asset") << QStringLiteral("asset") << QList<QUrl>{};
    // A link with target=_blank asks for a new window, yet its address must reach the opener
    // exactly once, like that of a plain link.
    QTest::newRow("https in a new window")
        << QStringLiteral("blank") << QList<QUrl>{QUrl(QStringLiteral("https://example.com/blank"))};
  }
  void htmlLinksOpenOnlyWebAndMailAddresses() {
    QFETCH(QString, id);
    QFETCH(QList<QUrl>, opened);
    WebHarness harness;
    QVERIFY(showHtml(harness));
    // For the rows that expect nothing, the comparison below holds from the start, so it is this
    // wait that gives a wrong opening time to show.
    QVERIFY(clickAndSettle(harness, id, QUrl(QStringLiteral("kiv-asset://assets/sentinel.html"))));
    // The engine asks about a link to a scheme it does not handle itself
    // (mailto) on a path of its own, which may come after the sentinel.
    QTRY_COMPARE_WITH_TIMEOUT(harness.opened, opened, kTimeout);
    QCOMPARE(harness.page.url(), QUrl(QString::fromLatin1(sheetview::kAssetBase)));
  }

  void htmlPageNeverLeavesItsEntryByItself() {
    WebHarness harness;
    QVERIFY(showHtml(harness));
    const QUrl site(QStringLiteral("https://example.com/"));
    harness.evaluate(QStringLiteral("location.href = '%1'").arg(site.toString()));
    harness.page.triggerAction(QWebEnginePage::Reload);
    // The three decisions are the entry's own load, the script's change of address and the reload,
    // so index 2 is the reload.
    QTRY_COMPARE_WITH_TIMEOUT(harness.page.decisions.size(), 3, kTimeout);
    QVERIFY(!harness.page.decisionFor(site)->allowed);
    QVERIFY(!harness.page.decisions[2].allowed);
    QVERIFY(harness.opened.isEmpty());
    // The title is still the first page's, so neither attempt replaced it.
    QCOMPARE(harness.page.title(), QStringLiteral("html"));
  }
};

SHEETVIEW_TEST_MAIN(NavigationEngineTest)
#include "NavigationEngineTest.moc"
