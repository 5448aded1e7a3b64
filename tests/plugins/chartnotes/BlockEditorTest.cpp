// The preview page's block editor in the real web renderer, heard through
// the provider's edit handler: opening a block by double-clicking it, saving
// into the Markdown, closing without a change, the guard against reopening
// at once, and copying plain text only.
#include "ChartnotesTestSupport.h"

#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>

using chartnotes_test::begin_event;
using chartnotes_test::edit_event;
using chartnotes_test::end_event;
using chartnotes_test::Event;
using chartnotes_test::PreviewHost;

namespace {

constexpr int kTimeout = chartnotes_test::kEngineTimeoutMs;

// The paragraph on the 0-based lines 3 and 4.
const QString kEditText = QStringLiteral("# Title\nsub\n\nbeta alpha beta\ngamma delta\n\nlast\n");

// Page helpers: openBlock(ls) double-clicks the block of line ls the way a
// script can (no selection); press(name, ctrl) presses a key in the editor.
const QString kHelpers = QStringLiteral(
    "window.openBlock = (ls) => document.querySelector('[data-ls=\"' + ls + '\"]')"
    ".dispatchEvent(new MouseEvent('dblclick', { bubbles: true }));"
    "window.editor = () => document.querySelector('textarea.kiv-block-edit');"
    "window.press = (name, ctrl) => editor().dispatchEvent(new KeyboardEvent('keydown',"
    " { key: name, ctrlKey: ctrl, bubbles: true, cancelable: true })); true");

// text as a JavaScript string literal.
QString js_string(const QString& text) {
  // QJsonDocument takes only an array or an object at its top, so the text is wrapped in an array
  // and the brackets are cut off again. For a line feed between a and b, ["a\nb"] becomes "a\nb",
  // with quotes and escapes in place.
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
}

// The value and both ends of the selection come back as one JSON string, so a single comparison
// covers all three. Without an open editor the string is "null".
const QString kEditorSelection = QStringLiteral(
    "JSON.stringify((() => { const area = editor(); return area && [area.value, area.selectionStart,"
    " area.selectionEnd]; })())");

}  // namespace

// One preview window serves all the tests. A test renders a Markdown text, opens a block, closes
// it in some way and then checks two results: the events the provider reported, and the page's own
// variable raw, which holds the Markdown after the edit.
class BlockEditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<PreviewHost> host_;

  // Events of the test before are dropped first. The helpers live in the page and are gone after a
  // load, so they are put in again once the new page is ready; their script ends in true, which
  // shows here that it ran through.
  bool render(const QString& markdown) {
    host_->events.clear();
    return host_->render(markdown) && host_->run(kHelpers).toBool();
  }

 private slots:
  // The renderer must be set before the host is made, because the host's constructor already asks
  // the provider for a view and sets the edit handler. The window must be active so that key
  // presses and focus changes reach the page.
  void initTestCase() {
    chartnotes_test::provider()->set_web_renderer(chartnotes_test::renderer());
    host_ = std::make_unique<PreviewHost>();
    host_->show();
    QVERIFY(QTest::qWaitForWindowActive(&host_->window));
  }

  // The view is destroyed here, while the test is still running, and not later with the test
  // object.
  void cleanupTestCase() { host_.reset(); }

  // A real double click on the second "beta" of the paragraph.
  void doubleClickEditsTheBlockAndSavingReportsTheEdit() {
    QVERIFY(render(kEditText));
    // "beta alpha " takes 11 characters, so the second "beta" is the range from 11 to 15. The
    // script returns the middle of its box in page coordinates.
    const QVariantList point =
        host_->run(QStringLiteral("(() => { const text = document.querySelector('p[data-ls=\"3\"]').firstChild;"
                                  " const range = document.createRange(); range.setStart(text, 11);"
                                  " range.setEnd(text, 15); const box = range.getBoundingClientRect();"
                                  " return [box.left + box.width / 2, box.top + box.height / 2]; })()"))
            .toList();
    QCOMPARE(point.size(), 2);
    // Through the window, so the page sees two presses and a double click.
    const QWidget* page = sheetview_plugin_test::inner(host_->view);
    // The event goes to the top window, so the point is mapped from the web view to the window
    // first.
    QTest::mouseDClick(host_->window.windowHandle(), Qt::LeftButton, {},
                       page->mapTo(&host_->window, QPoint(point[0].toInt(), point[1].toInt())));
    QVERIFY(host_->waitForEvents({begin_event()}));
    // The editor opens with the whole source of the block, and the word that was double-clicked is
    // selected at the same offsets, 11 to 15.
    QCOMPARE(host_->run(kEditorSelection).toString(),
             QStringLiteral(R"(["beta alpha beta\ngamma delta",11,15])"));

    // The word is still selected, so typing replaces it instead of adding to it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("BETA"));
    // Keys reach the page asynchronously. Saving before the text has arrived could store a
    // half-typed word.
    QTRY_COMPARE_WITH_TIMEOUT(host_->run(QStringLiteral("editor().value")).toString(),
                              QStringLiteral("beta alpha BETA\ngamma delta"), kTimeout);
    QTest::keyClick(host_->window.windowHandle(), Qt::Key_Return, Qt::ControlModifier);
    QVERIFY(host_->waitForEvents(
        {begin_event(), edit_event(3, 5, QStringLiteral("beta alpha BETA\ngamma delta")), end_event()}));
    QCOMPARE(host_->run(QStringLiteral("raw")).toString(),
             QStringLiteral("# Title\nsub\n\nbeta alpha BETA\ngamma delta\n\nlast\n"));
    // The host only records events and renders nothing again, so the new paragraph is the page's
    // own work.
    QCOMPARE(host_->run(QStringLiteral("document.querySelector('p[data-ls=\"3\"]').textContent")).toString(),
             QStringLiteral("beta alpha BETA\ngamma delta"));
    // With the editor gone the query gives null, which arrives as an empty QVariant.
    QCOMPARE(host_->run(QStringLiteral("editor()")), QVariant());
  }

  void doubleClickRightAfterACloseIsIgnored() {
    // The extra paragraph gives this page a text of its own, since render() recognises a loaded
    // page by its text.
    QVERIFY(render(kEditText + QStringLiteral("\nguard\n")));
    // All three steps run in one script, so the second double click falls within the guard time
    // however slow the test is.
    QCOMPARE(host_->run(QStringLiteral("openBlock(3); press('Escape', false); openBlock(3); !!editor()")).toBool(), false);
    QVERIFY(host_->waitForEvents({begin_event(), end_event()}));
    // The wait is taken from the page's own guard time, with 20 ms to spare, so it follows a
    // change of that value.
    host_->run(QStringLiteral("setTimeout(() => openBlock(3), kivReopenGuardMs + 20)"));
    // The recorded events add up over the test. The third one shows that the block opened again.
    QVERIFY(host_->waitForEvents({begin_event(), end_event(), begin_event()}));
    QVERIFY(host_->run(QStringLiteral("!!editor()")).toBool());
    host_->run(QStringLiteral("press('Escape', false)"));
    QVERIFY(host_->waitForEvents({begin_event(), end_event(), begin_event(), end_event()}));
  }

  // ls and le give the block's lines with le exclusive, text is what the editor holds on closing,
  // close is the script that closes it, and saved is the whole Markdown afterwards. The texts
  // differ from row to row because render() needs a new one to notice the load.
  void savingReplacesTheBlocksSourceLines_data() {
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<int>("ls");
    QTest::addColumn<int>("le");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("saved");
    const QString save = QStringLiteral("press('Enter', true)");
    QTest::newRow("emptied: the blank line after it goes too")
        << "a1\n\nb1\n\nc1\n" << 2 << 3 << "" << save << "a1\n\nc1\n";
    QTest::newRow("emptied: every blank line after it") << "a2\n\nb2\n\n\n\nc2\n" << 2 << 3 << "" << save
                                                        << "a2\n\nc2\n";
    QTest::newRow("emptied last block: the blank lines before it go")
        << "# A3\n\np3\n" << 2 << 3 << "" << save << "# A3\n";
    QTest::newRow("emptied last block with blank lines after it")
        << "# A4\n\n\np4\n\n\n" << 3 << 4 << "" << save << "# A4\n";
    QTest::newRow("only white space counts as emptied") << "a5\n\nb5\n\nc5\n" << 2 << 3 << " \t\n" << save
                                                        << "a5\n\nc5\n";
    QTest::newRow("emptied only block") << "only6\n" << 0 << 1 << "" << save << "";
    QTest::newRow("emptied first block") << "a7\n\nb7\n" << 0 << 1 << "" << save << "b7\n";
    QTest::newRow("replaced: keeps the line feed") << "a8\n\nb8\n\nc8\n" << 2 << 3 << "B8" << save
                                                   << "a8\n\nB8\n\nc8\n";
    // The source has no line feed at its end, and saving must not add one.
    QTest::newRow("replaced last block without a line feed") << "a9\n\nb9" << 2 << 3 << "B9\nB10" << save
                                                             << "a9\n\nB9\nB10";
    QTest::newRow("two lines become one") << "a11\n\nb11\nb12\n\nc11" << 2 << 4 << "b11" << save
                                          << "a11\n\nb11\n\nc11";
    QTest::newRow("losing focus saves") << "a13\n\nb13\n" << 2 << 3 << "B13" << "editor().blur()"
                                        << "a13\n\nB13\n";
  }
  void savingReplacesTheBlocksSourceLines() {
    QFETCH(QString, markdown);
    QFETCH(int, ls);
    QFETCH(int, le);
    QFETCH(QString, text);
    QFETCH(QString, close);
    QFETCH(QString, saved);
    QVERIFY(render(markdown));
    // The number goes in first, then the text and the closing script in one call, so that a
    // percent sign in the text could not be taken for a place marker.
    host_->run(QStringLiteral("openBlock(%1); editor().value = %2; %3")
                   .arg(ls)
                   .arg(js_string(text), close));
    // The event carries the text just as it was in the editor, white space included, even where
    // the page removes the block and its blank lines.
    QVERIFY(host_->waitForEvents({begin_event(), edit_event(ls, le, text), end_event()}));
    QCOMPARE(host_->run(QStringLiteral("raw")).toString(), saved);
  }

  void closingWithoutAChangeReportsNoEdit_data() {
    QTest::addColumn<QString>("close");
    QTest::newRow("Escape") << "press('Escape', false)";
    QTest::newRow("Escape after a change") << "editor().value = 'changed'; press('Escape', false)";
    QTest::newRow("saved unchanged") << "press('Enter', true)";
    QTest::newRow("unchanged, focus lost") << "editor().blur()";
  }
  void closingWithoutAChangeReportsNoEdit() {
    QFETCH(QString, close);
    // The row's name is part of the text, which makes each page's Markdown different, as render()
    // needs.
    const QString markdown = QStringLiteral("a\n\nblock %1\n").arg(QLatin1String(QTest::currentDataTag()));
    QVERIFY(render(markdown));
    host_->run(QStringLiteral("openBlock(2); ") + close);
    // An edit event would come between these two and break the comparison, so this also proves
    // that none was sent.
    QVERIFY(host_->waitForEvents({begin_event(), end_event()}));
    QCOMPARE(host_->run(QStringLiteral("raw")).toString(), markdown);
    // The paragraph has to stand in its place again, not the text area.
    QCOMPARE(host_->run(QStringLiteral("document.querySelector('[data-ls=\"2\"]').tagName")).toString(),
             QStringLiteral("P"));
    QCOMPARE(host_->run(QStringLiteral("editor()")), QVariant());
  }

  void copyPutsPlainTextOnly() {
    QVERIFY(render(QStringLiteral("Some **bold** and [linked](https://x.org) words\n")));
    host_->run(QStringLiteral("(() => { const range = document.createRange();"
                              " range.selectNodeContents(document.querySelector('#content p'));"
                              " const selection = getSelection(); selection.removeAllRanges();"
                              " selection.addRange(range); })()"));
    sheetview_plugin_test::inner(host_->view)->setFocus();
    // An emptied clipboard makes sure that the text found below comes from this copy.
    QApplication::clipboard()->clear();
    QTest::keyClick(host_->window.windowHandle(), Qt::Key_C, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::clipboard()->text(), QStringLiteral("Some bold and linked words"),
                              kTimeout);
    // A browser normally copies a selection as HTML too, and the bold word and the link would be
    // kept there.
    QVERIFY(!QApplication::clipboard()->mimeData()->hasHtml());
  }
};

SHEETVIEW_PLUGIN_TEST_MAIN(BlockEditorTest)
#include "BlockEditorTest.moc"
