// The editor tab's Markdown and HTML preview: switching, when it renders,
// the page's edits coming back, and a reload. The web page is the test
// provider's real web view; without a host the plain preview shows.
#include <QApplication>
#include <QDir>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "AppTest.h"
#include "EditorTabTestSupport.h"
#include "TestMarkdownProvider.h"
#include "app/editor/EditorWidget.h"
#include "app/find/FindBar.h"
#include "app/plugins/MarkdownPreview.h"
#include "app/plugins/WebPreviewHost.h"
#include "app/settings/FontManager.h"
#include "app/theme/ThemeManager.h"
#include "app/view/TextView.h"

using editor_tab_test::fs;
using editor_tab_test::no_plugins;
using editor_tab_test::write_file;
using kiv_app::EditorWidget;

namespace {

// Lines 0-5: a heading, a blank line, two paragraphs of two lines, a blank
// line; the text ends with a break.
constexpr char kNotes[] = "# Notes\n\nFirst line\nsecond line\n\nLast\n";

// Reads the text straight from the piece table, so a test compares what the document holds and not
// what the source view or a preview displays.
QString document_text(const EditorWidget& tab) {
  const editor::PieceTable& table = tab.document()->table();
  return QString::fromStdString(table.substr(0, table.size()));
}

// Keeps the first argument of each emission, in order. A spy that saw nothing gives an empty list,
// so "no message" is checked with the same comparison as an expected one.
QStringList messages(const QSignalSpy& spy) {
  QStringList texts;
  for (const QList<QVariant>& call : spy) texts << call.at(0).toString();
  return texts;
}

}  // namespace

// One provider and one host serve all the tests, while each test builds its own tab. Counts on the
// provider therefore carry over unless init() resets them.
class EditorWidgetPreviewTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  TestMarkdownProvider provider;
  // Declared after the provider, so it is destroyed first, while the provider whose address it was
  // given still exists.
  kiv_app::WebPreviewHost host;

  // A tab over `name` holding `text`, its preview shown through the test
  // provider, the first render done.
  std::unique_ptr<EditorWidget> shown_tab(const QString& name = QStringLiteral("notes.md"),
                                          const QByteArray& text = kNotes) {
    auto tab = std::make_unique<EditorWidget>(no_plugins(), &host);
    // The QVERIFY macros return without a value and cannot be used in this helper, so a failed
    // load comes back as null and each caller checks the pointer.
    if (!tab->load_file(fs(write_file(dir, name, text)))) return nullptr;
    // The first render runs inside this call. Tests that use this helper therefore start at
    // provider.renders == 1, and one more render reads as 2.
    tab->toggle_preview();
    return tab;
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir.isValid());
    // The second argument stays null, which leaves HTML without a provider; the "HTML without its
    // provider" row depends on it.
    host.install_providers(&provider, nullptr);
  }

  void init() {
    // Lets the tests compare absolute render counts, whatever ran before them.
    provider.renders = 0;
    provider.pdf_support = true;
  }

  void thePreviewFontSizeFallsBackForPixelFonts() {
    QFont pixels;
    pixels.setPixelSize(14);
    // A QFont sized in pixels reports -1 as its point size, which is no usable size for a page, so
    // the fallback constant has to step in.
    QCOMPARE(pixels.pointSize(), -1);
    QCOMPARE(EditorWidget::preview_point_size(pixels), EditorWidget::kFallbackPreviewPointSize);
    QFont points;
    points.setPointSize(13);
    QCOMPARE(EditorWidget::preview_point_size(points), 13);
  }

  void withoutAHostMarkdownShowsThePlainPreview() {
    EditorWidget tab(no_plugins(), nullptr);
    QVERIFY(tab.load_file(fs(write_file(dir, QStringLiteral("plain.md"), kNotes))));
    tab.resize(600, 400);
    tab.show();
    // A widget has keyboard focus only in the active window, so the focus check at the end of this
    // test needs this.
    QApplication::setActiveWindow(&tab);
    // The find bar is opened first, so that finding it hidden later shows that entering the
    // preview closed it.
    tab.show_find_bar();
    QVERIFY(!tab.find_bar()->isHidden());
    // Attached after the load, so it records just the two switches: true on entering, false on
    // leaving.
    QSignalSpy modes(&tab, &EditorWidget::previewModeChanged);

    tab.toggle_preview();
    QVERIFY(tab.preview_active());
    QCOMPARE(tab.pages()->currentWidget(), tab.markdown_preview());
    QCOMPARE(tab.pages()->indexOf(tab.markdown_preview()), 1);
    QCOMPARE(tab.markdown_preview()->font(), kiv_app::FontManager::instance().editorFont());
    QVERIFY(tab.markdown_preview()->toPlainText().contains(QStringLiteral("First line")));
    QVERIFY(tab.find_bar()->isHidden());
    QCOMPARE(modes.size(), 1);
    QCOMPARE(modes.at(0).at(0).toBool(), true);
    QVERIFY(QDir().mkpath(QStringLiteral(KIV_SCREENSHOT_DIR)));
    QVERIFY(tab.grab().save(QStringLiteral(KIV_SCREENSHOT_DIR "/markdown-preview-plain.png")));

    tab.toggle_preview();
    QVERIFY(!tab.preview_active());
    QCOMPARE(tab.pages()->currentWidget(), tab.view());
    QCOMPARE(modes.size(), 2);
    QCOMPARE(modes.at(1).at(0).toBool(), false);
    // Focus may reach the source view only when the event loop runs, so this check is retried.
    QTRY_VERIFY(tab.view()->hasFocus());
  }

  void documentsWithoutAPreviewStayOnTheSource_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("said");
    // Asking for an HTML preview explains itself with one message, while the plain text row
    // expects silence.
    QTest::newRow("HTML without its provider")
        << QStringLiteral("page.html")
        << QStringList{QStringLiteral("HTML preview needs the system web engine, which is not available.")};
    QTest::newRow("plain text") << QStringLiteral("notes.txt") << QStringList{};
  }
  void documentsWithoutAPreviewStayOnTheSource() {
    QFETCH(QString, name);
    QFETCH(QStringList, said);
    EditorWidget tab(no_plugins(), &host);
    // Both rows write the same bytes, so the file name alone decides which outcome a row gets.
    QVERIFY(tab.load_file(fs(write_file(dir, name, "<p>x</p>\n"))));
    QSignalSpy status(&tab, &EditorWidget::statusMessage);
    QSignalSpy modes(&tab, &EditorWidget::previewModeChanged);
    tab.toggle_preview();
    QVERIFY(!tab.preview_active());
    QCOMPARE(tab.pages()->currentWidget(), tab.view());
    QCOMPARE(messages(status), said);
    // A refused switch must not announce a mode change, or listeners would show a preview state
    // that the tab is not in.
    QCOMPARE(modes.size(), 0);
  }

  void editsRenderOnlyWhileShownAndOncePerTurn() {
    EditorWidget tab(no_plugins(), &host);
    QVERIFY(tab.load_file(fs(write_file(dir, QStringLiteral("renders.md"), kNotes))));
    editor::Document& document = *tab.document();
    // The preview is still hidden here. Running the event loop afterwards gives a wrongly queued
    // render the chance to show up in the count.
    document.insert(0, "a", 1);
    QCoreApplication::processEvents();
    QCOMPARE(provider.renders, 0);

    tab.toggle_preview();
    QCOMPARE(tab.pages()->currentWidget(), tab.markdown_page());
    QCOMPARE(provider.renders, 1);
    QCOMPARE(provider.last_font_size, EditorWidget::preview_point_size(kiv_app::FontManager::instance().editorFont()));
    // Three edits without a turn of the event loop between them. The count is still 1 right after
    // them and then goes to 2, not 4, because they share one queued render.
    document.insert(0, "b", 2);
    document.insert(0, "c", 3);
    document.insert(0, "d", 4);
    QCOMPARE(provider.renders, 1);
    QTRY_COMPARE(provider.renders, 2);
    // Each letter went in at offset 0, before the earlier ones: "a", "ba", "cba", "dcba". The
    // single render must carry the last state.
    QVERIFY(provider.last_markdown.startsWith(QStringLiteral("dcba# Notes")));

    // A new encoding leaves the characters as they are, so the page has nothing new to show and
    // the count stays at 2.
    tab.set_encoding(editor::encoding::TextEncoding::Utf16Le);
    QCoreApplication::processEvents();
    QCOMPARE(provider.renders, 2);

    // Leaving the preview stops the rendering again; the edit that follows must not add to the
    // count.
    tab.toggle_preview();
    document.insert(0, "e", 5);
    QCoreApplication::processEvents();
    QCOMPARE(provider.renders, 2);
  }

  void thePagesEditIsOneUndoStepAndRendersNothing() {
    const auto tab = shown_tab();
    QVERIFY(tab);
    QSignalSpy modes(tab.get(), &EditorWidget::previewModeChanged);
    provider.send(PreviewEditEvent::Begin);
    QVERIFY(tab->preview_editing());
    // Opening a block editor is itself reported as a mode change. The spy was attached after the
    // preview was shown, so this is its first emission.
    QCOMPARE(modes.size(), 1);

    provider.send_edit(2, 4, QStringLiteral("One line now"));
    QCOMPARE(document_text(*tab), QStringLiteral("# Notes\n\nOne line now\n\nLast\n"));
    QVERIFY(tab->is_dirty());
    // A theme change waits for the block editor to close.
    emit kiv_app::ThemeManager::instance().themeChanged();
    QCoreApplication::processEvents();
    // Still the first render: the page already shows its own edit, and a render now would replace
    // the page under the open block editor.
    QCOMPARE(provider.renders, 1);

    provider.send(PreviewEditEvent::End);
    QVERIFY(!tab->preview_editing());
    // Closing the block editor runs the postponed render at once. The second check, after the
    // event loop has run, shows that no further one was queued.
    QCOMPARE(provider.renders, 2);
    QCoreApplication::processEvents();
    QCOMPARE(provider.renders, 2);

    // A single undo must bring back both replaced lines, so the page's edit may not be split into
    // a removal and an insertion.
    tab->undo();
    QCOMPARE(document_text(*tab), QString::fromLatin1(kNotes));
  }

  void leavingWithTheBlockEditorOpenSaysTheEditIsDiscarded() {
    const auto tab = shown_tab();
    QVERIFY(tab);
    QSignalSpy status(tab.get(), &EditorWidget::statusMessage);
    provider.send(PreviewEditEvent::Begin);
    // Leaving does not wait for the block editor's End event; the tab drops the editing state
    // itself and tells the user.
    tab->toggle_preview();
    QVERIFY(!tab->preview_editing());
    QCOMPARE(messages(status),
             QStringList{QStringLiteral("Preview edit discarded: left preview with a block editor open.")});
  }

  void refusedEditsSayWhyAndRenderTheDocumentAgain_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("said");
    QTest::newRow("negative line") << -1 << 2 << QString() << QStringLiteral("Preview edit ignored: bad line range.");
    QTest::newRow("stale range") << 4 << 12 << QString() << QStringLiteral("Preview edit ignored: stale block range.");
    // From here on the range 0 to 1 is a valid one, so only the prepared state of the tab can
    // cause the refusal.
    QTest::newRow("still indexing") << 0 << 1 << QStringLiteral("progressive")
                                    << QStringLiteral("Preview edit ignored: still indexing this file. Try again shortly.");
    QTest::newRow("read-only") << 0 << 1 << QStringLiteral("read-only")
                               << QStringLiteral("Preview edit ignored: the document is read-only.");
  }
  void refusedEditsSayWhyAndRenderTheDocumentAgain() {
    QFETCH(int, first);
    QFETCH(int, end);
    QFETCH(QString, setup);
    QFETCH(QString, said);
    const auto tab = shown_tab();
    QVERIFY(tab);
    if (setup == QLatin1String("progressive")) tab->document()->mutable_table().seed_progressive(kNotes, 4);
    if (setup == QLatin1String("read-only")) tab->set_read_only(true);
    // Taken after the setup, so the later comparison shows the effect of the page's edit alone.
    const QString before = document_text(*tab);
    QSignalSpy status(tab.get(), &EditorWidget::statusMessage);
    provider.send_edit(first, end, QStringLiteral("Changed"));
    QCOMPARE(messages(status), QStringList{said});
    // The refused text is still on the page, so the tab renders once more, from 1 to 2, to put the
    // page back on the document's content.
    QCOMPARE(provider.renders, 2);
    QCOMPARE(document_text(*tab), before);
  }

  void aReloadReturnsToThePreviewUnlessABlockWasBeingEdited() {
    const auto tab = shown_tab();
    QVERIFY(tab);
    QVERIFY(tab->load_file(tab->current_path()));
    QVERIFY(tab->preview_active());
    QCOMPARE(tab->pages()->currentWidget(), tab->markdown_page());

    // With a block open, a reload ends on the source view instead, since the edited block belonged
    // to the text before the reload.
    provider.send(PreviewEditEvent::Begin);
    QVERIFY(tab->load_file(tab->current_path()));
    QVERIFY(!tab->preview_active());
    QCOMPARE(tab->pages()->currentWidget(), tab->view());
  }

  void theWebPreviewLooksRight() {
    const auto tab = shown_tab(QStringLiteral("look.md"), "# Look\n\nSome *text* and a list:\n\n- one\n- two\n");
    QVERIFY(tab);
    auto* view = provider.view.data();
    QSignalSpy loaded(view, &QWebEngineView::loadFinished);
    tab->resize(640, 420);
    tab->show();
    // wait() succeeds only for a signal that arrives during the wait, so nothing that lets the
    // load finish may be put between creating the spy and this line.
    QVERIFY(loaded.wait(20000));
    QTest::qWait(300);  // the compositor's first frame after the load
    QVERIFY(QDir().mkpath(QStringLiteral(KIV_SCREENSHOT_DIR)));
    QVERIFY(tab->grab().save(QStringLiteral(KIV_SCREENSHOT_DIR "/markdown-preview-web.png")));
  }
};

KIV_APP_WEB_TEST_MAIN(EditorWidgetPreviewTest)
#include "EditorWidgetPreviewTest.moc"
