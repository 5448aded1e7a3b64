// The rich-text tab over the built format plug-ins: loading (at once and in
// batches), the description pane, saving and its base, links, and the
// resources a book's HTML names.
#include <QDesktopServices>
#include <QImage>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QUrl>

#include "AppTest.h"
#include "RichTabTestSupport.h"
#include "TestPictures.h"
#include "app/viewers/PaperTextEdit.h"
#include "app/viewers/RichEditorWidget.h"
#include "editor/recovery/RecoveryRecord.h"
#include "plugins/richtext/RichText.h"

namespace kiv_app {

using rich_tab_test::read_file;
using rich_tab_test::write_file;

namespace {

// Takes the URLs QDesktopServices is asked to open for a scheme.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  // Has to be a slot, since setUrlHandler is given the method by its name, "open", and calls it
  // through the meta-object.
  void open(const QUrl& url) { opened.append(url); }
};

// Lets the event loop run `turns` times, so that batches a load scheduled
// (one per turn) get their chance.
void run_turns(int turns) {
  // Each call handles what is pending and returns without waiting, so this bounds the turns, not
  // the time.
  for (int i = 0; i < turns; ++i) QCoreApplication::processEvents();
}

// A document resource may be a decoded picture or the raw bytes of one, so both forms count. An
// invalid QVariant, as for a URL with no resource, matches neither branch and gives false.
bool holds_image(const QVariant& resource) {
  if (resource.userType() == QMetaType::QImage || resource.userType() == QMetaType::QPixmap)
    return !resource.value<QImage>().isNull();
  return resource.userType() == QMetaType::QByteArray && !QImage::fromData(resource.toByteArray()).isNull();
}

// Pixels of the grabbed widget near `color`.
int pixels_near(const QImage& image, QColor color) {
  // A pixel counts when each channel is less than 8 away. For Qt::red (255, 0, 0), a pixel of
  // (248, 7, 7) counts and (247, 0, 0) does not, as its red is 8 off.
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      if (std::abs(pixel.red() - color.red()) < 8 && std::abs(pixel.green() - color.green()) < 8 &&
          std::abs(pixel.blue() - color.blue()) < 8)
        ++count;
    }
  return count;
}

}  // namespace

// The plug-ins are loaded once for the whole run, while each test gets its own folder. Tabs are
// locals of the test functions, so they are gone before the folder is replaced and before the
// plug-ins whose codecs they point to.
class RichEditorWidgetTest : public QObject {
  Q_OBJECT

  std::unique_ptr<rich_tab_test::Plugins> plugins;
  std::unique_ptr<QTemporaryDir> dir;

  // The codec stays owned by `plugins`, which hands the same one to every tab of an extension; the
  // tab gets a plain pointer.
  std::unique_ptr<RichEditorWidget> tab_for(const std::string& extension) {
    return std::make_unique<RichEditorWidget>(plugins->codec(extension), plugins->manager());
  }
  static const QByteArray& base_of(const RichEditorWidget& tab) { return tab.base_; }
  static const std::optional<editor::recovery::Fingerprint>& fingerprint_of(const RichEditorWidget& tab) {
    return tab.base_fingerprint_;
  }

 private slots:
  void initTestCase() { plugins = std::make_unique<rich_tab_test::Plugins>(); }
  // Qt Test calls this before each test function and each data row. Replacing the pointer deletes
  // the previous folder, so tests can reuse names such as a.rtf.
  void init() { dir = std::make_unique<QTemporaryDir>(); }

  void aTabWithoutCodecLoadsNothing() {
    RichEditorWidget tab(nullptr, plugins->manager());
    QSignalSpy paths(&tab, &RichEditorWidget::pathChanged);
    // The book itself is well formed, so the refusal can only come from the missing codec.
    QVERIFY(!tab.load_file(to_fs_path(write_file(*dir, "a.epub", rich_tab_test::epub_of_chapters(1)))));
    QVERIFY(tab.document()->isEmpty());
    QVERIFY(tab.path_empty());
    QCOMPARE(paths.count(), 0);
  }

  void shortBooksLoadAtOnce_data() {
    QTest::addColumn<int>("chapters");
    QTest::newRow("one chapter") << 1;
    QTest::newRow("two chapters") << 2;
  }
  void shortBooksLoadAtOnce() {
    QFETCH(int, chapters);
    auto tab = tab_for("epub");
    const QString path = write_file(*dir, "short.epub", rich_tab_test::epub_of_chapters(chapters));
    QVERIFY(tab->load_file(to_fs_path(path)));
    // No event loop turn has run since load_file, so these checks hold only if the whole book came
    // in during the call. The last chapter's text is looked for below, as the first would be there
    // even in a half-loaded book.
    QVERIFY(!tab->is_loading());
    QVERIFY(tab->load_indicator()->isHidden());
    QVERIFY(!tab->is_dirty());
    QVERIFY(!tab->paper_view()->isReadOnly());
    QVERIFY(tab->document()->toPlainText().contains(QStringLiteral("Chapter %1 text").arg(chapters)));
    QCOMPARE(tab->current_path(), to_fs_path(path));
  }

  void aLongBookLoadsInBatchesAndReportsOnceAtTheEnd() {
    auto tab = tab_for("epub");
    QVERIFY(tab->load_file(to_fs_path(write_file(*dir, "long.epub", rich_tab_test::epub_of_chapters(11)))));
    QProgressBar* bar = tab->load_indicator();
    QVERIFY(tab->is_loading());
    QVERIFY(!bar->isHidden());
    // Two chapters come in during load_file itself; the other nine wait for the event loop.
    QCOMPARE(bar->value(), 2);
    QCOMPARE(bar->maximum(), 11);
    QCOMPARE(bar->text(), QStringLiteral("Loading book… 2 / 11"));
    QVERIFY(tab->paper_view()->isReadOnly());
    // Chapters coming in are no unsaved change.
    QVERIFY(!tab->is_dirty());

    // The spies are attached after load_file but before the event loop runs again, so they miss
    // the initial value 2 and catch each later batch.
    QSignalSpy values(bar, &QProgressBar::valueChanged);
    QSignalSpy words(tab.get(), &RichEditorWidget::wordCountChanged);
    QSignalSpy dirty(tab.get(), &RichEditorWidget::dirtyChanged);
    QTRY_VERIFY(!tab->is_loading());
    QList<int> seen;
    for (const QList<QVariant>& value : values) seen << value.first().toInt();
    // Batches after the first bring up to four chapters: 2 + 4 = 6, 6 + 4 = 10, and the last one
    // has only chapter 11 left.
    QCOMPARE(seen, (QList<int>{6, 10, 11}));
    QVERIFY(bar->isHidden());
    QCOMPARE(words.count(), 1);
    // Each chapter is one paragraph of three words, such as "Chapter 4 text", so 11 chapters make
    // 33. A single signal means the batches in between announced no partial counts.
    QCOMPARE(words.first().first().toInt(), 11 * 3);
    QCOMPARE(dirty.count(), 1);
    QCOMPARE(dirty.first().first().toBool(), false);
    QVERIFY(!tab->paper_view()->isReadOnly());
    QVERIFY(!tab->is_dirty());
    QVERIFY(tab->document()->isUndoRedoEnabled());
    // Undo must be on again yet empty, or the user's first undo would take loaded chapters out of
    // the book.
    QCOMPARE(tab->document()->availableUndoSteps(), 0);
    QVERIFY(tab->document()->toPlainText().contains(QStringLiteral("Chapter 11 text")));
  }

  void aSecondLoadStopsTheFirstOnesBatches() {
    auto tab = tab_for("epub");
    QVERIFY(tab->load_file(to_fs_path(write_file(*dir, "a.epub", rich_tab_test::epub_of_chapters(11, "Alpha")))));
    QVERIFY(tab->is_loading());
    // The first load still has batches pending here, as no turn has run since it began. Its two
    // chapters already on the page must go as well.
    QVERIFY(tab->load_file(to_fs_path(write_file(*dir, "b.epub", rich_tab_test::epub_of_chapters(1, "Beta")))));
    // Three turns would be enough for the rest of the first book (6, 10, 11), so ten give any
    // leftover batch ample chance to show up.
    run_turns(10);
    QVERIFY(!tab->is_loading());
    QVERIFY(tab->load_indicator()->isHidden());
    QVERIFY(!tab->paper_view()->isReadOnly());
    QVERIFY(!tab->document()->toPlainText().contains(QStringLiteral("Alpha")));
    QVERIFY(tab->document()->toPlainText().contains(QStringLiteral("Beta 1 text")));
  }

  void theWordCountFollowsEdits() {
    // The words of the plain text, split on white space.
    const auto reference = [](const QTextDocument* document) {
      // toPlainText turns no-break spaces into spaces and line separators into newlines. Without
      // the Unicode option, \s then matches ASCII white space only, so other Unicode spaces do not
      // split words.
      return static_cast<int>(
          document->toPlainText().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).size());
    };
    auto tab = tab_for("rtf");
    QVERIFY(tab->load_file(to_fs_path(write_file(*dir, "a.rtf", rich_tab_test::pandoc(rich_tab_test::kMarkdown, "rtf")))));
    const int before = tab->word_count();
    QCOMPARE(before, reference(tab->document()));
    QSignalSpy words(tab.get(), &RichEditorWidget::wordCountChanged);
    QTextCursor cursor(tab->document());
    cursor.movePosition(QTextCursor::End);
    // Adds six words: no, break, line, break, tab, and one made of "and", "em" and "next", since
    // U+2003 and U+0085 do not split. The leading space keeps "no" from joining the document's
    // last word.
    cursor.insertText(QStringLiteral(" no\u00a0break line\u2028break tab\tand\u2003em\u0085next"));
    QCOMPARE(tab->word_count(), before + 6);
    QCOMPARE(words.last().first().toInt(), before + 6);
    QCOMPARE(tab->word_count(), reference(tab->document()));
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("and three more"));
    QCOMPARE(tab->word_count(), before + 9);
    // Joining two paragraphs joins their last and first words.
    cursor.movePosition(QTextCursor::StartOfBlock);
    // "next" and "and" now touch and count as one word, so 9 added words become 8.
    cursor.deletePreviousChar();
    QCOMPARE(tab->word_count(), before + 8);
    QCOMPARE(tab->word_count(), reference(tab->document()));
  }

  void theDescriptionPaneEditsTheMetadata() {
    auto tab = tab_for("fb2");
    const QString path = write_file(*dir, "a.fb2", rich_tab_test::pandoc(rich_tab_test::kMarkdown, "fb2"));
    QVERIFY(tab->load_file(to_fs_path(path)));
    QToolButton* toggle = tab->description_toggle();
    QVERIFY(!toggle->isHidden());
    const QByteArray metadata = tab->document()->property(richtext::kPropMetadata).toByteArray();
    QVERIFY(metadata.contains("<book-title>The Title</book-title>"));

    // Looking is no edit.
    toggle->click();
    QVERIFY(tab->description_shown());
    // The pane shows the document's metadata property unchanged, byte for byte in UTF-8.
    QCOMPARE(tab->description_editor()->toPlainText().toUtf8(), metadata);
    QCOMPARE(toggle->toolTip(), QStringLiteral("Back to document"));
    toggle->click();
    QVERIFY(!tab->description_shown());
    QVERIFY(!tab->is_dirty());
    QCOMPARE(toggle->toolTip(), QStringLiteral("Edit metadata (description)"));

    // A typed edit marks the book, and hiding writes it back.
    toggle->click();
    QTextCursor cursor = tab->description_editor()->document()->find(QStringLiteral("The Title"));
    QVERIFY(!cursor.isNull());
    // find() returns the match as a selection, so inserting replaces the old title.
    cursor.insertText(QStringLiteral("New Title"));
    QVERIFY(tab->is_dirty());
    toggle->click();
    QVERIFY(tab->document()->property(richtext::kPropMetadata).toByteArray().contains("<book-title>New Title</book-title>"));
    QVERIFY(tab->is_dirty());
  }

  void savingWithThePaneShownWritesTheEditedDescription() {
    auto tab = tab_for("fb2");
    const QString path = write_file(*dir, "a.fb2", rich_tab_test::pandoc(rich_tab_test::kMarkdown, "fb2"));
    QVERIFY(tab->load_file(to_fs_path(path)));
    tab->description_toggle()->click();
    QTextCursor title = tab->description_editor()->document()->find(QStringLiteral("The Title"));
    QVERIFY(!title.isNull());
    title.insertText(QStringLiteral("Saved Title"));
    // The pane is not hidden first, so save() itself has to bring the typed text into the book.
    QVERIFY(tab->save());
    QVERIFY(tab->description_shown());
    QVERIFY(!tab->is_dirty());
    // Reads the file back through the plug-in, not the tab, so the check covers what reached the
    // disk.
    const rich_test::RichRead read(plugins->info("fb2"), read_file(path));
    QCOMPARE(read.status, EDITOR_OK);
    QVERIFY2(read.metadata().contains("<book-title>Saved Title</book-title>"), read.metadata().constData());
  }

  void undoWithThePaneShownUndoesTheDescription() {
    auto tab = tab_for("fb2");
    QVERIFY(tab->load_file(to_fs_path(write_file(*dir, "a.fb2", rich_tab_test::pandoc(rich_tab_test::kMarkdown, "fb2")))));
    QTextCursor page(tab->document());
    // Gives the book an undo step of its own; were undo sent to the page instead of the pane, this
    // text would vanish.
    page.insertText(QStringLiteral("Book edit. "));
    tab->description_toggle()->click();
    const QString description = tab->description_editor()->toPlainText();
    tab->description_editor()->textCursor().insertText(QStringLiteral("typed"));
    tab->undo();
    QCOMPARE(tab->description_editor()->toPlainText(), description);
    QVERIFY(tab->document()->toPlainText().startsWith(QStringLiteral("Book edit. ")));
  }

  void aSaveInPlaceTakesTheWrittenBytesAsTheBase() {
    auto tab = tab_for("rtf");
    const QByteArray original = rich_tab_test::pandoc(rich_tab_test::kMarkdown, "rtf");
    const QString path = write_file(*dir, "a.rtf", original);
    QVERIFY(tab->load_file(to_fs_path(path)));
    QCOMPARE(base_of(*tab), original);
    QCOMPARE(fingerprint_of(*tab), editor::recovery::fingerprint_of(to_fs_path(path)));

    QTextCursor(tab->document()).insertText(QStringLiteral("Edited. "));
    QVERIFY(tab->save());
    const QByteArray written = read_file(path);
    // Guards the next check: if saving left the bytes as they were, a base that was never updated
    // would pass too.
    QVERIFY(written != original);
    QCOMPARE(base_of(*tab), written);
    // Computed afresh from the saved file, so a fingerprint kept from loading would not match.
    QCOMPARE(fingerprint_of(*tab), editor::recovery::fingerprint_of(to_fs_path(path)));
    QVERIFY(!tab->is_dirty());
  }

  void extractedTextSavesOnlyUnderANewName() {
    auto tab = tab_for("pdf");
    QSignalSpy dirty(tab.get(), &RichEditorWidget::dirtyChanged);
    tab->set_extracted_text(QStringLiteral("Text of a PDF page"));
    // The text has no file behind it yet, so it counts as unsaved from the start.
    QVERIFY(tab->is_dirty());
    QCOMPARE(dirty.last().first().toBool(), true);
    QVERIFY(tab->description_toggle()->isHidden());
    QVERIFY(!tab->save());
    // A save that fails for want of a path must stay distinct from one the user cancelled.
    QVERIFY(!tab->last_save_cancelled());

    QSignalSpy paths(tab.get(), &RichEditorWidget::pathChanged);
    const QString target = dir->filePath("page.rtf");
    QVERIFY(tab->save_as(to_fs_path(target)));
    QCOMPARE(paths.count(), 1);
    QCOMPARE(tab->current_path(), to_fs_path(target));
    QVERIFY(!tab->is_dirty());
    // The tab was made with the PDF codec, yet the bytes are RTF, as the target's extension asks.
    QVERIFY(read_file(target).startsWith("{\\rtf1"));
  }

  void aFailedSaveStaysModified() {
    auto tab = tab_for("rtf");
    QVERIFY(QDir(dir->path()).mkdir("sub"));
    const QString path = write_file(*dir, "sub/a.rtf", rich_tab_test::pandoc(rich_tab_test::kMarkdown, "rtf"));
    QVERIFY(tab->load_file(to_fs_path(path)));
    QTextCursor(tab->document()).insertText(QStringLiteral("Edited. "));
    // With its folder gone the file cannot be written, whatever rights the test runs with.
    QVERIFY(QDir(dir->filePath("sub")).removeRecursively());
    QVERIFY(!tab->save());
    QVERIFY(tab->is_dirty());
    QVERIFY(!tab->last_save_cancelled());
  }

  void linksOpenOnlyAnchorsAndWebAddresses_data() {
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << "https://example.org/page" << true;
    QTest::newRow("mailto") << "mailto:someone@example.org" << true;
    QTest::newRow("a scheme that only starts like the web's") << "httpx://a" << false;
    QTest::newRow("a local file") << "file:///etc/passwd" << false;
    QTest::newRow("a script") << "javascript:x" << false;
    QTest::newRow("a reference inside the book") << "chapter2.xhtml" << false;
  }
  void linksOpenOnlyAnchorsAndWebAddresses() {
    QFETCH(QString, href);
    QFETCH(bool, opened);
    UrlCatcher catcher;
    // Refused schemes are caught too, so a link wrongly let through lands in the catcher and not
    // on the desktop. The empty scheme stands for relative references such as chapter2.xhtml.
    const QStringList schemes{"https", "mailto", "httpx", "file", "javascript", ""};
    for (const QString& scheme : schemes) QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    RichEditorWidget tab(nullptr, plugins->manager());
    tab.open_link(href);
    // Comes before the comparison, because a failing QCOMPARE returns at once and would leave
    // handlers pointing at a destroyed catcher.
    for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
    QCOMPARE(catcher.opened, opened ? QList<QUrl>{QUrl(href)} : QList<QUrl>{});
  }

  void anAnchorLinkScrollsToIt() {
    RichEditorWidget tab(nullptr, plugins->manager());
    QString html;
    for (int i = 0; i < 200; ++i) html += QStringLiteral("<p>Line %1</p>").arg(i);
    tab.document()->setHtml(html + QStringLiteral("<p><a name=\"part2\"></a>Part two</p>"));
    tab.resize(500, 300);
    tab.show();
    // The scroll bar has a range only once the page is laid out in a window; 200 lines are far
    // taller than its 300 pixels.
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QScrollBar* scroll = tab.paper_view()->verticalScrollBar();
    scroll->setValue(0);
    tab.open_link(QStringLiteral("#part2"));
    QVERIFY(scroll->value() > 0);
  }

  void aBookNamesNoPictureOfTheDisk() {
    // A real, readable picture, so its absence from the page means it was refused and not merely
    // missing.
    const QString red = write_file(*dir, "red.png", test_pictures::png(Qt::red, 40, 40));
    const QString file_url = QUrl::fromLocalFile(red).toString();
    book_test::Book book;
    book.manifest = {{"c", "Text/c.xhtml"}, {"pic", "images/blue.png", "image/png"}};
    book.spine = {"c"};
    // The disk is named as a file URL, a bare path and a device that never ends, the last also as
    // a style sheet. The blue picture's path is relative to OEBPS/Text, so it resolves to
    // OEBPS/images/blue.png.
    book.files = {{"OEBPS/Text/c.xhtml",
                   book_test::chapter_xhtml("<p>Pictures <img src=\"" + file_url.toUtf8() + "\"/> <img src=\"" +
                                            red.toUtf8() + "\"/> <img src=\"/dev/zero\"/> <img src=\"../images/blue.png\"/>"
                                            "<link rel=\"stylesheet\" type=\"text/css\" href=\"/dev/zero\"/></p>")},
                  {"OEBPS/images/blue.png", test_pictures::png(Qt::blue, 40, 40)}};
    auto tab = tab_for("epub");
    QVERIFY(tab->load_file(to_fs_path(write_file(*dir, "pictures.epub", book.bytes()))));
    tab->resize(600, 400);
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
    const QImage shot = tab->paper_view()->viewport()->grab().toImage();

    QTextDocument* page = tab->document();
    for (const QString& url : {file_url, red, QStringLiteral("/dev/zero")})
      QVERIFY2(!holds_image(page->resource(QTextDocument::ImageResource, QUrl(url))), qPrintable(url));
    QVERIFY(holds_image(page->resource(QTextDocument::ImageResource, QUrl("epub:OEBPS/images/blue.png"))));
    QCOMPARE(pixels_near(shot, Qt::red), 0);
    // Shows that pictures are painted at all; on a blank page the check for no red would pass by
    // itself. At full size the picture has 40 x 40 = 1600 pixels, so 100 leaves room for scaling.
    QVERIFY(pixels_near(shot, Qt::blue) > 100);
  }
};

}  // namespace kiv_app

// The Q_OBJECT classes are declared in this .cpp, so their generated moc code must be included
// after them to link.
KIV_APP_TEST_MAIN(kiv_app::RichEditorWidgetTest)
#include "RichEditorWidgetTest.moc"
