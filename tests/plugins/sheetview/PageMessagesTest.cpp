// What page scripts post, as the handler of a renderer's view receives it:
// the JSON forms, the values dropped, the messages the view keeps, pages and
// frames that get no bridge or are not heard, and handlers that change or go.
#include "PluginTestSupport.h"

#include "plugins/webapi/PageMessages.h"

#include <QTemporaryDir>

using sheetview_plugin_test::evaluate;
using sheetview_plugin_test::Host;
using sheetview_plugin_test::renderer;

namespace {

// Drives real pages through the plug-in's renderer and compares the text that reaches a view's
// message handler with what the page scripts posted. Most tests make a Host, load a page and wait
// for a sentinel posted last; as messages arrive in order, anything absent once the sentinel is
// there was dropped, not late. Where a view is gone or must stay silent, a second Host or a
// counter in the page title shows that enough time has passed.
constexpr int kTimeout = sheetview_test::kEngineTimeoutMs;

// A page titled `title` whose inline script posts each of the values.
QString posting_page(const QString& title, const QStringList& values) {
  // Each value is pasted in as JavaScript source, so a text brings its own quotes: 'one' becomes
  // postMessage('one'); in the script. An empty list leaves the script empty, for tests that post
  // later with evaluate.
  QString posts;
  for (const QString& value : values)
    posts += QStringLiteral("window.webkit.messageHandlers.kiv.postMessage(%1);").arg(value);
  // Both places are filled by one call, so a percent sign with a digit inside a posted value is
  // not taken for another placeholder.
  return QStringLiteral("<!doctype html><html><head><title>%1</title><script>%2</script></head><body></body></html>")
      .arg(title, posts);
}

// One post without a closing semicolon, so that a test can join two of them into one script.
QString post_script(const QString& value) {
  return QStringLiteral("window.webkit.messageHandlers.kiv.postMessage(%1)").arg(value);
}

// The sentinel as the script writes it, in JavaScript quotes.
const QString kSentinel = QStringLiteral("'sentinel'");
// The same text as the handler gets it: the double quotes are part of the JSON message, and a
// comparison without them fails.
const QString kSentinelJson = QStringLiteral("\"sentinel\"");

// A frame reports to its page what it sees of the bridge; the page posts it.
const QString kFramePage = QStringLiteral(
    "<!doctype html><html><head><title>frames</title><script>"
    "addEventListener('message', event => window.webkit.messageHandlers.kiv.postMessage(event.data));"
    "</script></head><body><iframe srcdoc=\"<script>"
    "try { window.webkit.messageHandlers.kiv.postMessage('from the frame'); } catch (e) {}"
    "parent.postMessage('frame sees ' + typeof window.webkit + ' ' + typeof window.qt, '*');"
    "</script>\"></iframe></body></html>");

// Posts the edit messages every 20 ms and counts the rounds in its title.
const QString kPostingTimerScript = QStringLiteral(
    "let round = 0; setInterval(() => { const kiv = window.webkit.messageHandlers.kiv;"
    " kiv.postMessage('kiv:edit-begin'); kiv.postMessage({t: 'edit', ls: 0, le: 1, text: 'x'});"
    " kiv.postMessage('kiv:edit-end'); document.title = 'round ' + (++round); }, 20);");

}  // namespace

// The tests share only the temporary folder, which serves as base or root of their pages. Each
// test makes its own Host, so no recorded message carries over to the next one.
class PageMessagesTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;

 private slots:
  void initTestCase() { QVERIFY(folder_.isValid()); }

  // Also the posts of an inline script, made before the bridge is up.
  void passesStringsAndObjectsAsJsonTextInOrder() {
    Host host;
    // The doubled backslashes leave escapes for JavaScript to read, so the posted text holds a
    // real line break and a real é.
    const QStringList posts = {QStringLiteral("'kiv:edit-end'"),
                               QStringLiteral("{t: 'edit', ls: 3, le: 5, text: 'new \"line\"\\n\\u00e9'}"),
                               QStringLiteral("[1, 'two']"), QStringLiteral("'kiv:edit-begin'"), kSentinel};
    QVERIFY(host.showHtml(posting_page(QStringLiteral("json"), posts), folder_.path(), QStringLiteral("json")));
    QVERIFY(host.waitFor(kSentinelJson));
    // Keys come back in alphabetical order (le, ls, t, text), not in the order the script wrote
    // them. The line break is escaped again, while é stands as itself.
    const QStringList expected = {QString::fromLatin1(page_messages::kEditEnd),
                                  QStringLiteral("{\"le\":5,\"ls\":3,\"t\":\"edit\",\"text\":\"new \\\"line\\\"\\né\"}"),
                                  QStringLiteral("[1,\"two\"]"), QString::fromLatin1(page_messages::kEditBegin),
                                  kSentinelJson};
    QCOMPARE(host.messages, expected);
  }

  void dropsWhatIsNotTextOrStructure_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("warning");
    // The whole text of each warning matters, because the test has to announce it word for word
    // before it appears.
    const QString unserializable = QStringLiteral("[sheetview] dropped page message: unserializable body");
    const QString surrogate =
        QStringLiteral("[sheetview] dropped page message: a text holds an unpaired surrogate");
    QTest::newRow("number") << QStringLiteral("42") << unserializable;
    QTest::newRow("boolean") << QStringLiteral("true") << unserializable;
    QTest::newRow("null") << QStringLiteral("null") << unserializable;
    QTest::newRow("half a surrogate pair") << QStringLiteral("'\\ud800'") << surrogate;
    // One bad text inside an object drops the whole message, not just that field.
    QTest::newRow("half a pair inside an object") << QStringLiteral("{text: 'a\\udc00'}") << surrogate;
  }
  void dropsWhatIsNotTextOrStructure() {
    QFETCH(QString, value);
    QFETCH(QString, warning);
    Host host;
    QVERIFY(host.showHtml(posting_page(QStringLiteral("drops"), {}), folder_.path(), QStringLiteral("drops")));
    // Has to come before the post. Qt Test also fails the row when the announced warning never
    // appears, so this checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    // Value and sentinel go out in one script, which fixes their order: when the sentinel is in
    // the list, the value has already been handled.
    evaluate(host.view, post_script(value) + QLatin1Char(';') + post_script(kSentinel));
    QVERIFY(host.waitFor(kSentinelJson));
    QCOMPARE(host.messages, QStringList{kSentinelJson});
  }

  void keepsRenderDoneFromTheHandler() {
    Host host;
    QVERIFY(host.showHtml(posting_page(QStringLiteral("render"), {QStringLiteral("'kiv:render-done'"), kSentinel}),
                          folder_.path(), QStringLiteral("render")));
    QVERIFY(host.waitFor(kSentinelJson));
    // The sentinel was posted after render-done, so a list with the sentinel alone shows that the
    // view kept render-done to itself.
    QCOMPARE(host.messages, QStringList{kSentinelJson});
  }

  void framesGetNoBridge() {
    Host host;
    QVERIFY(host.showHtml(kFramePage, folder_.path(), QStringLiteral("frames")));
    QVERIFY(host.waitFor(QStringLiteral("\"frame sees undefined undefined\"")));
    // The frame tries its own post before it reports to the parent, so a bridge in the frame would
    // have put "from the frame" into this list too.
    QCOMPARE(host.messages, QStringList{QStringLiteral("\"frame sees undefined undefined\"")});
  }

  // The entry with a fragment is still the page the view loaded; a URL the
  // page gave itself is not.
  void hearsOnlyTheEntryPage() {
    Host host;
    QVERIFY(host.showHtml(posting_page(QStringLiteral("entry"), {}), folder_.path(), QStringLiteral("entry")));
    evaluate(host.view, QStringLiteral("location.hash = 'part'"));
    // The view learns of the new URL some time after the script has changed it. Posting before
    // that would test the old URL.
    QTRY_COMPARE_WITH_TIMEOUT(sheetview_plugin_test::inner(host.view)->url().fragment(), QStringLiteral("part"),
                              kTimeout);
    evaluate(host.view, post_script(QStringLiteral("'with a fragment'")));
    QVERIFY(host.waitFor(QStringLiteral("\"with a fragment\"")));

    // Changes the URL without loading anything: the page and its bridge stay as they are, so only
    // the URL can be the reason for dropping the next post.
    evaluate(host.view, QStringLiteral("history.pushState(null, '', 'elsewhere.html')"));
    QTRY_COMPARE_WITH_TIMEOUT(sheetview_plugin_test::inner(host.view)->url().fileName(),
                              QStringLiteral("elsewhere.html"), kTimeout);
    evaluate(host.view, post_script(QStringLiteral("'elsewhere'")));
    evaluate(host.view, QStringLiteral("history.back()"));
    // Going back is asynchronous too. The entry's URL ends in a slash, so its file name is empty,
    // while the pushed one has elsewhere.html.
    QTRY_VERIFY_WITH_TIMEOUT(sheetview_plugin_test::inner(host.view)->url().fileName().isEmpty(), kTimeout);
    evaluate(host.view, post_script(kSentinel));
    QVERIFY(host.waitFor(kSentinelJson));
    // 'elsewhere' was posted between these two and is missing, while the sentinel shows that the
    // view listens again after the return.
    QCOMPARE(host.messages, (QStringList{QStringLiteral("\"with a fragment\""), kSentinelJson}));
  }

  // Nothing at all once the view serves a document, edit messages included.
  void servedDocumentPassesNothingOn() {
    Host host;
    WebDocument document;
    document.html = QStringLiteral("<!doctype html><html><head><title>document</title></head><body><script>%1"
                                   "</script></body></html>")
                        .arg(kPostingTimerScript)
                        .toUtf8();
    document.root = folder_.path();
    document.entry = QStringLiteral("index.html");
    // The page's timer is an inline script, so it needs both this policy and allow_scripts to run
    // at all.
    document.csp = "default-src 'none'; script-src 'unsafe-inline'";
    document.allow_scripts = true;
    QVERIFY(renderer()->load_document(host.view, document));
    host.show();
    // Rounds of posts pass while the title changes; the bridge is up long before.
    const auto rounds = [&] {
      // "round 12" gives 12. The title before the first round is no number and gives 0, so the
      // wait simply goes on.
      return sheetview_plugin_test::title(host.view).remove(QStringLiteral("round ")).toInt();
    };
    // No sentinel can arrive here, so the title does the counting. A round sets it after its three
    // posts, so ten rounds mean at least 30 posts that did not throw.
    QTRY_VERIFY_WITH_TIMEOUT(rounds() >= 10, kTimeout);
    QCOMPARE(evaluate(host.view, QStringLiteral("typeof window.webkit.messageHandlers.kiv")).toString(),
             QStringLiteral("object"));
    QCOMPARE(host.messages, QStringList());
  }

  void handlerMayReplaceItself() {
    Host host;
    QStringList first;
    QStringList second;
    // Takes the place of the recorder that Host installed, so this test reads its own two lists
    // and not host.messages.
    renderer()->set_message_handler(host.view, [&](const QString& json) {
      first.append(json);
      // Swaps the handler while it is still running. The message in hand stays with the first one,
      // and the next goes to the second.
      renderer()->set_message_handler(host.view, [&](const QString& later) { second.append(later); });
    });
    QVERIFY(host.showHtml(posting_page(QStringLiteral("replace"), {QStringLiteral("'one'"), QStringLiteral("'two'")}),
                          folder_.path(), QStringLiteral("replace")));
    QTRY_COMPARE_WITH_TIMEOUT(second, QStringList{QStringLiteral("\"two\"")}, kTimeout);
    QCOMPARE(first, QStringList{QStringLiteral("\"one\"")});
  }

  // A tab may close when its page says so.
  void handlerMayDeleteTheView() {
    Host host;
    int calls = 0;
    // Deletes the view from inside the view's own call to the handler, and clears the pointer so
    // that the wait below can see it.
    renderer()->set_message_handler(host.view, [&](const QString&) {
      ++calls;
      delete host.view;
      host.view = nullptr;
    });
    // Shown and loaded by hand because showHtml keeps asking the view for its title, and this view
    // disappears during the load.
    host.show();
    renderer()->load_html(host.view, posting_page(QStringLiteral("closing"), {QStringLiteral("'close'"),
                                                                             QStringLiteral("'after'")}),
                          QUrl::fromLocalFile(folder_.path() + QLatin1Char('/')));
    QTRY_VERIFY_WITH_TIMEOUT(!host.view, kTimeout);
    // Loading a whole second page gives the 'after' post time to arrive. Without it, calls could
    // be 1 merely because the check came early.
    Host clock;
    QVERIFY(clock.showHtml(posting_page(QStringLiteral("clock"), {kSentinel}), folder_.path(),
                           QStringLiteral("clock")));
    QVERIFY(clock.waitFor(kSentinelJson));
    QCOMPARE(calls, 1);
  }

  // Another view's page, posting on a timer too, keeps the time.
  void deletedViewIsNeverCalledBack() {
    // With no values the page holds one empty script element, and the replacement puts the timer
    // inside it.
    const QString page = posting_page(QStringLiteral("timer"), {}).replace(
        QStringLiteral("<script>"),
        QStringLiteral("<script>setInterval(() => window.webkit.messageHandlers.kiv.postMessage('tick'), 20);"));
    Host clock;
    QVERIFY(clock.showHtml(page, folder_.path(), QStringLiteral("timer")));
    auto doomed = std::make_unique<Host>();
    // Calls before and after the deletion; the handler outlives the test's frame.
    auto calls = std::make_shared<std::pair<int, int>>(0, 0);
    auto deleted = std::make_shared<bool>(false);
    // Captures copies of the shared pointers, so even a late call would find its counters alive
    // and be counted rather than touch a dead stack frame.
    renderer()->set_message_handler(doomed->view, [calls, deleted](const QString&) {
      ++(*deleted ? calls->second : calls->first);
    });
    QVERIFY(doomed->showHtml(page, folder_.path(), QStringLiteral("timer")));
    // The handler must have been called at least once before the deletion, or a count of zero
    // afterwards would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(calls->first > 0, kTimeout);

    delete doomed->view;
    *deleted = true;
    // Forgets the earlier ticks, so the ten awaited next all come after the deletion. At 20 ms
    // each that is about 200 ms, in which the deleted page would have ticked about as often.
    clock.messages.clear();
    QTRY_VERIFY_WITH_TIMEOUT(clock.messages.size() >= 10, kTimeout);
    QCOMPARE(calls->second, 0);
  }
};

SHEETVIEW_PLUGIN_TEST_MAIN(PageMessagesTest)
#include "PageMessagesTest.moc"
